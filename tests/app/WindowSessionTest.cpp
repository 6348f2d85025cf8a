// The window when the ERP server drops the program's session (a restart, a
// network blip) or never answers: a typed correction is saved by whatever the
// clerk does next, no list is closed for it, and nothing freezes.

#include "WindowFixture.h"

#include "db/Connection.h"
#include "db/ZDataset.h"
#include "platform/RegionalSettings.h"
#include "support/SilentListener.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <chrono>

namespace {

class WindowSessionTest : public CollectingWindowTest {
protected:
    // Ends the window's session on the server, as a restart of the server would.
    void dropSession()
    {
        const QString pid = form->ZConnection1->execute(QStringLiteral("SELECT pg_backend_pid()")).text(0, 0);
        TestDatabase::shared().exec(QStringLiteral("SELECT pg_terminate_backend(%1, 10000)").arg(pid));
    }
    // Runs SQL on the server's maintenance database.
    static void onServer(const QString& sql)
    {
        TZConnection c;
        ConnectionSettings s = TestDatabase::shared().settings();
        s.database = QStringLiteral("postgres");
        c.setSettings(s);
        c.Connect();
        c.execute(sql);
    }
    // While it lives, the test database takes no new sessions.
    class LoginsRefused {
    public:
        LoginsRefused() { set(false); }
        ~LoginsRefused() { lift(); }
        void lift()
        {
            if (refused_)
                set(true);
        }

    private:
        void set(bool allow)
        {
            onServer(QStringLiteral("ALTER DATABASE %1 ALLOW_CONNECTIONS %2")
                         .arg(TestDatabase::shared().name(), allow ? QStringLiteral("true") : QStringLiteral("false")));
            refused_ = !allow;
        }
        bool refused_ = false;
    };
    QString exportFolder() const { return program_.path() + QStringLiteral("/Export/"); }
    QTemporaryDir program_;
};

TEST_F(WindowSessionTest, APendingCorrectionIsSavedByWhateverComesNextAfterARestart)
{
    platform::ScopedRegionalSettings regional(QLatin1Char(','), QLatin1Char(':'));
    struct Case {
        const char* name;
        std::function<void()> act;
    };
    const Case cases[] = {
        {"the export", [this] { form->BitBtn1->click(); }},
        {"Enter in the filter box", [this] {
             form->Edit_kereses->setFocus();
             QTest::keyClick(form->Edit_kereses, Qt::Key_Return);
         }},
        {"a title click", [this] {
             TDBGrid* g = form->RxDBGrid3;
             int column = 0;
             while (g->columnFieldName(column) != QLatin1String("uom"))
                 ++column;
             QHeaderView* h = g->horizontalHeader();
             QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                               QPoint(h->sectionViewportPosition(column) + h->sectionSize(column) / 2,
                                      h->height() / 2));
         }},
    };
    open();
    QDir(program_.path()).mkdir(QStringLiteral("Export"));
    collect(2025, 3);
    form->FProgramDir = program_.path() + QLatin1Char('/');
    int value = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        const QString typed = QString::number(++value) + QStringLiteral(",5");
        const QString sku = typeCorrection(typed);
        dropSession();

        c.act();

        EXPECT_TRUE(boxes.empty()) << boxes.front().text.toStdString();
        EXPECT_DOUBLE_EQ(storedQty(sku), value + 0.5);
        for (TZQuery* q : {form->ZQuery1, form->ZQuery2, form->ZQuery4, form->ZQuery5})
            EXPECT_TRUE(q->Active()) << q->objectName().toStdString() << " stays open";
    }
    // The last export's inventory file carries the correction saved by it.
    const QString inventory = readAll(exportFolder() + QStringLiteral("7300048126_Inventory_2025_03.csv"));
    EXPECT_TRUE(inventory.contains(QStringLiteral(";41,5;"))) << inventory.toStdString();
}

// The server is down for good: the correction cannot be saved, the clerk is
// told that it is kept, and closing asks instead of trapping.
TEST_F(WindowSessionTest, AnUnreachableServerKeepsTheCorrectionAndClosingAsks)
{
    open();
    QDir(program_.path()).mkdir(QStringLiteral("Export"));
    collect(2025, 3);
    form->FProgramDir = program_.path() + QLatin1Char('/');
    const QString sku = typeCorrection(QStringLiteral("77"));
    const double before = storedQty(sku);
    dropSession();
    // The session can't be reset either: the server refuses new sessions.
    LoginsRefused refused;

    form->BitBtn1->click();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].icon, QMessageBox::Critical);
    EXPECT_TRUE(boxes[1].text.contains(QStringLiteral("A módosítás megmaradt"))) << boxes[1].text.toStdString();
    EXPECT_EQ(form->ZQuery4->State(), dsEdit);
    EXPECT_DOUBLE_EQ(form->ZQuery4->FieldByName(QStringLiteral("qty")).AsFloat(), 77.0);

    answerYes = false;
    QCloseEvent close;
    QApplication::sendEvent(form.get(), &close);
    EXPECT_FALSE(close.isAccepted());
    EXPECT_EQ(boxes.back().title, QStringLiteral("Kilépés jóváhagyása"));
    EXPECT_EQ(form->ZQuery4->State(), dsEdit);

    // Back: the next post saves it.
    refused.lift();
    QCloseEvent again;
    QApplication::sendEvent(form.get(), &again);
    EXPECT_TRUE(again.isAccepted());
    EXPECT_NE(storedQty(sku), before);
    EXPECT_DOUBLE_EQ(storedQty(sku), 77.0);
}

// A held Enter in the filter box refreshes once: its repeats would each close
// the last refresh's error box and log in again, a burst of failed logins
// when the login is refused.
TEST_F(WindowSessionTest, AHeldEnterRefreshesOnce)
{
    open();
    collect(2025, 3);
    boxes.clear();
    form->ZConnection1->Disconnect();
    form->ZConnection1->setPassword(QStringLiteral("refused"));
    form->Edit_kereses->setFocus();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(QLatin1Char('\r')));
    QApplication::sendEvent(form->Edit_kereses, &press);
    for (int i = 0; i < 5; ++i) {
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(QLatin1Char('\r')), true);
        QApplication::sendEvent(form->Edit_kereses, &repeat);
        EXPECT_TRUE(repeat.isAccepted()) << "the repeat never reaches the box";
    }
    ASSERT_EQ(boxes.size(), 1u) << "one refresh, one refused login";
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("password authentication failed"))) << boxes[0].text.toStdString();
}

// A server that accepts the connection and never answers: an error box after
// the connect time-out, and the window stays usable.
TEST_F(WindowSessionTest, ASilentServerAtACollectionEndsInAnErrorWithinTheBudget)
{
    SilentListener silent;
    ASSERT_GT(silent.port(), 0);
    open();
    ConnectionSettings quick = form->ZConnection1->settings();
    quick.connectTimeout = 2; // the run keeps the window's time-out
    form->ZConnection1->setSettings(quick);
    ConnectionSettings s = TestDatabase::shared().settings();
    s.port = silent.port();
    writeTavolixIni(s);
    const auto start = std::chrono::steady_clock::now();
    collect(2025, 3);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30)) << "within the budget";
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].icon, QMessageBox::Critical);
    // The server the collection went to (Tavolix.ini's) and the limit.
    EXPECT_TRUE(boxes[0].text.startsWith(QStringLiteral("Az adatbázis-szerver (gép: %1, port: %2) 2 másodpercen belül "
                                                        "nem válaszolt a kapcsolódásra.")
                                             .arg(s.hostName)
                                             .arg(silent.port())))
        << boxes[0].text.toStdString();
    EXPECT_FALSE(form->collecting());
    QCloseEvent close;
    QApplication::sendEvent(form.get(), &close);
    EXPECT_TRUE(close.isAccepted());
}

} // namespace
