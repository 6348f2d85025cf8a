// The window's handlers end to end on a small ERP fixture: a collection run
// answered Yes, the edit rule, a correction saved when the window closes, the
// export named after the collected month.

#include "WindowFixture.h"

#include "app/ProgressForm.h"
#include "db/ZDataset.h"
#include "platform/RegionalSettings.h"
#include "platform/SpecialFolders.h"
#include "widgets/DBGrid.h"
#include "widgets/SpinEdit.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <functional>

namespace {

using WindowFlowTest = CollectingWindowTest;

// What the progress window showed each time its text or its bar was painted.
class ProgressPaints : public QObject {
public:
    explicit ProgressPaints(TProgress_Form& form) : form_(form)
    {
        form_.Label_Fejresz->installEventFilter(this);
        form_.ProgressBar->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            if (watched == form_.Label_Fejresz)
                texts << form_.Label_Fejresz->text();
            else
                bars << QStringLiteral("%1 of %2").arg(form_.ProgressBar->value()).arg(form_.ProgressBar->maximum());
        }
        return false;
    }

    QStringList texts, bars;

private:
    TProgress_Form& form_;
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

// The clerk cannot choose the folder: the message names it and says what to
// do there, before a tab moves or a file is written.
TEST_F(WindowFlowTest, AnExportFolderThatCannotTakeTheFilesIsNamed)
{
    open();
    collect(2025, 3);
    struct Case {
        const char* what;
        std::function<bool(const QString&)> prepare; // given the Export folder's path
        QString problem;
    };
    const Case cases[] = {
        {"no Export folder", [](const QString&) { return true; },
         QStringLiteral("nem létezik (a program nem hozza létre). Hozza létre a mappát")},
        {"a file in its place",
         [](const QString& path) {
             QFile f(path);
             return f.open(QIODevice::WriteOnly);
         },
         QStringLiteral("nem mappa, hanem fájl. Nevezze át vagy helyezze át a fájlt, és hozzon létre a helyén egy "
                        "mappát")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir program;
        const QString exportPath = program.path() + QStringLiteral("/Export");
        ASSERT_TRUE(c.prepare(exportPath));
        const QStringList before = QDir(program.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        form->FProgramDir = QDir::toNativeSeparators(program.path()) + QDir::separator();
        form->PageControl1->setCurrentWidget(form->TabSheet1);
        boxes.clear();

        form->BitBtn1->click();

        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, QStringLiteral("A fájlok mappája, %1, %2. A program egyik fájlt sem hozta létre, a "
                                                "korábbiak változatlanok.")
                                     .arg(QDir::toNativeSeparators(exportPath), c.problem));
        EXPECT_EQ(QDir(program.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
        EXPECT_EQ(form->PageControl1->currentWidget(), form->TabSheet1);
    }
}

TEST_F(WindowFlowTest, ATypedCorrectionIsSavedWhenTheWindowCloses)
{
    platform::ScopedRegionalSettings regional(QLatin1Char(','), QLatin1Char(':'));
    open();
    collect(2025, 3);
    const QString sku = typeCorrection(QStringLiteral("12,5"));

    QCloseEvent close;
    QApplication::sendEvent(form.get(), &close);
    EXPECT_TRUE(close.isAccepted());
    EXPECT_DOUBLE_EQ(storedQty(sku), 12.5);
}

// A correction that cannot be saved never traps the clerk: closing asks,
// No (the default) keeps the window and the row, Yes closes without it.
TEST_F(WindowFlowTest, ClosingWithAnUnsavableCorrectionAsks)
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

    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "Yes" : "No");
        boxes.clear();
        answerYes = yes;
        QCloseEvent close;
        QApplication::sendEvent(form.get(), &close);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].title, QStringLiteral("Kilépés jóváhagyása"));
        EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("qty_sane"))) << boxes[0].text.toStdString();
        EXPECT_TRUE(boxes[0].text.endsWith(QStringLiteral("Bezárjam az ablakot a módosítás mentése nélkül?")));
        EXPECT_EQ(boxes[0].buttons, QMessageBox::Yes | QMessageBox::No);
        EXPECT_EQ(boxes[0].defaultButton, QMessageBox::No);
        EXPECT_EQ(close.isAccepted(), yes);
        EXPECT_EQ(form->ZQuery4->State(), yes ? dsBrowse : dsEdit);
        EXPECT_DOUBLE_EQ(storedQty(sku), before);
        if (!yes) {
            // Enter in the filter box refreshes only once the row can be
            // saved; the list stays open meanwhile.
            form->Edit_kereses->setFocus();
            QTest::keyClick(form->Edit_kereses, Qt::Key_Return);
            EXPECT_TRUE(form->ZQuery4->Active());
            EXPECT_EQ(form->ZQuery4->State(), dsEdit);
        }
    }
    TestDatabase::shared().exec(QStringLiteral("ALTER TABLE _quelmar_inventory DROP CONSTRAINT qty_sane"));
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

// A correction the database refuses (another run rebuilt the working table
// meanwhile, so its row has another key) is dropped by one Esc, and nothing
// is blocked afterwards.
TEST_F(WindowFlowTest, OneEscDropsACorrectionTheDatabaseRefuses)
{
    open();
    collect(2025, 3);
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    const QString sku = typeCorrection(QStringLiteral("333"));
    const double before = storedQty(sku);
    TestDatabase::shared().exec(
        QStringLiteral("UPDATE _quelmar_inventory SET kod = kod + 1000000 WHERE sku = '%1'").arg(sku));
    boxes.clear();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    ASSERT_EQ(boxes.size(), 1u) << "the post was refused";
    ASSERT_EQ(form->ZQuery4->State(), dsEdit);

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(form->ZQuery4->State(), dsBrowse);
    EXPECT_FALSE(form->RxDBGrid3->isEditorOpen());
    EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(form->RxDBGrid3));
    // The refresh goes through and finds the row under its new key.
    QTest::keyClick(form->RxDBGrid3, Qt::Key_Return);
    QTest::keyClick(form->Edit_kereses, Qt::Key_Return);
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(form->ZQuery4->Active());
    EXPECT_DOUBLE_EQ(storedQty(sku), before);
}

// The inventory grid's qty editor takes the characters of a number in the
// clerk's notation, typed or pasted; a paste holding any other character
// leaves the editor as it was.
TEST_F(WindowFlowTest, TheQtyEditorTakesANumberInTheClerksNotationAlsoWhenPasted)
{
    platform::ScopedRegionalSettings regional(QLatin1Char(','), QLatin1Char(':'));
    open();
    collect(2025, 3);
    typeCorrection(QStringLiteral("7"));
    QLineEdit* editor = form->RxDBGrid3->cellEditor();
    ASSERT_NE(editor, nullptr);
    struct Case {
        const char* name;
        QString pasted;
        bool taken;
    };
    const Case cases[] = {
        {"sign, decimal comma and exponent", QStringLiteral("-1,5E+3"), true},
        {"a decimal point", QStringLiteral("1.5"), false},
        {"a letter", QStringLiteral("12a"), false},
        {"a digit of another script", QStringLiteral("1\u0663"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        editor->setText(QStringLiteral("7"));
        editor->selectAll();
        QGuiApplication::clipboard()->setText(c.pasted);
        QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(editor->text(), c.taken ? c.pasted : QStringLiteral("7"));
    }
    // Emptied, the editor stores NULL.
    editor->selectAll();
    QTest::keyClick(editor, Qt::Key_Delete);
    EXPECT_EQ(editor->text(), QString());
    ASSERT_TRUE(form->postPendingInventory());
    form->ZQuery4->First();
    EXPECT_TRUE(form->ZQuery4->FieldByName(QStringLiteral("qty")).IsNull());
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

// January 2023 lies before every movement of the fixture: the stock list has
// no rows, so no row's pump comes after the table step, and the window goes
// away right after it. Its text and its (empty) bar are painted all the same.
TEST_F(WindowFlowTest, EmptyStockListStillShowsTheTableStep)
{
    open();
    ProgressPaints paints(*progress);
    collect(2023, 1);
    ASSERT_EQ(boxes.size(), 1u) << boxes.back().text.toStdString();
    EXPECT_EQ(form->ZQuery4->RecordCount(), 0);
    EXPECT_FALSE(progress->isVisible());
    EXPECT_TRUE(paints.texts.contains(QStringLiteral("\"Inventory\" tábla létrehozása"))) << paints.texts.join(
        QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(paints.bars.contains(QStringLiteral("0 of 0"))) << paints.bars.join(QStringLiteral(" | ")).toStdString();
}

} // namespace
