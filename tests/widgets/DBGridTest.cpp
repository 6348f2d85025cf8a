/*
 * Drives a TDBGrid bound to a dataset over the test table, through keys, mouse events and direct
 * dataset calls. Each test checks the outcome in the grid's model and, where rows are stored, in
 * the table itself through scalar(). The fixture builds a grid on the window's data source,
 * records reported errors and confirmation questions, and answers confirmations with answer.
 * Table-driven tests restore the seeded table and reopen before every case, so no case sees an
 * earlier one's edits. The seeded rows are A1, B2, C3 and D4, with qty 5, 0, -2 and NULL.
 */
#include "WidgetFixture.h"

#include "widgets/DBGrid.h"
#include "widgets/DBGridHeaders.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QWheelEvent>
#include <set>
#include <variant>

namespace {

class GridTest : public WidgetDbTest {
protected:
    // Returns early when the base fixture skipped the test, so no grid is built without a server.
    void SetUp() override
    {
        WidgetDbTest::SetUp();
        if (IsSkipped())
            return;
        grid = new TDBGrid(window.get());
        addToWindow(grid);
        grid->setDataSource(&source);
        grid->setColumnsFollowDataSet(true);
        // Errors are collected instead of being shown, so tests can assert on them.
        grid->onError = [this](const Exception& e) { errors << e.message(); };
        // Every question is recorded; the reply is whatever the test has set in answer.
        grid->confirm = [this](const QString& q) {
            questions << q;
            return answer;
        };
        // Aborts on any break of Qt's model contract while the test runs.
        new QAbstractItemModelTester(grid->gridModel(),
                                     QAbstractItemModelTester::FailureReportingMode::Fatal, grid);
    }

    int col(const char* name) const { return grid->gridModel()->columnForField(QLatin1String(name)); }
    QModelIndex cell(int row, const char* name) const { return grid->gridModel()->index(row, col(name)); }
    QString shown(int row, const char* name) const { return cell(row, name).data().toString(); }
    QString indicator(int row) const
    {
        return grid->gridModel()->headerData(row, Qt::Vertical).toString();
    }
    void click(const QModelIndex& index)
    {
        // visualRect is in viewport coordinates, so the click goes to the viewport at the cell's
        // centre.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(index).center());
    }
    QPoint titlePoint(int column, int dx) const
    {
        QHeaderView* h = grid->horizontalHeader();
        // The x position is in the header viewport's coordinates: the section's start plus dx. The
        // y position is the header's vertical middle.
        return QPoint(h->sectionViewportPosition(column) + dx, h->height() / 2);
    }
    int titleCenter(int column) const { return grid->horizontalHeader()->sectionSize(column) / 2; }
    // A cell's inside corner in the grabbed image of the grid (clear of text and lines).
    QColor cellBackground(const QImage& image, const QModelIndex& index) const
    {
        // Maps from viewport to grid coordinates because the image is of the whole grid, headers
        // included. The +1,+1 offset stays off the grid line.
        const QPoint p = grid->viewport()->mapTo(grid, grid->visualRect(index).topLeft() + QPoint(1, 1));
        return image.pixelColor(p);
    }

    // Each case of a table starts here: the table as seeded, the list opened
    // anew, the grid focused on qty of the first row.
    void startOnFirstQty()
    {
        // The table is reset after the close, and the reopen then reads the seeded rows. Errors
        // are cleared so a case counts only its own.
        ds->Close();
        resetTable();
        errors.clear();
        ds->Open();
        showAndFocus(grid);
        grid->setCurrentIndex(cell(0, "qty"));
    }

    TDBGrid* grid = nullptr;
};

TEST_F(GridTest, ColumnsFollowTheDataSetWithDefaultWidthsAndCloseToOneEmptyColumn)
{
    // A field added as not visible gets no column, which leaves three columns.
    ds->addField({QStringLiteral("kod"), TFieldType::Integer, 0, false, /*visible*/ false});
    ds->addField({QStringLiteral("code"), TFieldType::String, 12});
    ds->addField({QStringLiteral("qty"), TFieldType::Float});
    ds->addField({QStringLiteral("note"), TFieldType::String, 1});
    QFont titleFont = grid->font();
    // A large title font makes title widths matter in the width rule below.
    titleFont.setPixelSize(30);
    grid->setTitleFont(titleFont);
    ds->Open();

    QHeaderView* h = grid->horizontalHeader();
    // The width of '0' in the data font is the unit for field display widths.
    const int zero = QFontMetrics(grid->font()).horizontalAdvance(QLatin1Char('0'));
    const QFontMetrics titles(titleFont);
    ASSERT_EQ(grid->gridModel()->columnCount(), 3) << "the hidden kod is no column";
    struct Expected {
        const char* title;
        int width;
    };
    // Each width is the larger of zero times the display width plus 4 and the title width plus 4;
    // a Float counts as 10 characters. For example, with '0' at 7 px, code is 7 × 12 + 4 = 88 px
    // unless its title is wider.
    const Expected expected[] = {
        {"code", std::max(zero * 12 + 4, titles.horizontalAdvance(QStringLiteral("code")) + 4)},
        {"qty", std::max(zero * 10 + 4, titles.horizontalAdvance(QStringLiteral("qty")) + 4)},
        // One character wide: the title is wider and wins.
        {"note", titles.horizontalAdvance(QStringLiteral("note")) + 4},
    };
    for (int c = 0; c < 3; ++c) {
        SCOPED_TRACE(expected[c].title);
        EXPECT_EQ(grid->gridModel()->headerData(c, Qt::Horizontal).toString(),
                  QLatin1String(expected[c].title));
        EXPECT_EQ(h->sectionSize(c), expected[c].width);
    }
    // All four seeded rows appear; row 2 holds -2 and row 3 holds NULL.
    EXPECT_EQ(grid->gridModel()->rowCount(), 4);
    EXPECT_EQ(shown(2, "qty"), QStringLiteral("-2"));
    EXPECT_EQ(shown(3, "qty"), QString()) << "NULL shows empty";
    // Numbers align right and strings left.
    EXPECT_EQ(cell(0, "qty").data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignHorizontal_Mask,
              Qt::AlignRight);
    EXPECT_EQ(cell(0, "code").data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignHorizontal_Mask,
              Qt::AlignLeft);

    // A width the user set lasts while the list is open, not beyond.
    h->resizeSection(0, 33);
    // Moving to another row keeps the width the user set.
    ds->Next();
    EXPECT_EQ(h->sectionSize(0), 33);
    ds->Close();
    // With the dataset closed, one empty column with an empty title remains and there are no rows.
    EXPECT_EQ(grid->gridModel()->columnCount(), 1);
    EXPECT_EQ(grid->gridModel()->rowCount(), 0);
    EXPECT_EQ(grid->gridModel()->headerData(0, Qt::Horizontal).toString(), QString());
    ds->Open();
    // Reopening rebuilds the columns with their default widths.
    EXPECT_EQ(h->sectionSize(0), expected[0].width);
}

TEST_F(GridTest, StoredColumnsKeepTheirWidthsAndShowAMissingFieldEmpty)
{
    grid->setColumnsFollowDataSet(false);
    // A width of 0 means the default width. A field the dataset lacks ("gone") still gets a column
    // titled with its name.
    grid->setColumns({{QStringLiteral("qty"), 50}, {QStringLiteral("gone"), 0}, {QStringLiteral("code"), 0}});
    ds->Open();
    QHeaderView* h = grid->horizontalHeader();
    ASSERT_EQ(grid->gridModel()->columnCount(), 3);
    EXPECT_EQ(h->sectionSize(0), 50);
    EXPECT_EQ(h->sectionSize(1), TDBGrid::kDefaultWidth);
    EXPECT_EQ(grid->gridModel()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("gone"));
    // Cells of the missing field are empty; row 1 of the code column shows B2.
    EXPECT_EQ(grid->gridModel()->index(0, 1).data().toString(), QString());
    EXPECT_EQ(grid->gridModel()->index(1, 2).data().toString(), QStringLiteral("B2"));
}

TEST_F(GridTest, CurrentRowFollowsTheDataSetAndMovesIt)
{
    ds->Open();
    showAndFocus(grid);

    ds->setRecNo(3);
    // RecNo counts from 1 and grid rows from 0, so record 3 is row 2.
    EXPECT_EQ(grid->currentIndex().row(), 2);
    // The browse indicator is shown only on the current row.
    EXPECT_EQ(indicator(2), DBGridModel::browseIndicator());
    EXPECT_EQ(indicator(0), QString());

    click(cell(1, "note"));
    // A click on grid row 1 moves the record to 2.
    EXPECT_EQ(ds->RecNo(), 2);
    EXPECT_EQ(grid->currentIndex().column(), col("note"));
    key(Qt::Key_Down);
    EXPECT_EQ(ds->RecNo(), 3);
    key(Qt::Key_Up);
    key(Qt::Key_Up);
    EXPECT_EQ(ds->RecNo(), 1);

    // A wheel notch towards the user moves one row down, like the arrow key.
    const QPointF at(10, 10);
    // A delta of -120 is one notch toward the user, and it moves the record from 1 to 2.
    QWheelEvent wheel(at, grid->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(grid->viewport(), &wheel);
    EXPECT_EQ(ds->RecNo(), 2);
    EXPECT_EQ(grid->currentIndex().row(), 1);
    EXPECT_TRUE(errors.isEmpty());
}

// One edit of qty in the first row (kod 1, qty 5), and what follows from it.
struct FocusAway {};
using Step = std::variant<QString, Qt::Key, FocusAway>;
// Every case starts from startOnFirstQty; a step is text typed, a key pressed, or focus moved to
// another widget.
struct EditCase {
    const char* name;
    std::vector<Step> steps;
    bool error;                     // an error was reported
    bool editorOpen;                // afterwards
    TDataSetState state;            // afterwards
    int recNo;                      // afterwards
    std::optional<QString> stored;  // qty of kod 1 in the table
    QString buffered;               // qty as the grid shows it
};

TEST_F(GridTest, EditCycle)
{
    const QString five = QStringLiteral("5");
    // Down posts and moves. Text that is not a number is refused, keeping the editor and the row.
    // Esc cancels. Enter and losing focus only buffer the text. A post that is refused, as for
    // -5000, keeps both the row in edit and the text.
    const EditCase cases[] = {
        {"typed number posts on the row change", {QStringLiteral("42"), Qt::Key_Down},
         false, false, dsBrowse, 2, QStringLiteral("42"), QStringLiteral("42")},
        {"F2 and an emptied text stores NULL", {Qt::Key_F2, Qt::Key_Backspace, Qt::Key_Down},
         false, false, dsBrowse, 2, std::nullopt, QString()},
        {"no number: refused, editor and row stay", {QStringLiteral("x1"), Qt::Key_Down},
         true, true, dsEdit, 1, five, five},
        {"one Esc closes the editor and cancels the row", {QStringLiteral("7"), Qt::Key_Escape},
         false, false, dsBrowse, 1, five, five},
        {"a second Esc finds nothing left to drop", {QStringLiteral("7"), Qt::Key_Escape, Qt::Key_Escape},
         false, false, dsBrowse, 1, five, five},
        {"Enter takes the text over without posting", {QStringLiteral("8"), Qt::Key_Enter},
         false, false, dsEdit, 1, five, QStringLiteral("8")},
        {"focus leaving takes the text over", {QStringLiteral("6"), FocusAway{}},
         false, false, dsEdit, 1, five, QStringLiteral("6")},
        {"refused post keeps the row in edit", {QStringLiteral("-5000"), Qt::Key_Down},
         true, true, dsEdit, 1, five, QStringLiteral("-5000")},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        startOnFirstQty();
        for (const Step& s : c.steps) {
            // Dispatches on the step's type; FocusAway moves focus to the other widget.
            if (auto* text = std::get_if<QString>(&s))
                type(*text);
            else if (auto* k = std::get_if<Qt::Key>(&s))
                key(*k);
            else
                other->setFocus();
        }
        EXPECT_EQ(!errors.isEmpty(), c.error) << errors.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(grid->isEditorOpen(), c.editorOpen);
        EXPECT_EQ(ds->State(), c.state);
        EXPECT_EQ(ds->RecNo(), c.recNo);
        // The grid's current row follows the record number.
        EXPECT_EQ(grid->currentIndex().row(), c.recNo - 1);
        // nullopt stands for a stored NULL, as in the F2 and Backspace case.
        EXPECT_EQ(scalar(QStringLiteral("SELECT qty FROM wgrid WHERE kod = 1")), c.stored);
        EXPECT_EQ(shown(0, "qty"), c.buffered);
        // The edit indicator is checked only for cases that leave the row in edit.
        if (c.state == dsEdit) {
            EXPECT_EQ(indicator(0), DBGridModel::editIndicator());
        }
    }
}

// A value typed into qty of the first row (kod 1, qty 5) and not posted: one
// Esc drops it wherever the grid's focus is, and nothing of it comes back.
TEST_F(GridTest, OneEscDropsAPendingValueWhereverTheGridsFocusIs)
{
    struct Case {
        const char* name;
        QString typed;
        std::function<void()> arrange; // after typing, before the Esc
    };
    const Case cases[] = {
        {"in the open editor", QStringLiteral("7"), [] {}},
        {"taken over by Enter, editor closed", QStringLiteral("7"), [] { key(Qt::Key_Enter); }},
        {"another cell of the row current", QStringLiteral("7"), [this] { click(cell(0, "code")); }},
        {"editor open, the grid itself focused", QStringLiteral("7"), [this] { grid->setFocus(); }},
        {"after a refused post, editor kept", QStringLiteral("-5000"), [] { key(Qt::Key_Down); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startOnFirstQty();
        type(c.typed);
        c.arrange();
        // Precondition for every arrangement: the row is in edit and the focus is in the grid or
        // its editor, so the Esc reaches the grid.
        ASSERT_EQ(ds->State(), dsEdit);
        ASSERT_TRUE(grid->hasFocus() || grid->isAncestorOf(QApplication::focusWidget()));

        // A single Esc must end the edit, whatever the arrangement was.
        key(Qt::Key_Escape);
        EXPECT_EQ(ds->State(), dsBrowse);
        EXPECT_FALSE(grid->isEditorOpen());
        EXPECT_EQ(shown(0, "qty"), QStringLiteral("5"));
        EXPECT_TRUE(grid->hasFocus()) << "the keyboard stays in the grid";
        // Leaving the row stores nothing of the dropped value.
        grid->setCurrentIndex(cell(0, "qty"));
        key(Qt::Key_Down);
        EXPECT_EQ(ds->RecNo(), 2);
        EXPECT_EQ(scalar(QStringLiteral("SELECT qty FROM wgrid WHERE kod = 1")), QStringLiteral("5"));
    }
}

// A row with a value taken over from one cell and another cell being edited
// (row 1: code A1, qty 5): the first Esc gives back only the cell being
// edited, the second cancels the row, as the usual data grids have it.
TEST_F(GridTest, FirstEscRestoresTheEditedCellSecondCancelsTheRow)
{
    struct Case {
        const char* name;
        const char* firstCell; // typed and taken over by Enter
        QString firstText;
        const char* editedCell; // then edited
        std::function<void()> edit;
    };
    const Case cases[] = {
        {"a text typed into the other cell", "qty", QStringLiteral("7"), "code", [] { type(QStringLiteral("Z9")); }},
        {"the other cell's editor opened by F2, nothing typed", "qty", QStringLiteral("7"), "code",
         [] { key(Qt::Key_F2); }},
        {"editor open while the grid itself has the keyboard", "qty", QStringLiteral("7"), "code",
         [this] {
             type(QStringLiteral("Z9"));
             grid->setFocus();
         }},
        {"a text the field refused, editor kept", "code", QStringLiteral("Z9"), "qty",
         [this] {
             type(QStringLiteral("abc"));
             key(Qt::Key_Down);
             ASSERT_EQ(errors.size(), 1) << "refused";
             ASSERT_EQ(ds->RecNo(), 1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startOnFirstQty();
        // Values are remembered before editing so both Esc steps can be checked against them.
        const QString firstBefore = shown(0, c.firstCell);
        const QString editedBefore = shown(0, c.editedCell);
        grid->setCurrentIndex(cell(0, c.firstCell));
        type(c.firstText);
        // Enter takes the first cell's text into the row without posting it, so the row stays in
        // edit.
        key(Qt::Key_Enter);
        grid->setCurrentIndex(cell(0, c.editedCell));
        c.edit();
        ASSERT_TRUE(grid->isEditorOpen());

        // First Esc: the editor closes and only the edited cell gets its old value back; the first
        // cell keeps the text taken over.
        key(Qt::Key_Escape);
        EXPECT_FALSE(grid->isEditorOpen());
        EXPECT_EQ(ds->State(), dsEdit) << "the row keeps what was taken over";
        EXPECT_EQ(shown(0, c.firstCell), c.firstText);
        EXPECT_EQ(shown(0, c.editedCell), editedBefore);
        EXPECT_TRUE(grid->hasFocus());

        // Second Esc cancels the whole row, and the first cell shows its old value again.
        key(Qt::Key_Escape);
        EXPECT_EQ(ds->State(), dsBrowse);
        EXPECT_EQ(shown(0, c.firstCell), firstBefore);
        key(Qt::Key_Down);
        EXPECT_EQ(ds->RecNo(), 2);
        // After the move, the stored row is unchanged at "A1 5".
        EXPECT_EQ(scalar(QStringLiteral("SELECT code || ' ' || qty FROM wgrid WHERE kod = 1")),
                  QStringLiteral("A1 5"));
    }
}

// A new row: one Esc in its open editor takes the row away.
TEST_F(GridTest, OneEscDropsANewRowWithItsEditor)
{
    ds->Open();
    showAndFocus(grid);
    // Insert on record 2 puts the new row at grid row 1, ahead of B2.
    ds->setRecNo(2);
    key(Qt::Key_Insert);
    grid->setCurrentIndex(cell(1, "code"));
    type(QStringLiteral("Z9"));
    ASSERT_TRUE(grid->isEditorOpen());
    key(Qt::Key_Escape);
    EXPECT_EQ(ds->State(), dsBrowse);
    EXPECT_FALSE(grid->isEditorOpen());
    EXPECT_EQ(grid->gridModel()->rowCount(), 4);
    // Esc removed the new row from both the grid and the table, leaving 4 rows.
    EXPECT_EQ(tableRows(), 4);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('|')).toStdString();
}

TEST_F(GridTest, ConversionErrorIsTheFieldsAndKeepsTheTypedText)
{
    ds->Open();
    showAndFocus(grid);
    grid->setCurrentIndex(cell(1, "qty"));
    ASSERT_EQ(ds->RecNo(), 2);
    type(QStringLiteral("abc"));
    // Clicking another row tries to post the text "abc", which the field refuses.
    click(cell(3, "qty"));
    ASSERT_EQ(errors.size(), 1);
    // The message is the field's conversion error, passed on through onError.
    EXPECT_EQ(errors[0], QStringLiteral("'abc' is not a valid floating point value"));
    EXPECT_EQ(ds->RecNo(), 2) << "the click on another row was refused";
    ASSERT_TRUE(grid->isEditorOpen());
    EXPECT_EQ(grid->cellEditor()->text(), QStringLiteral("abc"));
    // The editor keeps the refused text and the keyboard, ready for a correction.
    EXPECT_TRUE(grid->cellEditor()->hasFocus());
    // Corrected, the same click now posts and moves.
    grid->cellEditor()->selectAll();
    type(QStringLiteral("12"));
    click(cell(3, "qty"));
    // The click on grid row 3 now posts and lands on record 4; the value is stored for kod 2.
    EXPECT_EQ(ds->RecNo(), 4);
    EXPECT_EQ(scalar(QStringLiteral("SELECT qty FROM wgrid WHERE kod = 2")), QStringLiteral("12"));
}

// Code that moves or posts the dataset (the export's walk, a refresh, a
// navigator button) gets the text still in the grid's editor first, without
// knowing the grid exists.
TEST_F(GridTest, CodeDrivenStepsTakeTheEditorTextOverFirst)
{
    struct Case {
        const char* name;
        QString typed;
        std::function<void(TDataSet&)> step;
        bool refused;
        QString stored; // qty of row 1 in the table afterwards
    };
    const Case cases[] = {
        {"a move posts the typed value", QStringLiteral("42"), [](TDataSet& d) { d.Next(); }, false,
         QStringLiteral("42")},
        {"a browse-mode check posts it", QStringLiteral("43"), [](TDataSet& d) { d.CheckBrowseMode(); }, false,
         QStringLiteral("43")},
        {"a post takes it over", QStringLiteral("44"), [](TDataSet& d) { d.Post(); }, false, QStringLiteral("44")},
        {"a reopen keeps it", QStringLiteral("45"), [](TDataSet& d) { d.ReopenKeepingRow(); }, false,
         QStringLiteral("45")},
        {"text that is no number stops the move", QStringLiteral("4x"), [](TDataSet& d) { d.Next(); }, true,
         QStringLiteral("5")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ds->Close();
        resetTable();
        ds->Open();
        showAndFocus(grid);
        grid->setCurrentIndex(cell(0, "qty"));
        type(c.typed);
        ASSERT_TRUE(grid->isEditorOpen());
        bool raised = false;
        try {
            // The step is called on the dataset directly, never through the grid.
            c.step(*ds);
        } catch (const EConvertError&) {
            raised = true;
        }
        // Only text that fails conversion raises, and as EConvertError; each of the other steps
        // stores the typed value, and a reopen included.
        EXPECT_EQ(raised, c.refused);
        EXPECT_EQ(scalar(QStringLiteral("SELECT qty FROM wgrid WHERE kod = 1")), c.stored);
        if (c.refused) {
            EXPECT_EQ(ds->RecNo(), 1) << "the move did not happen";
            EXPECT_EQ(grid->cellEditor()->text(), c.typed) << "the typed text stays to be corrected";
        }
    }
}

TEST_F(GridTest, EditorCharFilterRefusesOtherCharacters)
{
    // The filter is keyed "QTY" yet applies to the qty column, as the refused "a" shows.
    grid->setEditorCharFilter(QStringLiteral("QTY"), [](QChar c) { return c.isDigit() || c == u'-'; });
    ds->Open();
    showAndFocus(grid);
    grid->setCurrentIndex(cell(0, "qty"));
    type(QStringLiteral("a"));
    // A refused first character opens no editor and leaves the row in browse.
    EXPECT_FALSE(grid->isEditorOpen()) << "a refused first character opens nothing";
    EXPECT_EQ(ds->State(), dsBrowse);
    type(QStringLiteral("1x-2"));
    ASSERT_TRUE(grid->isEditorOpen());
    // Of "1x-2", only the x is dropped.
    EXPECT_EQ(grid->cellEditor()->text(), QStringLiteral("1-2"));
}

// Each case makes column 1 (code) read-only in another way, on a grid of its own.
struct ReadOnlyCase {
    const char* name;
    std::function<void(TDBGrid&, TDataSet&)> makeReadOnly;
};

TEST_F(GridTest, ReadOnlyColumnsFieldsAndDataSetsRefuseEditing)
{
    const ReadOnlyCase cases[] = {
        {"column by field name", [](TDBGrid& g, TDataSet&) { g.setColumnReadOnly(QStringLiteral("code"), true); }},
        {"column by index", [](TDBGrid& g, TDataSet&) { g.setColumnReadOnly(1, true); }},
        {"read-only field", [](TDBGrid&, TDataSet& d) { d.FieldByName(QStringLiteral("code")).setReadOnly(true); }},
        {"read-only grid", [](TDBGrid& g, TDataSet&) { g.setReadOnly(true); }},
        {"dataset without key", [](TDBGrid&, TDataSet& d) {
             d.Close();
             d.setSQL(QStringLiteral("SELECT code, qty FROM wgrid ORDER BY code"));
             d.Open();
         }},
    };
    for (const ReadOnlyCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto* g = new TDBGrid(window.get());
        g->onError = [this](const Exception& e) { errors << e.message(); };
        g->setDataSource(&source);
        // Columns kod, code, qty, so index 1 is code.
        g->setColumns({{QStringLiteral("kod"), 0}, {QStringLiteral("code"), 0}, {QStringLiteral("qty"), 0}});
        // Every case starts from the full query; the keyless case replaces it only inside its own
        // setup.
        ds->setSQL(QStringLiteral("SELECT * FROM wgrid ORDER BY kod"));
        ds->Open();
        c.makeReadOnly(*g, *ds);
        addToWindow(g);
        showAndFocus(g);
        g->setCurrentIndex(g->gridModel()->index(0, 1));
        // Neither typing nor F2 may open an editor on the read-only column.
        type(QStringLiteral("Z"));
        key(Qt::Key_F2);
        EXPECT_FALSE(g->isEditorOpen());
        EXPECT_EQ(ds->State(), dsBrowse);
        EXPECT_EQ(g->gridModel()->index(0, 1).data().toString(), QStringLiteral("A1"));
        // The dataset is closed before its grid is deleted, so the next case opens it afresh.
        ds->Close();
        delete g;
    }
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(GridTest, ReadOnlyByNameSurvivesTheRebuildAtOpen)
{
    ds->Open();
    // The read-only mark is set by field name on the current columns.
    grid->setColumnReadOnly(QStringLiteral("code"), true);
    ds->Close();
    ds->Open();
    // Closing and reopening rebuilds the followed columns, yet the mark by name survives.
    EXPECT_TRUE(grid->columnReadOnly(col("code")));
    EXPECT_FALSE(grid->columnReadOnly(col("qty")));
}

TEST_F(GridTest, InsertDeleteAndDroppedNewRows)
{
    ds->Open();
    showAndFocus(grid);

    // Insert before the second row, then click the row shown third: the
    // untouched new row goes away and the click lands on C3, not on D4.
    ds->setRecNo(2);
    key(Qt::Key_Insert);
    EXPECT_EQ(ds->State(), dsInsert);
    EXPECT_EQ(grid->gridModel()->rowCount(), 5);
    EXPECT_EQ(indicator(1), DBGridModel::insertIndicator());
    click(cell(3, "code"));
    EXPECT_EQ(grid->gridModel()->rowCount(), 4);
    EXPECT_EQ(ds->FieldByName(QStringLiteral("code")).AsString(), QStringLiteral("C3"));
    EXPECT_EQ(grid->currentIndex().row(), ds->currentRow());

    // Down on the last row appends; a second Down waits on the new row.
    ds->Last();
    // On the last row, Down appends a new row; the second Down stays on that untouched row instead
    // of appending again.
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    EXPECT_EQ(ds->State(), dsInsert);
    EXPECT_EQ(grid->gridModel()->rowCount(), 5);
    type(QStringLiteral("E5"));
    // Leaving the row posts E5.
    key(Qt::Key_Up);
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM wgrid WHERE code = 'E5'")), QStringLiteral("1"));

    // A new row nobody typed into is dropped when the focus leaves the grid.
    key(Qt::Key_Insert);
    // The untouched new row is dropped, and the five rows A1 to D4 and E5 remain.
    other->setFocus();
    EXPECT_EQ(ds->State(), dsBrowse);
    EXPECT_EQ(grid->gridModel()->rowCount(), 5);

    // Ctrl+Delete asks first.
    grid->setFocus();
    ds->setRecNo(2);
    answer = false;
    // With answer false nothing is deleted; only the question is recorded.
    key(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(questions, QStringList{QStringLiteral("Delete record?")});
    EXPECT_EQ(tableRows(), 5);
    answer = true;
    key(Qt::Key_Delete, Qt::ControlModifier);
    // With answer true, record 2 (B2) is deleted, leaving 4 rows.
    EXPECT_EQ(tableRows(), 4);
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM wgrid WHERE code = 'B2'")), QStringLiteral("0"));
    EXPECT_EQ(grid->gridModel()->rowCount(), 4);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('|')).toStdString();
}

TEST_F(GridTest, TitleClicksOnlyWhileOpenAndOnlyAsButtonClicks)
{
    QList<QPair<int, QString>> clicks;
    QObject::connect(grid, &TDBGrid::titleBtnClick, grid, [&](int column, TField* field) {
        clicks.append({column, field ? field->FieldName() : QString()});
    });
    ds->Open();
    showAndFocus(grid);
    QWidget* titles = grid->horizontalHeader()->viewport();
    const int q = col("qty");

    // Title buttons are off by default, so a click on a title emits nothing.
    QTest::mouseClick(titles, Qt::LeftButton, {}, titlePoint(q, titleCenter(q)));
    EXPECT_TRUE(clicks.isEmpty()) << "title buttons are off";

    grid->setTitleButtons(true);
    QTest::mouseClick(titles, Qt::LeftButton, {}, titlePoint(q, titleCenter(q)));
    // The signal carries the grid column and the field under it.
    EXPECT_EQ(clicks, (QList<QPair<int, QString>>{{q, QStringLiteral("qty")}}));

    clicks.clear();
    // On the border (a resize), with the right button, released over another
    // title, the second press of a double click: no title click.
    QTest::mouseClick(titles, Qt::LeftButton, {}, titlePoint(q, grid->horizontalHeader()->sectionSize(q) - 1));
    QTest::mouseClick(titles, Qt::RightButton, {}, titlePoint(q, titleCenter(q)));
    QTest::mousePress(titles, Qt::LeftButton, {}, titlePoint(q, titleCenter(q)));
    // A press on one title released over the next one is no click.
    QTest::mouseRelease(titles, Qt::LeftButton, {}, titlePoint(q + 1, titleCenter(q + 1)));
    EXPECT_TRUE(clicks.isEmpty());
    // A double click as Qt delivers it: the second press comes as the double click.
    QTest::mouseClick(titles, Qt::LeftButton, {}, titlePoint(q, titleCenter(q)));
    QTest::mouseDClick(titles, Qt::LeftButton, {}, titlePoint(q, titleCenter(q)));
    QTest::mouseRelease(titles, Qt::LeftButton, {}, titlePoint(q, titleCenter(q)));
    // Of a double click, only the first click counts.
    EXPECT_EQ(clicks.size(), 1) << "only the first click of the double click";

    clicks.clear();
    ds->Close();
    // With the dataset closed, a title click emits nothing.
    QTest::mouseClick(titles, Qt::LeftButton, {}, titlePoint(0, 10));
    EXPECT_TRUE(clicks.isEmpty());
}

TEST_F(GridTest, SortMarkerIsAskedPerTitleAndDrawnAtItsRightEnd)
{
    grid->setTitleButtons(true);
    QStringList asked;
    // Called for every title while the header paints; the marker starts as smNone and isDown as
    // false, and the hook may change the marker.
    grid->getBtnParams = [&](TField* field, QFont&, QColor&, TSortMarker& marker, bool isDown) {
        EXPECT_EQ(marker, smNone);
        EXPECT_FALSE(isDown);
        asked << field->FieldName();
        if (field->FieldName() == QLatin1String("qty"))
            marker = smDown;
        if (field->FieldName() == QLatin1String("note"))
            marker = smUp;
    };
    ds->Open();
    showAndFocus(grid);
    QHeaderView* h = grid->horizontalHeader();
    asked.clear();
    // Grabbing forces a paint, which calls the hook; kod shows here because the seeded table's
    // fields all make columns.
    const QImage image = h->grab().toImage();
    for (const char* name : {"kod", "code", "qty", "note"})
        EXPECT_TRUE(asked.contains(QLatin1String(name))) << name;

    const QColor grey(128, 128, 128);
    const QColor white(Qt::white);
    // Counts the pixels of one exact colour inside r, edges included.
    auto count = [&](const QRect& r, const QColor& colour) {
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                n += image.pixelColor(x, y) == colour;
        return n;
    };
    auto marker = [&](const char* name) {
        const int c = col(name);
        // The title's rectangle in header coordinates; markerRect gives the marker area at its
        // right end.
        const QRect title(h->viewport()->mapTo(h, QPoint(h->sectionViewportPosition(c), 0)),
                          QSize(h->sectionSize(c), h->height()));
        return DBGridTitleHeader::markerRect(title);
    };
    auto topEdge = [](QRect r) { return r.adjusted(0, 0, 0, -(r.height() - 1)); };
    auto bottomEdge = [](QRect r) { return r.adjusted(0, r.height() - 1, 0, 0); };
    EXPECT_EQ(count(marker("code"), grey), 0) << "no marker on an unsorted title";
    // A down marker is drawn grey along its top row with white inside; an up marker is white along
    // its bottom row with grey.
    EXPECT_GE(count(topEdge(marker("qty")), grey), 8) << "down: the flat side on top";
    EXPECT_GE(count(marker("qty"), white), 4);
    EXPECT_GE(count(bottomEdge(marker("note")), white), 8) << "up: the flat side below";
    EXPECT_GE(count(marker("note"), grey), 4);
}

TEST_F(GridTest, DrawHookSeesTheRowBeingDrawnAndRestyles)
{
    QFont bold = grid->font();
    bold.setBold(true);
    grid->setFont(bold);
    // With the grid font bold, this makes the style handed to the hook start non-bold.
    grid->setClearDataFontStyle(true);
    struct Call {
        int row;
        QString field;
        QString code; // read from another field than the one drawn
        CellState state;
        bool startedBold;
    };
    std::vector<Call> calls;
    grid->drawDataCell = [&](TDBGrid&, QPainter&, const QRect&, TField* field, CellState state,
                             CellStyle& style) {
        TDataSet* d = field->DataSet();
        // The code is read at the drawn row through DisplayTextAt, without moving the cursor.
        calls.push_back({state.row, field->FieldName(),
                         d->FieldByName(QStringLiteral("code")).DisplayTextAt(state.row), state, style.bold});
        const QVariant qty = d->FieldByName(QStringLiteral("qty")).ValueAt(state.row);
        // Rows with qty 0 get a red background; NULL is excluded, since it would read as 0.
        if (!qty.isNull() && qty.toDouble() == 0)
            style.background = QColor(Qt::red);
    };
    ds->Open();
    showAndFocus(grid);
    // Record 2 (B2) has qty 0, so the current cell sits in the row the hook paints red.
    ds->setRecNo(2); // the row with qty 0 is current
    grid->setCurrentIndex(cell(1, "code"));
    calls.clear();
    const QImage image = grid->grab().toImage();

    const QStringList codes{QStringLiteral("A1"), QStringLiteral("B2"), QStringLiteral("C3"), QStringLiteral("D4")};
    ASSERT_FALSE(calls.empty());
    std::set<std::pair<int, QString>> seen;
    for (const Call& c : calls) {
        ASSERT_GE(c.row, 0);
        ASSERT_LT(c.row, 4);
        EXPECT_EQ(c.code, codes[c.row]) << "row " << c.row;
        EXPECT_FALSE(c.startedBold);
        // Only the current cell, row 1 in code, is drawn as selected and focused.
        const bool current = c.row == 1 && c.field == QLatin1String("code");
        EXPECT_EQ(c.state.selected, current);
        EXPECT_EQ(c.state.focused, current);
        seen.insert({c.row, c.field});
    }
    // 4 rows × 4 columns: every cell was drawn at least once.
    EXPECT_EQ(seen.size(), 4u * 4u) << "every cell once or more";
    // Drawing other rows left the cursor on record 2.
    EXPECT_EQ(ds->FieldByName(QStringLiteral("code")).AsString(), QStringLiteral("B2"))
        << "field reads stay on the cursor";

    EXPECT_EQ(cellBackground(image, cell(1, "qty")), QColor(Qt::red));
    // In the current cell the highlight wins over the hook's red; the qty cell of the same row
    // stays red.
    EXPECT_EQ(cellBackground(image, cell(1, "code")), grid->palette().color(QPalette::Active, QPalette::Highlight));
    EXPECT_NE(cellBackground(image, cell(0, "qty")), QColor(Qt::red));
}

TEST_F(GridTest, LargeListReadsOnlyTheRowsItShows)
{
    conn->execute(QStringLiteral(
        "DROP TABLE IF EXISTS wbig;"
        "CREATE TABLE wbig AS SELECT g AS kod, 'item ' || g AS name, g * 0.5 AS qty"
        " FROM generate_series(1, 100000) AS g"));
    ds->setSQL(QStringLiteral("SELECT * FROM wbig ORDER BY kod"));
    std::set<int> rowsDrawn;
    grid->drawDataCell = [&](TDBGrid&, QPainter&, const QRect&, TField*, CellState state, CellStyle&) {
        rowsDrawn.insert(state.row);
    };
    ds->Open();
    showAndFocus(grid);
    ASSERT_EQ(grid->gridModel()->rowCount(), 100000);
    ds->Last();
    // Last puts the current row at the final index, 99999.
    EXPECT_EQ(grid->currentIndex().row(), 99999);
    QCoreApplication::processEvents(); // the grid scrolls to a followed row once back in the event loop
    rowsDrawn.clear();
    grid->grab();
    EXPECT_TRUE(rowsDrawn.count(99999));
    // Fewer than 100 rows are drawn, all near the end, even though the model reports 100000 rows.
    EXPECT_LT(rowsDrawn.size(), 100u);
    EXPECT_GT(*rowsDrawn.begin(), 99000);
}

} // namespace
