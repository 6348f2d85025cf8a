#pragma once
// TDBNavigator: a row of ten buttons acting on a data source's dataset, in
// this order: first, prior, next, last, insert, delete, edit, post, cancel,
// refresh. The buttons follow the dataset's state:
//  - closed (or no dataset): all disabled;
//  - open: first and prior disabled at Bof, next and last at Eof; insert
//    while the dataset can be modified; delete too when it has rows; edit
//    outside edit and insert state; post and cancel only inside them;
//    refresh always.
// Moves post a changed row first (the dataset's rule); delete asks
// "Delete record?" first; refresh posts, closes and opens the dataset and
// returns to the row with the same key when it is still there.
// Grids showing the same dataset hand their open cell editor's text to the
// dataset before it moves or posts, so a click here never loses typed text.

#include "db/DataSource.h"

#include <QMetaObject>
#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>
#include <vector>

class Exception;
class QToolButton;

class TDBNavigator : public QWidget {
    Q_OBJECT
public:
    enum Button { nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbPost, nbCancel, nbRefresh };
    Q_ENUM(Button)
    static constexpr int kButtonCount = 10;

    explicit TDBNavigator(QWidget* parent = nullptr);
    ~TDBNavigator() override;

    TDataSource* DataSource() const { return source_; }
    void setDataSource(TDataSource* source);
    TDataSet* DataSet() const { return dataSet_; }

    QToolButton* button(Button b) const { return buttons_[size_t(b)]; }
    void setConfirmDelete(bool on) { confirmDelete_ = on; }
    bool confirmDelete() const { return confirmDelete_; }

    // Does what the button does, as a click on it would.
    void BtnClick(Button b);

    std::function<void(const Exception&)> onError;  // default: critical box
    std::function<bool(const QString&)> confirm;    // default: OK/Cancel box

signals:
    // After the button's action ran (also when it failed).
    void clicked(TDBNavigator::Button button);

private:
    void bindDataSet();
    void updateButtons();
    void refresh();
    void reportError(const Exception& e);
    bool ask(const QString& question);

    QPointer<TDataSource> source_;
    QPointer<TDataSet> dataSet_;
    QMetaObject::Connection sourceConnection_;
    QMetaObject::Connection enabledConnection_;
    std::vector<QMetaObject::Connection> connections_;
    std::array<QToolButton*, kButtonCount> buttons_{};
    bool confirmDelete_ = true;
};
