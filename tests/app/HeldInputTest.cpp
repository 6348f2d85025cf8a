// What the clerk does while the program waits for the server (here for a lock
// another session holds): every click, key and close happens afterwards, once,
// in the order it came, each after the previous one's handler has returned; a
// close held during a run closes the window after the run, never inside it;
// and "Igen" to the stop-waiting question closes the window without waiting
// again, asking about a correction that could not be saved.

#include "WindowFixture.h"

#include "app/CloseDuringWait.h"
#include "app/HeldInput.h"
#include "collect/CollectionRun.h"
#include "db/Connection.h"
#include "support/ServerActivity.h"

#include <QCloseEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>
#include <QtTest/qtestspontaneevent.h>

namespace {

// Notes the window's disappearance in the log.
class HideWatcher : public QObject {
public:
    HideWatcher(QWidget& window, QStringList& log) : log_(log) { window.installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Hide)
            log_ << QStringLiteral("window closed");
        return false;
    }

private:
    QStringList& log_;
};

class HeldInputTest : public CollectingWindowTest {
protected:
    void SetUp() override
    {
        CollectingWindowTest::SetUp();
        if (IsSkipped())
            return;
        holder_ = TestDatabase::shared().connect();
        holder_->Connect();
        ASSERT_TRUE(program_.isValid());
        QDir(program_.path()).mkdir(QStringLiteral("Export"));
    }
    void TearDown() override
    {
        release();
        holder_.reset();
        CollectingWindowTest::TearDown();
    }

    // The window, collected for March 2025 and writing into a folder of the test's own.
    void openCollected()
    {
        open();
        collect(2025, 3);
        form->FProgramDir = program_.path() + QLatin1Char('/');
        boxes.clear();
    }
    // Another session holds the lock until release().
    void hold(const QString& lockStatement, const QVariantList& params = {})
    {
        holder_->StartTransaction();
        holder_->execute(lockStatement, params);
    }
    void release()
    {
        if (holder_ && holder_->InTransaction())
            holder_->Rollback();
    }

    // Input as the window system delivers it, at a point of a widget.
    void clickAt(QWidget* widget, QPoint point)
    {
        QTest::mouseClick(form->windowHandle(), Qt::LeftButton, {}, widget->mapTo(form.get(), point));
    }
    void click(QWidget* widget) { clickAt(widget, widget->rect().center()); }
    void key(Qt::Key k) { QTest::keyClick(form->windowHandle(), k, Qt::NoModifier); }
    // The title bar's close button.
    void requestClose()
    {
        QCloseEvent close;
        QSpontaneKeyEvent::setSpontaneous(&close);
        QCoreApplication::instance()->notify(form->windowHandle(), &close);
    }
    // Enter in the filter box: the refresh, which waits while the table is locked.
    void refreshInTheFilterBox()
    {
        form->PageControl1->setCurrentWidget(form->TabSheet3);
        form->Edit_kereses->setFocus();
        QTest::keyClick(form->Edit_kereses, Qt::Key_Return);
    }
    int qtyColumn() const
    {
        int c = 0;
        while (form->RxDBGrid3->columnFieldName(c) != QLatin1String("qty"))
            ++c;
        return c;
    }
    QRect firstQtyCell() const
    {
        TDBGrid* g = form->RxDBGrid3;
        return g->visualRect(g->model()->index(0, qtyColumn()));
    }
    // The main loop's passes, which deliver the held input.
    static void settle()
    {
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
    }
    bool asked(const QString& fragment) const
    {
        return std::any_of(boxes.begin(), boxes.end(), [&](const DialogRequest& r) { return r.text.contains(fragment); });
    }

    std::unique_ptr<TZConnection> holder_;
    QTemporaryDir program_;
};

} // namespace

// Each sequence is made while the refresh waits for the working table, which
// another session holds; what it does is logged as it happens.
TEST_F(HeldInputTest, InputDuringAWaitActsAfterItOnceAndInOrder)
{
    struct Case {
        const char* name;
        std::function<void()> input;
        QStringList expected;
    };
    QString sku;
    QRect qtyCell; // of the first row, found before the wait (the refresh closes the list meanwhile)
    const Case cases[] = {
        {"two button clicks",
         [&] {
             click(form->BitBtn1);
             click(form->SpeedButton1);
         },
         // The export brings each list's tab to the front as it writes its file.
         {"refreshed", "export pressed", "tab TabSheet1", "tab TabSheet2", "tab TabSheet3", "export done",
          "collect pressed", "collect done"}},
        {"a tab click, then a button",
         [&] {
             QTabBar* tabs = form->PageControl1->tabBar();
             clickAt(tabs, tabs->tabRect(3).center());
             click(form->SpeedButton1);
         },
         {"refreshed", "tab TabSheet4", "collect pressed", "collect done"}},
        {"keys into the grid",
         [&] {
             clickAt(form->RxDBGrid3->viewport(), qtyCell.center());
             key(Qt::Key_1);
             key(Qt::Key_2);
             key(Qt::Key_Down);
         },
         {"refreshed", "edit", "posted"}},
        {"a close", [&] { requestClose(); }, {"refreshed", "window closed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openCollected();
        form->PageControl1->setCurrentWidget(form->TabSheet3);
        form->ZQuery4->First();
        sku = form->ZQuery4->FieldByName(QStringLiteral("sku")).AsString();
        qtyCell = firstQtyCell();
        const double qtyBefore = storedQty(sku);

        QStringList log;
        bool refreshed = false;
        QObject::connect(form->ZQuery4, &TDataSet::opened, form.get(), [&] {
            if (!std::exchange(refreshed, true))
                log << QStringLiteral("refreshed");
        });
        QObject::connect(form->BitBtn1, &QPushButton::pressed, [&] { log << QStringLiteral("export pressed"); });
        QObject::connect(form->BitBtn1, &QPushButton::clicked, [&] { log << QStringLiteral("export done"); });
        QObject::connect(form->SpeedButton1, &QToolButton::pressed, [&] { log << QStringLiteral("collect pressed"); });
        QObject::connect(form->SpeedButton1, &QToolButton::clicked, [&] { log << QStringLiteral("collect done"); });
        QObject::connect(form->PageControl1, &QTabWidget::currentChanged, [&](int) {
            log << QStringLiteral("tab ") + form->PageControl1->currentWidget()->objectName();
        });
        QObject::connect(form->ZQuery4, &TDataSet::stateChanged, [&, last = form->ZQuery4->State()](TDataSetState s) mutable {
            if (s == dsEdit)
                log << QStringLiteral("edit");
            else if (s == dsBrowse && last == dsEdit)
                log << QStringLiteral("posted");
            last = s;
        });
        HideWatcher hidden(*form, log);

        hold(QStringLiteral("LOCK TABLE _quelmar_inventory IN ACCESS EXCLUSIVE MODE"));
        int heldDuringTheWait = 0;
        QTimer::singleShot(100, [&] {
            c.input();
            heldDuringTheWait = HeldInput::instance().heldCount();
        });
        QTimer::singleShot(400, [&] { release(); });
        refreshInTheFilterBox();
        EXPECT_GT(heldDuringTheWait, 0) << "held while waiting";
        EXPECT_EQ(log, QStringList{QStringLiteral("refreshed")}) << "nothing acted inside the wait";
        settle();

        EXPECT_EQ(log.join(QStringLiteral(", ")).toStdString(), c.expected.join(QStringLiteral(", ")).toStdString());
        EXPECT_EQ(HeldInput::instance().heldCount(), 0);
        if (QString(c.name) == QLatin1String("keys into the grid"))
            EXPECT_DOUBLE_EQ(storedQty(sku), 12.0) << "typed in order, once";
        else
            EXPECT_DOUBLE_EQ(storedQty(sku), qtyBefore);
        for (const DialogRequest& box : boxes)
            EXPECT_EQ(box.title, QString::fromUtf8(collection::kConfirmTitle)) << box.text.toStdString();
        form.reset();
    }
}

// A close request held while the sales statements wait: the run goes on, its
// question is answered inside the running program (its loop lets events
// through, as a box's does), and only after the run does the window close.
TEST_F(HeldInputTest, ACloseDuringTheSalesStatementsClosesTheWindowAfterTheRun)
{
    // Read slowly, the question outlasts the close's grace: the rebuild's
    // statements, which answer at once, still ask nothing about waiting.
    const struct {
        const char* name;
        bool rebuild;
        int msAtTheQuestion;
    } cases[] = {
        {"Yes: rebuilt", true, 50},
        {"No: kept", false, 50},
        {"Yes after the grace: rebuilt", true, CloseDuringWait::kGraceMs + 300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool rebuild = c.rebuild;
        openCollected();
        // A mark the rebuild removes.
        TestDatabase::shared().exec(QStringLiteral("UPDATE _quelmar_inventory SET qty = 999 WHERE kod = "
                                                   "(SELECT min(kod) FROM _quelmar_inventory)"));
        bool visibleAtTheQuestion = false;
        bool closeHeldAtTheQuestion = false;
        form->dialogPresenter().setResponder([&](const DialogRequest& r) {
            boxes.push_back(r);
            if (r.title == QString::fromUtf8(collection::kConfirmTitle)) {
                QTest::qWait(c.msAtTheQuestion); // a box's loop
                visibleAtTheQuestion = form->isVisible();
                closeHeldAtTheQuestion = HeldInput::instance().closeRequestHeld();
                return rebuild ? QMessageBox::Yes : QMessageBox::No;
            }
            return QMessageBox::No;
        });

        hold(QStringLiteral("LOCK TABLE raktar_mozgas_fej IN ACCESS EXCLUSIVE MODE"));
        QTimer::singleShot(100, [&] { requestClose(); });
        QTimer::singleShot(500, [&] { release(); });
        collect(2025, 3);

        EXPECT_TRUE(visibleAtTheQuestion);
        EXPECT_TRUE(closeHeldAtTheQuestion);
        EXPECT_TRUE(form->isVisible()) << "the run ended with the window on screen";
        EXPECT_TRUE(form->ZQuery4->Active());
        EXPECT_TRUE(form->ZQuery5->Active()) << "the run's last step ran";
        ASSERT_EQ(boxes.size(), 1u) << "only the run's question";
        settle();
        EXPECT_FALSE(form->isVisible()) << "closed after the run";

        const QString marked =
            holder_->execute(QStringLiteral("SELECT count(*) FROM _quelmar_inventory WHERE qty = 999")).text(0, 0);
        const QString rows = holder_->execute(QStringLiteral("SELECT count(*) FROM _quelmar_inventory")).text(0, 0);
        EXPECT_EQ(marked, rebuild ? QStringLiteral("0") : QStringLiteral("1"));
        EXPECT_NE(rows, QStringLiteral("0"));
        form.reset();
        boxes.clear();
    }
}

// A correction posted into a row another session holds locked: the clerk
// closes, and after two seconds answers Yes to stopping. The window does not
// wait again: the correction meets the close question at once, and the
// window closes (Yes) or stays with the typed value in its row (No).
TEST_F(HeldInputTest, YesToStoppingAPostClosesWithoutWaitingAgainAndAsksAboutTheCorrection)
{
    for (const bool dropCorrection : {true, false}) {
        SCOPED_TRACE(dropCorrection ? "dropped: closed" : "kept: window stays");
        openCollected();
        const QString sku = typeCorrection(QStringLiteral("55"));
        const double before = storedQty(sku);
        form->dialogPresenter().setResponder([&](const DialogRequest& r) {
            boxes.push_back(r);
            if (r.text.contains(QStringLiteral("válaszára vár")))
                return QMessageBox::Yes;
            return dropCorrection ? QMessageBox::Yes : QMessageBox::No;
        });
        hold(QStringLiteral("SELECT 1 FROM _quelmar_inventory WHERE sku = $1 FOR UPDATE"), {sku});

        QTimer::singleShot(100, [&] { requestClose(); });
        QTest::keyClick(form->RxDBGrid3, Qt::Key_Down); // posts, and waits for the row
        ASSERT_EQ(boxes.size(), 1u) << "the stop question; the stopped post reports nothing";
        settle();

        ASSERT_EQ(boxes.size(), 2u);
        EXPECT_EQ(boxes[1].title, QStringLiteral("Kilépés jóváhagyása"));
        EXPECT_TRUE(boxes[1].text.contains(QStringLiteral("Bezárjam az ablakot a módosítás mentése nélkül?")))
            << boxes[1].text.toStdString();
        EXPECT_EQ(form->isVisible(), !dropCorrection);
        EXPECT_EQ(activeStatementsSettled(*holder_, QStringLiteral("_quelmar_inventory")), 0)
            << "nothing of the program waits for the row";
        release();
        EXPECT_DOUBLE_EQ(storedQty(sku), before);
        if (!dropCorrection) {
            EXPECT_EQ(form->ZQuery4->State(), dsEdit);
            EXPECT_DOUBLE_EQ(form->ZQuery4->FieldByName(QStringLiteral("qty")).AsFloat(), 55.0);
            // Waits are waits again: the next post saves it.
            EXPECT_TRUE(form->postPendingInventory());
            EXPECT_DOUBLE_EQ(storedQty(sku), 55.0);
        }
        form.reset();
        boxes.clear();
    }
}
