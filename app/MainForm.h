#pragma once
// TForm1, the program's one window: the period boxes and the collect button on
// the banner, four tabs of lists, the log box and the export button. It owns
// the connection, the five lists, their data sources and grids, and the
// presenter that shows its message boxes.
//
// The handlers stay thin: each calls the folder that holds its logic
// (collect/, review/, export/) and shows an escaping error in the standard
// error box.

#include "app/DeploymentSettings.h"
#include "collect/TavolixSettings.h"
#include "collect/Period.h"
#include "review/SortState.h"

#include <QDateTime>
#include <QWidget>
#include <functional>
#include <memory>

class CloseDuringWait;
class DialogPresenter;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QToolButton;
class ReportLists;
class TDataSource;
class TDBGrid;
class TDBNavigator;
class TDataSet;
class TField;
class TProgress_Form;
class TSpinEdit;
class TZConnection;
class CollectionRun;
class TZQuery;
class Exception;
struct CellState;
struct CellStyle;

class TForm1 : public QWidget {
    Q_OBJECT
public:
    // Builds the window and connects with the deployment profile; a failed
    // connect raises (the program then ends, see main).
    explicit TForm1(const DeploymentSettings& deployment, QWidget* parent = nullptr);
    ~TForm1() override;

    // Components, named as their object names.
    TZConnection* ZConnection1;
    TZQuery *ZQuery1, *ZQuery2, *ZQuery3, *ZQuery4, *ZQuery5;
    TDataSource *DataSource1, *DataSource2, *DataSource3, *DataSource4;
    QLabel* Image1;
    QLabel* Label1;
    QLabel* Label3;
    QToolButton* SpeedButton1;
    QFrame* Panel1;
    QPlainTextEdit* NaploMemo;
    QPushButton* BitBtn1;
    QTabWidget* PageControl1;
    QWidget *TabSheet1, *TabSheet2, *TabSheet3, *TabSheet4;
    TDBGrid *RxDBGrid1, *RxDBGrid2, *RxDBGrid3, *RxDBGrid4;
    QFrame* Panel2;
    QLineEdit* Edit_kereses;
    QFrame* Panel3;
    TDBNavigator* DBNavigator1;
    TSpinEdit* SpinEdit_ev;
    TSpinEdit* SpinEdit_ho;
    TProgress_Form* Progress_Form = nullptr; // owned by main; set there

    // State.
    QString FProgramDir;
    TavolixDbSettings FDb; // FDbHost, FDbDatabase, ... from the ERP's settings file
    InventorySort FSort;   // FSortField, FSortMarker

    Period period() const;
    // The local clock of the show step; tests replace it.
    std::function<QDateTime()> Now = [] { return QDateTime::currentDateTime(); };

    // Handlers.
    void FormShow();
    void SpeedButton1Click();
    void BitBtn1Click();
    void Frissit();
    bool ReadIniFile();
    void RxDBGrid3TitleBtnClick(int column, TField* field);
    void RxDBGrid3GetBtnParams(TField* field, QFont& font, QColor& background, TSortMarker& marker, bool isDown);
    void RxDBGrid3DrawDataCell(const QRect& rect, TField* field, CellState state, CellStyle& style);
    // Enter: never reaches a control; refreshes in the filter box, else moves
    // the focus as Tab (Shift+Enter as Shift+Tab). True when handled. A held
    // Enter's repeats refresh nothing: each repeat would close the error box
    // of the last refresh and run the next (with a refused login, a failed
    // login on the server for every repeat).
    bool FormKeyPress(QObject* receiver, int key, Qt::KeyboardModifiers modifiers, bool autoRepeat = false);

    // Saves a quantity typed into the inventory grid but not yet posted. False
    // (error shown, row kept in edit) when it cannot be saved.
    bool postPendingInventory();
    // A collection run is in progress (the window holds it).
    bool collecting() const { return run_ != nullptr; }
    // Shows every box of the window and of the widgets in it; tests answer it.
    DialogPresenter& dialogPresenter() const { return *dialogPresenter_; }
    // Adds lines to the log box, each with the time of Now().
    void writeLog(const QStringList& lines);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void buildWindow();
    void buildLists();
    void applyEditRule();
    // The same, raising instead of showing.
    void savePendingInventory();
    // A quantity typed into the inventory grid and not yet saved.
    bool inventoryCorrectionPending();
    // Asked when closing while a correction cannot be saved (reason: why, in
    // the clerk's words); default No.
    bool confirmCloseWithoutSaving(const QString& reason);
    // Asked when the window is to close while the program has been waiting
    // for the server for a while (CloseDuringWait); default No.
    bool confirmStopWaiting();
    void setBusy(bool busy);

    DeploymentSettings deployment_;
    ReportLists* lists_ = nullptr; // owns ZConnection1 and ZQuery1 .. ZQuery5
    DialogPresenter* dialogPresenter_; // a child of the window
    CloseDuringWait* closeDuringWait_;  // a child of the window
    bool shown_ = false;
    std::unique_ptr<CollectionRun> run_; // while a collection run is in progress
};
