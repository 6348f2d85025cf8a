#include "app/MainForm.h"

#include "app/ClerkMessages.h"
#include "app/CloseDuringWait.h"
#include "app/Dialogs.h"
#include "app/HeldInput.h"
#include "app/MonthRange.h"
#include "app/ProgressForm.h"
#include "app/ReportLists.h"
#include "app/SentAfterExport.h"
#include "app/WaitCursor.h"
#include "collect/CollectionRun.h"
#include "collect/ReportCatalog.h"
#include "db/Connection.h"
#include "db/DataSource.h"
#include "db/ZDataset.h"
#include "export/ExportFolderCheck.h"
#include "export/ReportExport.h"
#include "platform/RegionalSettings.h"
#include "platform/SpecialFolders.h"
#include "review/InventoryCues.h"
#include "review/InventoryStatement.h"
#include "review/QtyEditorFilter.h"
#include "sent/SentLog.h"
#include "widgets/DBGrid.h"
#include "widgets/DBNavigator.h"
#include "widgets/SpinEdit.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDateTime>
#include <QFontMetrics>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <limits>
#include <optional>

namespace {

constexpr int kClientWidth = 884;
constexpr int kClientHeight = 555;
constexpr int kBannerHeight = 125;
constexpr int kBottomPanelHeight = 41;

// Tahoma where installed; Qt falls back to the nearest sans face otherwise.
QFont tahoma(int pixelSize, bool bold = false)
{
    QFont f(QStringLiteral("Tahoma"));
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}

// The banner's labels keep their stored size, which Tahoma's text fills. A
// wider stand-in face (where Tahoma is not installed) is narrowed until the
// text fits, so that the label neither grows past its place nor cuts its text.
void narrowFontToFit(QLabel* label)
{
    QFont font = label->font();
    for (int stretch = 99; stretch >= 50; --stretch) {
        if (QFontMetrics(font).horizontalAdvance(label->text()) <= label->width())
            break;
        font.setStretch(stretch);
    }
    label->setFont(font);
}

// The columns stored with a list's grid, as its catalogue entry gives them.
QList<TColumn> storedColumns(const reports::ReportList& list)
{
    QList<TColumn> out;
    auto add = [&](const reports::ReportColumn& c) {
        if (c.gridWidth != reports::kNotInGrid)
            out.append(TColumn{QString::fromLatin1(c.name), c.gridWidth, false});
    };
    if (list.gridOrder.empty()) {
        for (const reports::ReportColumn& c : list.columns)
            add(c);
        return out;
    }
    for (const char* name : list.gridOrder)
        for (const reports::ReportColumn& c : list.columns)
            if (qstrcmp(c.name, name) == 0)
                add(c);
    return out;
}

} // namespace

// Resources of a static library must be registered by name, outside any namespace.
static void initResources() { Q_INIT_RESOURCE(resources); }

TForm1::TForm1(const DeploymentSettings& deployment, QWidget* parent)
    : QWidget(parent), deployment_(deployment), dialogPresenter_(new DialogPresenter(this))
{
    initResources();
    setObjectName(QStringLiteral("Form1"));
    buildWindow();
    buildLists();
    auto* cursor = new WaitCursor(this);
    cursor->follow(*ZConnection1);
    // The clerk's input during a wait: held, delivered afterwards.
    HeldInput::instance();
    closeDuringWait_ = new CloseDuringWait(this, [this] { return confirmStopWaiting(); });
    // Stored as connected: the connection opens while the window is created.
    ZConnection1->Connect();
}

TForm1::~TForm1() = default; // CollectionRun is complete here

void TForm1::buildWindow()
{
    setWindowTitle(QStringLiteral("Form1"));
    setFont(tahoma(11));
    setAutoFillBackground(true);
    resize(kClientWidth, kClientHeight);
    move(0, 0);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(QPixmap(QStringLiteral(":/banner.jpg")));
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Image1->setScaledContents(false);

    Label1 = new QLabel(QStringLiteral("Hónap:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(tahoma(11, true));
    Label1->setGeometry(427, 94, 39, 13);

    Label3 = new QLabel(QStringLiteral("/"), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setGeometry(544, 93, 4, 13);

    // Transparent: the banner shows around their text, drawn in the window's
    // text colour.
    for (QLabel* l : {Label1, Label3}) {
        l->setAttribute(Qt::WA_TranslucentBackground);
        narrowFontToFit(l);
    }

    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("Adatok legyűjtése"));
    SpeedButton1->setAutoRaise(true); // flat
    SpeedButton1->setFocusPolicy(Qt::NoFocus);
    SpeedButton1->setFont(tahoma(21));
    SpeedButton1->setGeometry(661, 72, 215, 41);
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { dialogs::guarded(this, [this] { SpeedButton1Click(); }); });

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::Panel);
    Panel1->setFrameShadow(QFrame::Raised);
    NaploMemo = new QPlainTextEdit(QStringLiteral("NaploMemo"), Panel1);
    NaploMemo->setObjectName(QStringLiteral("NaploMemo"));
    NaploMemo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // The log box tells what happened, more lines than it shows at once.
    NaploMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    NaploMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    NaploMemo->setTabChangesFocus(true);
    BitBtn1 = new QPushButton(QStringLiteral("Fájlok létrehozása"), Panel1);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(648, 2, 236, 39);
    BitBtn1->setAutoDefault(false);
    connect(BitBtn1, &QPushButton::clicked, this, [this] { dialogs::guarded(this, [this] { BitBtn1Click(); }); });

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setFont(tahoma(11, true));
    auto makeTab = [this](const char* name, const char* caption) {
        auto* page = new QWidget;
        page->setObjectName(QString::fromLatin1(name));
        auto* layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        PageControl1->addTab(page, QString::fromUtf8(caption));
        return page;
    };
    TabSheet1 = makeTab("TabSheet1", "Eladás");
    TabSheet2 = makeTab("TabSheet2", "Indirekt eladás");
    TabSheet3 = makeTab("TabSheet3", "Készlet");
    TabSheet4 = makeTab("TabSheet4", "Indirekt partner");

    auto makeGrid = [this](QWidget* page, const char* name) {
        auto* grid = new TDBGrid(page);
        grid->setObjectName(QString::fromLatin1(name));
        grid->setTitleFont(tahoma(11, true));
        grid->onError = [this](const Exception& e) { dialogs::showError(this, e); };
        grid->confirm = [this](const QString& q) { return dialogs::confirmOkCancel(this, q); };
        page->layout()->addWidget(grid);
        return grid;
    };
    RxDBGrid1 = makeGrid(TabSheet1, "RxDBGrid1");
    RxDBGrid2 = makeGrid(TabSheet2, "RxDBGrid2");

    Panel2 = new QFrame(TabSheet3);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFixedHeight(25);
    Edit_kereses = new QLineEdit(QStringLiteral("Edit_kereses"), Panel2);
    Edit_kereses->setObjectName(QStringLiteral("Edit_kereses"));
    Edit_kereses->setGeometry(2, 2, 631, 21);
    Edit_kereses->setFrame(false);
    Edit_kereses->setMaxLength(std::numeric_limits<int>::max()); // no limit; Qt's default keeps 32,767
    TabSheet3->layout()->addWidget(Panel2);
    RxDBGrid3 = makeGrid(TabSheet3, "RxDBGrid3");

    Panel3 = new QFrame(TabSheet4);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    Panel3->setFixedHeight(25);
    DBNavigator1 = new TDBNavigator(Panel3);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    DBNavigator1->setGeometry(1, 1, 240, 22);
    DBNavigator1->onError = [this](const Exception& e) { dialogs::showError(this, e); };
    DBNavigator1->confirm = [this](const QString& q) { return dialogs::confirmOkCancel(this, q); };
    TabSheet4->layout()->addWidget(Panel3);
    RxDBGrid4 = makeGrid(TabSheet4, "RxDBGrid4");

    SpinEdit_ev = new TSpinEdit(this);
    SpinEdit_ev->setObjectName(QStringLiteral("SpinEdit_ev"));
    SpinEdit_ev->setMinValue(monthRange::kFirstYear);
    SpinEdit_ev->setMaxValue(monthRange::kLastYear);
    SpinEdit_ev->setValue(2023);
    SpinEdit_ev->setMaxLength(4);
    SpinEdit_ev->setEditorEnabled(false);
    SpinEdit_ev->setGeometry(481, 90, 57, 22);

    SpinEdit_ho = new TSpinEdit(this);
    SpinEdit_ho->setObjectName(QStringLiteral("SpinEdit_ho"));
    SpinEdit_ho->setMinValue(1);
    SpinEdit_ho->setMaxValue(12);
    SpinEdit_ho->setValue(1);
    SpinEdit_ho->setEditorEnabled(false);
    SpinEdit_ho->setGeometry(554, 90, 37, 22);

    // Stacking: the period row and the button lie on the banner.
    Image1->lower();
    for (QWidget* w : std::initializer_list<QWidget*>{Label1, Label3, SpeedButton1, SpinEdit_ev, SpinEdit_ho})
        w->raise();

    // Focus order: log box, export button, tabs (grid, then filter box), year, month.
    setTabOrder(NaploMemo, BitBtn1);
    setTabOrder(BitBtn1, PageControl1);
    setTabOrder(PageControl1, RxDBGrid1);
    setTabOrder(RxDBGrid1, RxDBGrid2);
    setTabOrder(RxDBGrid2, RxDBGrid3);
    setTabOrder(RxDBGrid3, Edit_kereses);
    setTabOrder(Edit_kereses, RxDBGrid4);
    setTabOrder(RxDBGrid4, SpinEdit_ev);
    setTabOrder(SpinEdit_ev, SpinEdit_ho);

    // The window sees every key before the control that has the focus.
    qApp->installEventFilter(this);
}

void TForm1::buildLists()
{
    ReportListInputs inputs;
    inputs.period = [this] { return period(); };
    inputs.filterText = [this] { return Edit_kereses->text(); };
    inputs.sort = [this] { return FSort; };
    lists_ = new ReportLists(deployment_.connection, std::move(inputs), this);
    ZConnection1 = lists_->ZConnection1;
    ZQuery1 = lists_->ZQuery1;
    ZQuery2 = lists_->ZQuery2;
    ZQuery3 = lists_->ZQuery3;
    ZQuery4 = lists_->ZQuery4;
    ZQuery5 = lists_->ZQuery5;

    auto makeSource = [this](const char* name, TDataSet* ds) {
        auto* s = new TDataSource(this);
        s->setObjectName(QString::fromLatin1(name));
        s->setDataSet(ds);
        return s;
    };
    DataSource1 = makeSource("DataSource1", ZQuery1);
    DataSource2 = makeSource("DataSource2", ZQuery2);
    DataSource3 = makeSource("DataSource3", ZQuery4);
    DataSource4 = makeSource("DataSource4", ZQuery5);
    RxDBGrid1->setDataSource(DataSource1);
    RxDBGrid2->setDataSource(DataSource2);
    RxDBGrid3->setDataSource(DataSource3);
    RxDBGrid4->setDataSource(DataSource4);
    DBNavigator1->setDataSource(DataSource4);

    RxDBGrid1->setColumns(storedColumns(reports::sellOutList()));
    RxDBGrid2->setColumns(storedColumns(reports::indirectSalesList()));
    RxDBGrid3->setColumns(storedColumns(reports::inventoryList()));
    RxDBGrid4->setColumns(storedColumns(reports::indirectCustomersList()));

    RxDBGrid3->setTitleButtons(true);
    // A row that can only receive a quantity can never be complete: the
    // inventory list takes corrections and deletions, not new rows.
    RxDBGrid3->setAllowInsert(false);
    RxDBGrid3->setClearDataFontStyle(true);
    RxDBGrid3->setEditorCharFilter(QStringLiteral("qty"), [](QChar c) {
        return qtyEditorAccepts(c, platform::regional::decimalSeparator());
    });
    RxDBGrid3->getBtnParams = [this](TField* f, QFont& font, QColor& bg, TSortMarker& m, bool down) {
        RxDBGrid3GetBtnParams(f, font, bg, m, down);
    };
    RxDBGrid3->drawDataCell = [this](TDBGrid&, QPainter&, const QRect& r, TField* f, CellState s, CellStyle& st) {
        RxDBGrid3DrawDataCell(r, f, s, st);
    };
    connect(RxDBGrid3, &TDBGrid::titleBtnClick, this, [this](int column, TField* field) {
        dialogs::guarded(this, [&] { RxDBGrid3TitleBtnClick(column, field); });
    });
}

Period TForm1::period() const
{
    return Period{SpinEdit_ev->value(), SpinEdit_ho->value()};
}

void TForm1::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int w = width(), h = height();
    Image1->setGeometry(0, 0, w, kBannerHeight);
    Panel1->setGeometry(0, h - kBottomPanelHeight, w, kBottomPanelHeight);
    NaploMemo->setGeometry(1, 1, 649, kBottomPanelHeight - 2);
    PageControl1->setGeometry(0, kBannerHeight, w, h - kBannerHeight - kBottomPanelHeight);
}

void TForm1::showEvent(QShowEvent* event)
{
    if (!shown_) {
        shown_ = true;
        dialogs::guarded(this, [this] { FormShow(); });
    }
    QWidget::showEvent(event);
}

void TForm1::FormShow()
{
    NaploMemo->clear();
    FProgramDir = platform::programDirWithSeparator();
    const Period start = Period::fifteenDaysBefore(Now());
    SpinEdit_ev->setValue(start.year); // the box moves a year outside its range to the nearer bound
    SpinEdit_ho->setValue(start.month);
    ZQuery5->Close();
    ZQuery5->Open();
    RxDBGrid3->setColumnsFollowDataSet(true);
    Edit_kereses->clear();
    FSort.windowShown();
    PageControl1->setCurrentWidget(TabSheet1);
}

bool TForm1::ReadIniFile()
{
    FProgramDir = platform::programDirWithSeparator();
    const IniReadOutcome outcome
        = readTavolixIni(FProgramDir, {deployment_.defaultPassword, deployment_.defaultPasswordFrom}, FDb);
    if (outcome.ok)
        return true;
    DialogRequest box;
    box.title = tavolixIniErrorTitle();
    box.text = outcome.errorText;
    box.icon = QMessageBox::NoIcon;
    box.buttons = QMessageBox::Ok;
    dialogs::show(this, box);
    return false;
}

void TForm1::SpeedButton1Click()
{
    if (collecting())
        return; // a click that came while a run pumps messages
    // A close request waits for the run's end.
    const HeldInput::RunScope running;
    if (!postPendingInventory())
        return;
    CollectionHooks hooks;
    hooks.readIniFile = [this] { ReadIniFile(); };
    hooks.connectionValues = [this] { return FDb; };
    setProgressHooks(hooks, *Progress_Form);
    hooks.clearFilter = [this] { Edit_kereses->clear(); };
    // The corrections a Yes is about to replace, counted on the run's session.
    bool rebuilt = false;
    std::optional<int> correctedBefore;
    hooks.confirmRebuild = [this, &rebuilt, &correctedBefore] {
        DialogRequest q;
        q.title = QString::fromUtf8(collection::kConfirmTitle);
        q.text = QString::fromUtf8(collection::kConfirmQuestion);
        q.icon = QMessageBox::NoIcon;
        q.buttons = QMessageBox::Yes | QMessageBox::No;
        q.defaultButton = QMessageBox::Yes;
        const bool yes = dialogs::show(this, q) == QMessageBox::Yes;
        // The area the box covered is painted again before the rebuild goes on.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        rebuilt = yes;
        if (yes)
            correctedBefore = sent::correctedRowCount(*ZConnection1);
        return yes;
    };
    hooks.applyEditRule = [this] {
        DataSource3->setDataSet(ZQuery4);
        applyEditRule();
    };
    hooks.setBusy = [this](bool busy) { setBusy(busy); };
    hooks.tell = [this](const QString& text) { dialogs::showInformation(this, text); };
    run_ = lists_->collectionRun(std::move(hooks));
    const auto finished = qScopeGuard([this] { run_.reset(); });
    run_->run();
    QStringList lines{sentlog::collection(lists_->collectedPeriod().value_or(period()), ZQuery1->RecordCount(), ZQuery2->RecordCount(),
                                          ZQuery4->RecordCount(), rebuilt)};
    if (rebuilt && correctedBefore.value_or(0) > 0)
        lines << sentlog::rebuildReplaced(*correctedBefore, sent::lastArchiveFolder(sent::archiveRoot()));
    writeLog(lines);
}

void TForm1::writeLog(const QStringList& lines)
{
    const QTime time = Now().time();
    for (const QString& line : lines)
        NaploMemo->appendPlainText(sentlog::stamped(time, line));
}

// The grid keeps a column's read-only flag by field name, so the rule holds
// across every reopen that rebuilds the columns.
void TForm1::applyEditRule()
{
    for (int c = 0; c < RxDBGrid3->columnCount(); ++c)
        RxDBGrid3->setColumnReadOnly(c, RxDBGrid3->columnFieldName(c) != QLatin1String("qty"));
}

void TForm1::setBusy(bool busy)
{
    // The inventory grid lets go of its list while the run fills it row by
    // row: following every new row would cost a repaint per row.
    if (busy) {
        DataSource3->setDataSet(nullptr);
    } else {
        DataSource3->setDataSet(ZQuery4);
    }
    BitBtn1->setEnabled(!busy);
    DBNavigator1->setEnabled(!busy);
    for (TDBGrid* g : {RxDBGrid1, RxDBGrid2, RxDBGrid3, RxDBGrid4})
        g->setEnabled(!busy);
}

bool TForm1::postPendingInventory()
{
    try {
        savePendingInventory();
        return true;
    } catch (const Exception& e) {
        dialogs::showError(this, e);
        return false;
    }
}

void TForm1::savePendingInventory()
{
    if (ZQuery4->Active())
        ZQuery4->CheckBrowseMode();
}

// Posts a pending correction first (a refused post raises and leaves the list
// open, the row in edit), then reopens the list with the filter and order in
// force and returns to the row with the same kod, or to the first row.
void TForm1::Frissit()
{
    if (collecting())
        return;
    ZQuery4->ReopenKeepingRow();
}

void TForm1::RxDBGrid3TitleBtnClick(int, TField* field)
{
    if (!field || collecting())
        return;
    FSort.titleClicked(field->FieldName());
    Frissit();
}

void TForm1::RxDBGrid3GetBtnParams(TField* field, QFont&, QColor&, TSortMarker& marker, bool)
{
    if (!field)
        return;
    // Not the sort column: the marker stays as the grid passed it.
    if (const TSortMarker m = FSort.markerFor(field->FieldName()); m != smNone)
        marker = m;
}

void TForm1::RxDBGrid3DrawDataCell(const QRect&, TField*, CellState state, CellStyle& style)
{
    const InventoryCue cue = inventoryCue(*ZQuery4, state.row, state.selected || state.focused);
    style.clearFontStyle();
    style.strikeOut = cue.strikeOut;
    style.bold = cue.bold;
    style.background = cue.background;
}

void TForm1::BitBtn1Click()
{
    if (collecting())
        return;
    // A close request waits for the export's end.
    const HeldInput::RunScope running;
    ExportJob job = lists_->exportJob(FProgramDir, period());
    // A missing or read-only Export folder named, before the tabs move.
    checkExportFolder(exportFolder(job), EExportFolderError::When::AtExport);
    job.activateTab = [this](int index) {
        PageControl1->setCurrentIndex(index);
    };
    const std::vector<ExportedReport> files = exportReports(job);
    writeLog({exportLogLine(job, files)});
    writeLog(recordExport(job, files, *ZConnection1, Now()).lines);
}

bool TForm1::FormKeyPress(QObject* receiver, int key, Qt::KeyboardModifiers modifiers, bool autoRepeat)
{
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return false;
    auto* widget = qobject_cast<QWidget*>(receiver);
    if (!widget || widget->window() != this)
        return false;
    // A key goes to the control that has the focus.
    if (widget == Edit_kereses) {
        if (!autoRepeat)
            dialogs::guarded(this, [this] { Frissit(); });
        return true;
    }
    focusNextPrevChild(!(modifiers & Qt::ShiftModifier));
    return true;
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (FormKeyPress(watched, key->key(), key->modifiers(), key->isAutoRepeat()))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TForm1::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LocaleChange)
        platform::regional::reload();
    QWidget::changeEvent(event);
}

void TForm1::closeEvent(QCloseEvent* event)
{
    // The clerk stopped waiting for the server to close the window: nothing
    // is sent again (the server did not answer), so a correction not yet
    // saved stays unsaved, and goes only when the clerk agrees.
    if (closeDuringWait_->closingAfterStop()) {
        if (inventoryCorrectionPending()) {
            if (!confirmCloseWithoutSaving(QStringLiteral("a program nem várt tovább az adatbázis-szerver válaszára"))) {
                event->ignore();
                return;
            }
            ZQuery4->Cancel();
        }
        event->accept();
        return;
    }
    // A quantity typed but not yet posted is saved before the window goes.
    // When it cannot be (the server is away, the database refuses it) the
    // clerk decides: closing drops it, No keeps the window with the row in edit.
    try {
        savePendingInventory();
        event->accept();
        return;
    } catch (const Exception& e) {
        if (!confirmCloseWithoutSaving(clerkMessage(e))) {
            event->ignore();
            return;
        }
    }
    ZQuery4->Cancel();
    event->accept();
}

bool TForm1::inventoryCorrectionPending()
{
    if (!ZQuery4->Active())
        return false;
    try {
        ZQuery4->UpdateRecord(); // what the grid's editor holds
    } catch (const Exception&) {
        return true; // typed, and not even a number yet
    }
    return (ZQuery4->State() == dsEdit || ZQuery4->State() == dsInsert) && ZQuery4->Modified();
}

bool TForm1::confirmCloseWithoutSaving(const QString& reason)
{
    DialogRequest q;
    q.title = QStringLiteral("Kilépés jóváhagyása");
    q.text = QStringLiteral("A módosított mennyiség nem menthető az adatbázisba:\n%1\n\n"
                            "Bezárjam az ablakot a módosítás mentése nélkül?")
                 .arg(dialogs::withFinalPeriod(reason.section(QLatin1Char('\n'), 0, 0)));
    q.icon = QMessageBox::NoIcon;
    q.buttons = QMessageBox::Yes | QMessageBox::No;
    q.defaultButton = QMessageBox::No;
    return dialogs::show(this, q) == QMessageBox::Yes;
}

bool TForm1::confirmStopWaiting()
{
    DialogRequest q;
    q.title = QStringLiteral("Kilépés jóváhagyása");
    q.text = QStringLiteral("A program az adatbázis-szerver válaszára vár.\n\n"
                            "Megszakítsam a várakozást, és bezárjam az ablakot?");
    q.icon = QMessageBox::NoIcon;
    q.buttons = QMessageBox::Yes | QMessageBox::No;
    q.defaultButton = QMessageBox::No;
    return dialogs::show(this, q) == QMessageBox::Yes;
}
