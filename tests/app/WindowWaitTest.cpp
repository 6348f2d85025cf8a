// The window while the program waits for the server (here: the inventory
// list's refresh waits for a lock another session holds on the working table):
// what the clerk does meanwhile happens afterwards, in order; a close request
// closes the window once the wait is over, or, when the wait goes on, the
// clerk is asked whether to stop waiting.

#include "WindowFixture.h"

#include "app/HeldInput.h"
#include "db/Connection.h"
#include "db/ServerWait.h"
#include "support/ServerActivity.h"

#include <QCloseEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest/qtestspontaneevent.h>

namespace {

class WindowWaitTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        if (IsSkipped())
            return;
        open();
        holder_ = TestDatabase::shared().connect();
        holder_->Connect();
        holder_->StartTransaction();
        holder_->execute(QStringLiteral("LOCK TABLE _quelmar_inventory IN ACCESS EXCLUSIVE MODE"));
    }
    void TearDown() override
    {
        releaseLock();
        holder_.reset();
        WindowTest::TearDown();
    }
    void releaseLock()
    {
        if (holder_ && holder_->InTransaction())
            holder_->Rollback();
    }
    // Enter in the filter box: the refresh, which waits for the lock.
    void refresh()
    {
        form->PageControl1->setCurrentWidget(form->TabSheet3);
        form->Edit_kereses->setFocus();
        QTest::keyClick(form->Edit_kereses, Qt::Key_Return);
    }
    // The window system's close request (the title bar's close button).
    void requestClose()
    {
        QCloseEvent close;
        QSpontaneKeyEvent::setSpontaneous(&close);
        QCoreApplication::instance()->notify(form->windowHandle(), &close);
    }
    int stopQuestions() const
    {
        return int(std::count_if(boxes.begin(), boxes.end(), [](const DialogRequest& r) {
            return r.title == QStringLiteral("Kilépés jóváhagyása") && r.text.contains(QStringLiteral("válaszára vár"));
        }));
    }
    // Lets the held input through, as the main loop would.
    static void settle()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
    std::unique_ptr<TZConnection> holder_;
};

} // namespace

// A click on the export button while the refresh waits acts after the
// refresh has ended, not in the middle of it.
TEST_F(WindowWaitTest, AClickDuringAWaitActsAfterIt)
{
    QStringList order;
    QObject::connect(form->ZQuery4, &TDataSet::opened, [&] { order << QStringLiteral("refreshed"); });
    QObject::connect(form->BitBtn1, &QPushButton::clicked, [&] { order << QStringLiteral("export clicked"); });
    QTimer::singleShot(100, [&] {
        const QPoint button = form->BitBtn1->mapTo(form.get(), form->BitBtn1->rect().center());
        QTest::mouseClick(form->windowHandle(), Qt::LeftButton, {}, button);
        EXPECT_GE(HeldInput::instance().heldCount(), 2) << "press and release held";
        order << QStringLiteral("clicked while waiting");
    });
    QTimer::singleShot(400, [&] { releaseLock(); });
    refresh();
    settle();
    EXPECT_EQ(order, (QStringList{QStringLiteral("clicked while waiting"), QStringLiteral("refreshed"),
                                  QStringLiteral("export clicked")}));
}

// The wait ends within two seconds of the close request: nobody is asked,
// the refresh finishes, and then the window closes as a close does.
TEST_F(WindowWaitTest, ACloseRequestDuringAShortWaitClosesTheWindowAfterIt)
{
    QTimer::singleShot(100, [&] { requestClose(); });
    QTimer::singleShot(500, [&] { releaseLock(); });
    refresh();
    EXPECT_TRUE(form->isVisible()) << "not closed in the middle of the refresh";
    EXPECT_TRUE(form->ZQuery4->Active());
    settle();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(stopQuestions(), 0);
    EXPECT_TRUE(boxes.empty());
}

// The wait goes on: two seconds after the request the clerk is asked. Yes
// cancels the statement on the server and closes the window; no error box.
TEST_F(WindowWaitTest, ACloseRequestDuringALongWaitAsksAndYesCancelsAndCloses)
{
    answerYes = true;
    QTimer::singleShot(100, [&] { requestClose(); });
    refresh();
    EXPECT_EQ(stopQuestions(), 1);
    EXPECT_EQ(boxes.size(), 1u) << "the question, no error box";
    EXPECT_FALSE(form->ZQuery4->Active());
    settle();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(activeStatementsSettled(*holder_, QStringLiteral("_quelmar_inventory")), 0)
        << "the refresh was cancelled on the server";
}

// No: the program keeps waiting, and the window stays once the refresh ends.
TEST_F(WindowWaitTest, NoKeepsWaitingAndTheWindowOpen)
{
    answerYes = false;
    QTimer::singleShot(100, [&] { requestClose(); });
    QTimer::singleShot(2600, [&] { releaseLock(); });
    refresh();
    EXPECT_EQ(stopQuestions(), 1);
    EXPECT_TRUE(form->ZQuery4->Active()) << "the refresh finished";
    settle();
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(HeldInput::instance().heldCount(), 0);
}
