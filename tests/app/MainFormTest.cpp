/*
 * Checks the main window and its Period helper from outside. Most tests open the window through
 * the WindowTest fixture's open(), sometimes with a callback that adjusts the form first, such as
 * replacing its clock. Every dialog the window raises lands in the fixture's boxes list instead of
 * on screen, so a test can count boxes and read their text. The tests read and change the shared
 * TestDatabase, renaming or emptying tables, so a change here can affect what the other tests
 * find. Geometry, column lists and captions are compared exactly, so any change to the stored
 * layout must be made here as well.
 */
#include "WindowFixture.h"

#include "app/Startup.h"
#include "db/Connection.h"
#include "db/ZDataset.h"
#include "support/SilentListener.h"
#include "widgets/DBGrid.h"
#include "widgets/DBNavigator.h"
#include "widgets/SpinEdit.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QFontMetrics>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <chrono>

namespace {

// A clock reading, and the year and month that Period::fifteenDaysBefore must pick for it.
struct PeriodCase {
    QDateTime now;
    int year, month;
};

TEST(PeriodTest, FifteenDaysBackAndTheMonthsLastDay)
{
    // The cases pin the boundary. 2025-03-15 minus fifteen days is 2025-02-28, so February is
    // picked at both 00:00 and 23:59, which shows the time of day does not move it. 2025-03-16
    // gives 2025-03-01, so March. 2025-01-10 gives 2024-12-26, which crosses into the previous
    // year.
    const PeriodCase cases[] = {
        {QDateTime(QDate(2025, 1, 10), QTime(12, 0)), 2024, 12},
        {QDateTime(QDate(2025, 3, 15), QTime(0, 0)), 2025, 2},
        {QDateTime(QDate(2025, 3, 15), QTime(23, 59)), 2025, 2},
        {QDateTime(QDate(2025, 3, 16), QTime(0, 0)), 2025, 3},
    };
    for (const auto& c : cases) {
        const Period p = Period::fifteenDaysBefore(c.now);
        EXPECT_EQ(p.year, c.year) << c.now.toString().toStdString();
        EXPECT_EQ(p.month, c.month) << c.now.toString().toStdString();
    }
    // reportDateText gives the month's last day as dd/MM/yyyy and follows leap years: February
    // 2023 ends on the 28th and February 2024 on the 29th.
    EXPECT_EQ((Period{2023, 2}).reportDateText(), QStringLiteral("28/02/2023"));
    EXPECT_EQ((Period{2024, 2}).reportDateText(), QStringLiteral("29/02/2024"));
    EXPECT_EQ((Period{2025, 12}).reportDateText(), QStringLiteral("31/12/2025"));
    // The month is padded to two digits, so March becomes 03.
    EXPECT_EQ((Period{2025, 3}).fileNamePart(), QStringLiteral("2025_03"));
}

using MainFormTest = WindowTest;

TEST_F(MainFormTest, ShowSetsTheStartState)
{
    // With the clock fixed at 2022-06-20, the period is June 2022. The year box still shows 2023
    // because its range starts above 2022 and the value moves to that bound, while the month stays
    // 6.
    open([](TForm1& f) { f.Now = [] { return QDateTime(QDate(2022, 6, 20), QTime(9, 0)); }; });
    EXPECT_EQ(form->SpinEdit_ev->value(), 2023) << "a year before the range moves to its bound";
    EXPECT_EQ(form->SpinEdit_ho->value(), 6);
    EXPECT_TRUE(form->NaploMemo->toPlainText().isEmpty());
    EXPECT_TRUE(form->Edit_kereses->text().isEmpty());
    EXPECT_EQ(form->FSort.FSortField, QStringLiteral("sku"));
    // The window starts sorted by sku with the smDown marker. The failed-show test below expects
    // an empty field and smNone instead, which shows these are set late in the show.
    EXPECT_EQ(form->FSort.FSortMarker, smDown);
    // At show only ZQuery5 is opened, the list of adoszam and nev that the partner test edits.
    // ZQuery1 stays closed.
    EXPECT_TRUE(form->ZQuery5->Active());
    EXPECT_FALSE(form->ZQuery1->Active());
    EXPECT_EQ(form->PageControl1->currentWidget(), form->TabSheet1);
    // The trailing slash lets file names be appended to FProgramDir directly.
    EXPECT_TRUE(form->FProgramDir.endsWith(QLatin1Char('/')));
    // A successful show raises no box.
    EXPECT_TRUE(boxes.empty());
}

TEST_F(MainFormTest, LayoutFollowsTheStoredPlaces)
{
    open();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Form1"));
    EXPECT_EQ(form->size(), QSize(884, 555));
    EXPECT_EQ(form->SpeedButton1->geometry(), QRect(661, 72, 215, 41));
    EXPECT_EQ(form->SpeedButton1->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(form->SpinEdit_ev->geometry(), QRect(481, 90, 57, 22));
    EXPECT_EQ(form->SpinEdit_ho->geometry(), QRect(554, 90, 37, 22));
    EXPECT_EQ(form->Label1->text(), QStringLiteral("Hónap:"));
    EXPECT_EQ(form->Image1->pixmap().size(), QSize(950, 124));
    EXPECT_EQ(form->PageControl1->geometry(), QRect(0, 125, 884, 389));
    const QStringList captions = {QStringLiteral("Eladás"), QStringLiteral("Indirekt eladás"),
                                  QStringLiteral("Készlet"), QStringLiteral("Indirekt partner")};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(form->PageControl1->tabText(i), captions[i]);
    // findChild looks these objects up by objectName, so renaming any of them fails here.
    for (const char* name : {"ZConnection1", "ZQuery1", "ZQuery5", "DataSource4", "RxDBGrid3", "DBNavigator1",
                             "Edit_kereses", "NaploMemo", "BitBtn1", "Panel1", "Panel2", "Panel3"})
        EXPECT_NE(form->findChild<QObject*>(QString::fromLatin1(name)), nullptr) << name;
}

// The period row's labels on the banner: in their stored places and sizes,
// their whole text inside them, drawn dark on the banner (the window's text
// colour), with the banner showing around it.
TEST_F(MainFormTest, BannerLabelsKeepTheirPlacesAndTheWindowsTextColour)
{
    open();
    // The window must be exposed before grab, or the captured image would not show the drawn
    // labels.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    const QImage window = form->grab().toImage();
    const struct {
        QLabel* label;
        QRect place;
    } cases[] = {
        {form->Label1, QRect(427, 94, 39, 13)},
        {form->Label3, QRect(544, 93, 4, 13)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label->text().toStdString());
        EXPECT_EQ(c.label->geometry(), c.place);
        // The text's width must fit inside the stored label width, so no part of it is clipped.
        EXPECT_LE(QFontMetrics(c.label->font()).horizontalAdvance(c.label->text()), c.place.width());
        EXPECT_EQ(c.label->palette().color(QPalette::WindowText), form->palette().color(QPalette::WindowText));
        // Each pixel of the label's rectangle is scanned. A darkest value below 60 shows dark
        // glyphs. A lightest value above 80 shows that the banner is visible between them, so a
        // label that filled its rectangle with a dark background would fail.
        int darkest = 255, lightest = 0;
        for (int y = c.place.top(); y <= c.place.bottom(); ++y)
            for (int x = c.place.left(); x <= c.place.right(); ++x) {
                const int lightness = window.pixelColor(x, y).lightness();
                darkest = std::min(darkest, lightness);
                lightest = std::max(lightest, lightness);
            }
        EXPECT_LT(darkest, 60) << "the text is drawn dark";
        EXPECT_GT(lightest, 80) << "the banner shows around it";
    }
}

// The columns each grid is stored with, names and widths (0: the grid's
// default for the field).
TEST_F(MainFormTest, GridsAreStoredWithTheirColumns)
{
    open();
    auto stored = [](const TDBGrid* grid) {
        QStringList out;
        // Each column becomes "field width", and the pairs are joined with commas, so both order
        // and widths are compared.
        for (const TColumn& c : grid->storedColumns())
            out << QStringLiteral("%1 %2").arg(c.fieldName).arg(c.width);
        return out.join(QLatin1Char(','));
    };
    EXPECT_EQ(stored(form->RxDBGrid1),
              QStringLiteral("do_id 100,dopos_id 70,do_co 100,docust_post 0,docust_type 0,inv_date 0,inv_no 120,"
                             "inv_line_pos 85,sku 120,ean 70,qty 65,uom 70,e-com 70"));
    EXPECT_EQ(stored(form->RxDBGrid2),
              QStringLiteral("do_id 100,do_co 100,ind_tax 0,docust_type 0,inv_date 0,inv_no 120,inv_line_pos 85,"
                             "sku 120,ean 70,qty 65,uom 70"));
    EXPECT_EQ(stored(form->RxDBGrid3),
              QStringLiteral("do_id 100,kod 0,dopos_id 70,do_co 100,sku 120,ean 70,qty 65,uom 70,rep_date 120,"
                             "_min_keszlet 65,_qty 0,_sor2 0,_nev 0"));
    EXPECT_EQ(stored(form->RxDBGrid4), QStringLiteral("adoszam 0,nev 0"));
}

// The filter box has no length limit: a paste beyond Qt's default of 32,767
// characters arrives whole.
TEST_F(MainFormTest, FilterBoxTakesAPasteOfAnyLength)
{
    open();
    // The pasted text is 40,004 characters, beyond 32,767. The leading % and _ must arrive
    // unchanged as well.
    const QString pasted = QStringLiteral("AB%_") + QString(40000, QLatin1Char('x'));
    QGuiApplication::clipboard()->setText(pasted);
    form->PageControl1->setCurrentWidget(form->TabSheet3);
    form->Edit_kereses->setFocus();
    QTest::keyClick(form->Edit_kereses, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(form->Edit_kereses->text(), pasted);
}

TEST_F(MainFormTest, FailedShowKeepsTheStoredTextsAndReportsTheError)
{
    // With the table renamed, opening ZQuery5 during show fails. The name is restored right after
    // open, so later tests find the table again.
    TestDatabase::shared().exec(QStringLiteral("ALTER TABLE _quelmar_customer_indirekt RENAME TO hidden_customers"));
    open([](TForm1& f) { f.findChild<TZQuery*>(QStringLiteral("ZQuery5"))->setPingServerTimeout(1); });
    TestDatabase::shared().exec(QStringLiteral("ALTER TABLE hidden_customers RENAME TO _quelmar_customer_indirekt"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].icon, QMessageBox::Critical);
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("_quelmar_customer_indirekt")));
    EXPECT_TRUE(boxes[0].text.endsWith(QLatin1Char('.')));
    EXPECT_TRUE(form->isVisible());
    // The filter box keeps its stored text, the sort is unset and the grid's columns do not follow
    // the dataset. This shows that the show's later steps did not run after the error.
    EXPECT_EQ(form->Edit_kereses->text(), QStringLiteral("Edit_kereses"));
    EXPECT_TRUE(form->FSort.FSortField.isEmpty());
    EXPECT_EQ(form->FSort.FSortMarker, smNone);
    EXPECT_FALSE(form->RxDBGrid3->columnsFollowDataSet());
}

TEST_F(MainFormTest, StartupConnectFailureEndsWithExitCodeOne)
{
    // SilentListener accepts connections and never replies, which gives the timeout case. Port 1
    // gives a refused connection.
    SilentListener silent;
    ASSERT_GT(silent.port(), 0);
    struct Case {
        const char* name;
        int port;
        const char* says;
    };
    const Case cases[] = {
        {"nothing listens", 1, "Connection refused"},
        {"a server that accepts and never answers", silent.port(), "timeout"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        DeploymentSettings bad = deployment();
        bad.connection.port = c.port;
        // Each case must fail within the two-second connect timeout. The 15-second check below
        // catches a wait that never ends.
        bad.connection.connectTimeout = 2;
        const auto start = std::chrono::steady_clock::now();
        try {
            // The constructor connects, so a failed connection throws out of it, and the FAIL line
            // is reached only if construction succeeded.
            TForm1 f(bad);
            FAIL() << "the window was created";
        } catch (const Exception& e) {
            EXPECT_EQ(e.className(), QStringLiteral("EZSQLException"));
            EXPECT_TRUE(e.message().contains(QLatin1String(c.says))) << e.what();
            // reportStartupFailure returns the exit code 1 and raises exactly one "Application
            // Error" box, which the fixture records in boxes.
            EXPECT_EQ(reportStartupFailure(startupBoxes, e.className(), e.message()), 1);
        }
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15)) << "no endless wait";
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].title, QStringLiteral("Application Error"));
        EXPECT_EQ(boxes[0].icon, QMessageBox::Critical);
        EXPECT_TRUE(boxes[0].text.startsWith(QStringLiteral("Exception EZSQLException in module ")));
    }
}

TEST_F(MainFormTest, IndirectCustomersAreEditedThroughGridAndNavigator)
{
    // The table starts empty, so the appended row is the only one and a final count of 0 proves
    // that the delete reached the server.
    TestDatabase::shared().exec(QStringLiteral("DELETE FROM _quelmar_customer_indirekt"));
    open();
    form->PageControl1->setCurrentWidget(form->TabSheet4);
    TZQuery* q = form->ZQuery5;
    q->Append();
    q->FieldByName(QStringLiteral("adoszam")).setAsString(QStringLiteral("12345678-2-42"));
    q->FieldByName(QStringLiteral("nev")).setAsString(QStringLiteral("Őrség Kft."));
    // The navigator's buttons are found by their object names nbPost and nbDelete.
    auto* post = form->DBNavigator1->findChild<QToolButton*>(QStringLiteral("nbPost"));
    ASSERT_NE(post, nullptr);
    post->click();
    EXPECT_EQ(q->State(), dsBrowse);
    auto conn = TestDatabase::shared().connect();
    conn->Connect();
    EXPECT_EQ(conn->execute(QStringLiteral("SELECT nev FROM _quelmar_customer_indirekt WHERE adoszam='12345678-2-42'"))
                  .text(0, 0),
              QStringLiteral("Őrség Kft."));

    auto* del = form->DBNavigator1->findChild<QToolButton*>(QStringLiteral("nbDelete"));
    ASSERT_NE(del, nullptr);
    boxes.clear();
    del->click();
    // Delete asks "Delete record?" first. The count of 0 below shows that the fixture's answer let
    // the delete go through.
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back().text, QStringLiteral("Delete record?"));
    EXPECT_EQ(conn->execute(QStringLiteral("SELECT count(*) FROM _quelmar_customer_indirekt")).text(0, 0),
              QStringLiteral("0"));
}

// Each window owns the presenter of its boxes: a box of one window never
// reaches another's.
TEST_F(MainFormTest, EachWindowsBoxesGoToItsOwnPresenter)
{
    open();
    // The second window is built directly and given its own responder, separate from the fixture's
    // boxes.
    TForm1 second(deployment());
    std::vector<DialogRequest> secondBoxes;
    second.dialogPresenter().setResponder([&](const DialogRequest& r) {
        secondBoxes.push_back(r);
        return QMessageBox::Ok;
    });
    boxes.clear();
    // An unknown sort field makes the second window's refresh fail, and the error names ZQuery4.
    // Enter is sent straight to the second window's filter box.
    second.FSort.FSortField = QStringLiteral("no_such_field");
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(QLatin1Char('\r')));
    QApplication::sendEvent(second.Edit_kereses, &enter);
    ASSERT_EQ(secondBoxes.size(), 1u);
    EXPECT_EQ(secondBoxes[0].text, QStringLiteral("ZQuery4: Field 'no_such_field' not found."));
    // The first window's boxes stays empty, which shows that the error went only to the second
    // window's presenter.
    EXPECT_TRUE(boxes.empty());
}

TEST_F(MainFormTest, EnterMovesTheFocusLikeTabAndNeverReachesTheControl)
{
    open();
    form->activateWindow();
    form->NaploMemo->setFocus();
    QApplication::processEvents();
    // Enter in the memo types no line break and moves the focus on, as Tab would, to BitBtn1.
    // Shift+Enter moves it back.
    QTest::keyClick(form->NaploMemo, Qt::Key_Return);
    EXPECT_EQ(form->NaploMemo->toPlainText(), QString()) << "no line break typed";
    EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(form->BitBtn1));
    QTest::keyClick(static_cast<QWidget*>(form->BitBtn1), Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(form->NaploMemo));
}

} // namespace
