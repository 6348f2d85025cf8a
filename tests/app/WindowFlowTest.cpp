// The window's handlers end to end on a small ERP fixture: a collection run
// answered Yes, the edit rule, a correction saved when the window closes, the
// export named after the collected month.

#include "WindowFixture.h"

#include "db/ZDataset.h"
#include "platform/RegionalSettings.h"
#include "platform/SpecialFolders.h"
#include "widgets/DBGrid.h"
#include "widgets/SpinEdit.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {

QString readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

class WindowFlowTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        if (IsSkipped())
            return;
        // The ERP's settings file, where the program looks first: under the
        // local application-data folder, which the test points at a folder of
        // its own.
        oldDataHome_ = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", dataHome_.path().toUtf8());
        const ConnectionSettings s = TestDatabase::shared().settings();
        const QString folder = *platform::localAppDataFolder() + QStringLiteral("/Brenmoor/Tavolix2007/")
            + platform::folderNameFromProgramDir(platform::programDirWithSeparator());
        QDir().mkpath(folder);
        QFile ini(folder + QStringLiteral("/Tavolix.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(QStringLiteral("[DataBase]\r\nHost=%1\r\nDatabase=%2\r\nProtocol=postgresql-8\r\nUser=%3\r\n"
                                 "Password=%4\r\nPort=%5\r\n")
                      .arg(s.hostName, s.database, s.user, s.password)
                      .arg(s.port)
                      .toUtf8());
        ini.close();
        TestDatabase::shared().exec(readAll(QStringLiteral(QUELMAR_SOURCE_DIR "/tests/collect/report_fixture.sql")));
        TestDatabase::shared().exec(QStringLiteral("ANALYZE"));
    }
    void TearDown() override
    {
        WindowTest::TearDown();
        if (oldDataHome_.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", oldDataHome_);
    }

    void collect(int year, int month)
    {
        form->SpinEdit_ev->setValue(year);
        form->SpinEdit_ho->setValue(month);
        form->SpeedButton1->click();
    }

    double storedQty(const QString& sku)
    {
        auto c = TestDatabase::shared().connect();
        c->Connect();
        return c->execute(QStringLiteral("SELECT qty FROM _quelmar_inventory WHERE sku = $1"), {sku})
            .text(0, 0)
            .toDouble();
    }

    QTemporaryDir dataHome_;
    QByteArray oldDataHome_;
};

TEST_F(WindowFlowTest, CollectRestrictsEditingToQtyAndExportNamesTheCollectedMonth)
{
    open();
    form->Edit_kereses->setText(QStringLiteral("something typed"));
    collect(2025, 3);
    ASSERT_EQ(boxes.size(), 1u) << boxes.back().text.toStdString();
    EXPECT_EQ(boxes[0].text, QStringLiteral("Felülírjam az utolsó készletlegyűjtést?"));
    for (TZQuery* q : {form->ZQuery1, form->ZQuery2, form->ZQuery4, form->ZQuery5})
        EXPECT_TRUE(q->Active()) << q->objectName().toStdString();
    EXPECT_TRUE(form->Edit_kereses->text().isEmpty());
    EXPECT_GT(form->ZQuery4->RecordCount(), 0);
    EXPECT_FALSE(form->Progress_Form->isVisible());

    // Only qty can be edited, also after a refresh rebuilt the columns.
    form->Frissit();
    int qtyColumn = -1;
    for (int c = 0; c < form->RxDBGrid3->columnCount(); ++c) {
        const bool isQty = form->RxDBGrid3->columnFieldName(c) == QLatin1String("qty");
        EXPECT_EQ(form->RxDBGrid3->columnReadOnly(c), !isQty) << c;
        if (isQty)
            qtyColumn = c;
    }
    ASSERT_GE(qtyColumn, 0);

    // The month box moved after collecting: the files still name March.
    form->SpinEdit_ho->setValue(4);
    QTemporaryDir program;
    QDir(program.path()).mkdir(QStringLiteral("Export"));
    form->FProgramDir = program.path() + QLatin1Char('/');
    form->BitBtn1->click();
    EXPECT_EQ(boxes.size(), 1u) << "no error box";
    for (const char* name : {"7300048126_SellOut_2025_03.csv", "7300048126_Indirect_2025_03.csv",
                             "7300048126_Inventory_2025_03.csv"})
        EXPECT_TRUE(QFile::exists(program.path() + QStringLiteral("/Export/") + QString::fromLatin1(name))) << name;
    EXPECT_EQ(form->PageControl1->currentWidget(), form->TabSheet3);
}

TEST_F(WindowFlowTest, ATypedCorrectionIsSavedWhenTheWindowCloses)
{
    platform::ScopedRegionalSettings regional(QLatin1Char(','), QLatin1Char(':'));
    open();
    collect(2025, 3);
    form->PageControl1->setCurrentWidget(form->TabSheet3);
    TDBGrid* grid = form->RxDBGrid3;
    int qtyColumn = 0;
    while (grid->columnFieldName(qtyColumn) != QLatin1String("qty"))
        ++qtyColumn;
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(0, qtyColumn));
    const QString sku = form->ZQuery4->FieldByName(QStringLiteral("sku")).AsString();
    QTest::keyClicks(grid, QStringLiteral("12,5"));
    ASSERT_TRUE(grid->isEditorOpen());

    QCloseEvent close;
    QApplication::sendEvent(form.get(), &close);
    EXPECT_TRUE(close.isAccepted());
    EXPECT_DOUBLE_EQ(storedQty(sku), 12.5);
}

TEST_F(WindowFlowTest, ARefusedCorrectionKeepsTheWindowOpenWithTheRowInEdit)
{
    open();
    collect(2025, 3);
    TestDatabase::shared().exec(
        QStringLiteral("ALTER TABLE _quelmar_inventory ADD CONSTRAINT qty_sane CHECK (qty > -1000000) NOT VALID"));
    form->ZQuery4->First();
    const QString sku = form->ZQuery4->FieldByName(QStringLiteral("sku")).AsString();
    const double before = storedQty(sku);
    form->ZQuery4->Edit();
    form->ZQuery4->FieldByName(QStringLiteral("qty")).setValue(-5000000.0);
    boxes.clear();

    QCloseEvent close;
    QApplication::sendEvent(form.get(), &close);
    TestDatabase::shared().exec(QStringLiteral("ALTER TABLE _quelmar_inventory DROP CONSTRAINT qty_sane"));
    EXPECT_FALSE(close.isAccepted());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].icon, QMessageBox::Critical);
    EXPECT_EQ(form->ZQuery4->State(), dsEdit);
    EXPECT_DOUBLE_EQ(storedQty(sku), before);

    // Enter in the filter box refreshes only once the row can be saved; the
    // list stays open meanwhile.
    form->Edit_kereses->setFocus();
    QTest::keyClick(form->Edit_kereses, Qt::Key_Return);
    EXPECT_TRUE(form->ZQuery4->Active());
    form->ZQuery4->Cancel();
}

TEST_F(WindowFlowTest, EnterInTheFilterBoxReopensTheListWithTheTypedFilter)
{
    open();
    collect(2025, 3);
    const int all = form->ZQuery4->RecordCount();
    ASSERT_GT(all, 1);
    form->PageControl1->setCurrentWidget(form->TabSheet3);
    QApplication::setActiveWindow(form.get());
    form->Edit_kereses->setFocus();
    QApplication::processEvents();
    QTest::keyClicks(form->Edit_kereses, QStringLiteral("no such item"));
    EXPECT_EQ(form->ZQuery4->RecordCount(), all) << "typing alone changes nothing";
    QTest::keyClick(form->Edit_kereses, Qt::Key_Return);
    EXPECT_EQ(form->ZQuery4->RecordCount(), 0);
    EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(form->Edit_kereses));
    form->Edit_kereses->clear();
    QTest::keyClick(form->Edit_kereses, Qt::Key_Enter);
    EXPECT_EQ(form->ZQuery4->RecordCount(), all);
}

TEST_F(WindowFlowTest, TheInventoryGridOffersNoNewRows)
{
    open();
    collect(2025, 3);
    const int rows = form->ZQuery4->RecordCount();
    form->RxDBGrid3->setFocus();
    QTest::keyClick(form->RxDBGrid3, Qt::Key_Insert);
    form->ZQuery4->Last();
    QTest::keyClick(form->RxDBGrid3, Qt::Key_Down);
    EXPECT_EQ(form->ZQuery4->State(), dsBrowse);
    EXPECT_EQ(form->ZQuery4->RecordCount(), rows);
}

} // namespace
