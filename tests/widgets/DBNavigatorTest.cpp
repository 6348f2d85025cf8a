/*
 * Tests the navigator against the fixture's dataset and its table wgrid. The tests cover the
 * button order, which buttons are enabled in each dataset state, the confirmation asked before a
 * delete, refresh keeping the current key, and posting text typed into a grid cell. SetUp routes
 * the navigator's errors and confirmation questions into the fixture's lists so the tests can
 * check them, and the fixture's `answer` decides what each confirmation returns.
 */
#include "WidgetFixture.h"

#include "widgets/DBGrid.h"
#include "widgets/DBNavigator.h"

#include <QToolButton>

namespace {

class NavigatorTest : public WidgetDbTest {
protected:
    void SetUp() override
    {
        WidgetDbTest::SetUp();
        // When the base fixture skips the test, no navigator is built and nav stays null.
        if (IsSkipped())
            return;
        nav = new TDBNavigator(window.get());
        addToWindow(nav);
        nav->setDataSource(&source);
        // Errors are collected rather than shown, so tests can assert on the count and the message
        // text.
        nav->onError = [this](const Exception& e) { errors << e.message(); };
        // Records each question and returns whatever the test last put in answer, so one test can
        // refuse and then accept.
        nav->confirm = [this](const QString& q) {
            questions << q;
            return answer;
        };
    }

    // Joins the objectName of every enabled button with single spaces, in enum order. Expected
    // strings therefore compare exactly, and no enabled button gives an empty string.
    std::string enabledButtons() const
    {
        QStringList on;
        for (int b = 0; b < TDBNavigator::kButtonCount; ++b)
            if (nav->button(TDBNavigator::Button(b))->isEnabled())
                on << nav->button(TDBNavigator::Button(b))->objectName();
        return on.join(QLatin1Char(' ')).toStdString();
    }

    TDBNavigator* nav = nullptr;
};

TEST_F(NavigatorTest, ButtonsInOrder)
{
    window->show();
    const char* names[] = {"nbFirst", "nbPrior", "nbNext", "nbLast", "nbInsert",
                           "nbDelete", "nbEdit", "nbPost", "nbCancel", "nbRefresh"};
    // Counting every QToolButton child also proves the navigator has no buttons beyond the ten it
    // indexes.
    const QList<QToolButton*> inLayout = nav->findChildren<QToolButton*>();
    ASSERT_EQ(inLayout.size(), TDBNavigator::kButtonCount);
    for (int b = 0; b < TDBNavigator::kButtonCount; ++b) {
        EXPECT_EQ(nav->button(TDBNavigator::Button(b))->objectName(), QLatin1String(names[b]));
        if (b > 0) {
            // Strictly growing x positions mean the layout places the buttons left to right in
            // enum order; this needs the window shown so that geometry exists.
            EXPECT_LT(nav->button(TDBNavigator::Button(b - 1))->x(), nav->button(TDBNavigator::Button(b))->x());
        }
    }
}

struct EnableCase {
    const char* name;
    std::function<void(TDataSet&)> setUp;
    const char* enabled;
};

TEST_F(NavigatorTest, ButtonsFollowTheDataSetState)
{
    window->show();
    const QString table = QStringLiteral("SELECT * FROM wgrid ORDER BY kod");
    // Builds a step that closes the dataset, swaps its SQL and opens it again, which lands on the
    // first row.
    auto reopen = [](const QString& sql) {
        return [sql](TDataSet& d) {
            d.Close();
            d.setSQL(sql);
            d.Open();
        };
    };
    // The cases run in order and each one starts from the state the previous one left. For
    // example, "editing" moves back one row from the last row before editing, which is why Next
    // and Last are enabled there.
    const EnableCase cases[] = {
        {"closed", [](TDataSet& d) { d.Close(); }, ""},
        {"opened, on the first row", reopen(table),
         "nbNext nbLast nbInsert nbDelete nbEdit nbRefresh"},
        {"in the middle", [](TDataSet& d) { d.Next(); },
         "nbFirst nbPrior nbNext nbLast nbInsert nbDelete nbEdit nbRefresh"},
        {"on the last row", [](TDataSet& d) { d.Last(); },
         "nbFirst nbPrior nbInsert nbDelete nbEdit nbRefresh"},
        {"editing", [](TDataSet& d) { d.Prior(); d.Edit(); },
         "nbFirst nbPrior nbNext nbLast nbInsert nbDelete nbPost nbCancel nbRefresh"},
        {"cancelled", [](TDataSet& d) { d.Cancel(); },
         "nbFirst nbPrior nbNext nbLast nbInsert nbDelete nbEdit nbRefresh"},
        {"source disabled", [this](TDataSet&) { source.setEnabled(false); }, ""},
        {"source enabled again", [this](TDataSet&) { source.setEnabled(true); },
         "nbFirst nbPrior nbNext nbLast nbInsert nbDelete nbEdit nbRefresh"},
        {"read-only result", reopen(QStringLiteral("SELECT code FROM wgrid")), "nbNext nbLast nbRefresh"},
        {"empty table", reopen(QStringLiteral("SELECT * FROM wgrid WHERE false")),
         "nbInsert nbEdit nbRefresh"},
    };
    for (const EnableCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each step acts on the fixture's dataset, and the navigator is expected to update its
        // buttons without being told.
        c.setUp(*ds);
        EXPECT_EQ(enabledButtons(), c.enabled);
    }
}

TEST_F(NavigatorTest, DeleteAsksFirst)
{
    ds->Open();
    ds->setRecNo(2);
    answer = false;
    // With answer false the click still asks the question but deletes nothing, so the table keeps
    // its 4 rows.
    nav->button(TDBNavigator::nbDelete)->click();
    EXPECT_EQ(questions, QStringList{QStringLiteral("Delete record?")});
    EXPECT_EQ(tableRows(), 4);
    answer = true;
    nav->button(TDBNavigator::nbDelete)->click();
    EXPECT_EQ(tableRows(), 3);
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM wgrid WHERE kod = 2")), QStringLiteral("0"));
    // The dataset's own count drops as well, not just the table's.
    EXPECT_EQ(ds->RecordCount(), 3);
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(NavigatorTest, RefreshReopensOnTheSameKey)
{
    ds->Open();
    ds->setRecNo(3);
    // The new row with kod 0 sorts before the current row (kod 3). After refresh the same key is
    // found at RecNo 4 instead of 3, and the count rises from 4 to 5.
    conn->execute(QStringLiteral("INSERT INTO wgrid (kod, code) VALUES (0, 'Z0')"));
    nav->button(TDBNavigator::nbRefresh)->click();
    EXPECT_EQ(ds->RecordCount(), 5);
    EXPECT_EQ(ds->FieldByName(QStringLiteral("kod")).AsInteger(), 3);
    EXPECT_EQ(ds->RecNo(), 4);

    // The row gone: the first row.
    conn->execute(QStringLiteral("DELETE FROM wgrid WHERE kod = 3"));
    // The current key no longer exists, so refresh falls back to the first row.
    nav->button(TDBNavigator::nbRefresh)->click();
    EXPECT_EQ(ds->RecNo(), 1);
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(NavigatorTest, PostTakesOverTextTypedInAGridAndReportsRefusals)
{
    auto* grid = new TDBGrid(window.get());
    addToWindow(grid);
    grid->setDataSource(&source);
    grid->setColumnsFollowDataSet(true);
    grid->onError = [this](const Exception& e) { errors << e.message(); };
    ds->Open();
    showAndFocus(grid);
    // Puts the grid's current cell on the qty column of the first row.
    grid->setCurrentIndex(grid->gridModel()->index(0, grid->gridModel()->columnForField(QStringLiteral("qty"))));
    type(QStringLiteral("9"));
    ASSERT_TRUE(grid->isEditorOpen());
    // Clicking Post must first take the text over from the grid's open editor, otherwise 9 would
    // never reach the table.
    nav->button(TDBNavigator::nbPost)->click();
    EXPECT_EQ(scalar(QStringLiteral("SELECT qty FROM wgrid WHERE kod = 1")), QStringLiteral("9"));
    EXPECT_EQ(ds->State(), dsBrowse);

    // The editor is still open: typing into it edits the row again. A post
    // the table refuses is reported by the navigator; the row stays in edit.
    grid->cellEditor()->selectAll();
    // The table's check constraint refuses this value, and typing alone puts the dataset back into
    // edit.
    type(QStringLiteral("-4000"));
    EXPECT_EQ(ds->State(), dsEdit);
    nav->button(TDBNavigator::nbPost)->click();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(QStringLiteral("check constraint"))) << errors[0].toStdString();
    EXPECT_EQ(ds->State(), dsEdit);
    EXPECT_EQ(scalar(QStringLiteral("SELECT qty FROM wgrid WHERE kod = 1")), QStringLiteral("9"));
    // Cancel throws away the refused value, and the field shows the posted 9 again.
    nav->button(TDBNavigator::nbCancel)->click();
    EXPECT_EQ(ds->State(), dsBrowse);
    EXPECT_EQ(ds->FieldByName(QStringLiteral("qty")).AsString(), QStringLiteral("9"));
}

} // namespace
