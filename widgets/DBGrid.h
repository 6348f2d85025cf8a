#pragma once
// TDBGrid: the data grid. Shows the rows of a data source's dataset through a
// DBGridModel, keeps its current row and the dataset's cursor together, and
// runs the cell editing cycle against the dataset's edit buffer.
//
// Row moves. Whenever the current index is about to change to another row
// (click, arrow and page keys, wheel), the grid first takes over an open
// editor's text and then moves the dataset with setRecNo, which posts a
// changed row. When either step fails, the error goes to onError and the move
// is refused: the grid stays on the row, still in edit. Moves made by code on
// the dataset are followed without posting anything here.
//
// Editing (DBGridEditCycle, the cycle's one owner). Typing a character or F2
// on an editable cell puts the row into edit state and opens a line editor.
// Its text is written to the field (setAsString) when the editor is left:
// Enter, Tab, another cell, the focus leaving the grid. A text the field
// refuses keeps the editor open. Esc, wherever the grid's focus is, first
// closes an open editor without taking its text, then cancels the row (a row
// whose post was refused goes at the first). Insert starts a new row, Down on
// the last row appends one, Ctrl+Delete deletes the current row after a
// confirmation.
//
// Titles. Each title is painted by the grid: before painting, getBtnParams may
// change its font and background and ask for a sort marker. With title buttons
// on, a click on a title emits titleBtnClick while the dataset is open.
//
// Data cells are painted in the default look, then drawDataCell (when set) is
// called with the dataset row being painted (CellState::row); a style it
// changes makes the grid paint the cell again in that style.

#include "db/DataSource.h"
#include "widgets/DBGridEditCycle.h"
#include "widgets/DBGridModel.h"
#include "widgets/SortMarker.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QTableView>
#include <functional>
#include <optional>

class DBGridSelectionModel;
class Exception;
class QLineEdit;

// How a data cell is drawn: gdSelected is the current cell, gdFocused the
// current cell while the grid has the keyboard focus.
struct CellState {
    bool selected = false;
    bool focused = false;
    int row = -1; // the dataset row being drawn (0-based)
};

struct CellStyle {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    std::optional<QColor> background; // none: the grid's normal colour

    void clearFontStyle() { bold = italic = underline = strikeOut = false; }
    bool operator==(const CellStyle&) const = default;
};

class TDBGrid : public QTableView {
    Q_OBJECT
public:
    explicit TDBGrid(QWidget* parent = nullptr);
    ~TDBGrid() override;

    TDataSource* DataSource() const;
    void setDataSource(TDataSource* source);
    TDataSet* DataSet() const;
    DBGridModel* gridModel() const { return model_; }

    // Columns.
    void setColumns(const QList<TColumn>& columns);
    QList<TColumn> storedColumns() const { return model_->storedColumns(); }
    void setColumnsFollowDataSet(bool follow);
    bool columnsFollowDataSet() const { return model_->columnsFollowDataSet(); }
    int columnCount() const { return int(model_->columns().size()); }
    TField* columnField(int column) const { return model_->columnField(column); }
    QString columnFieldName(int column) const { return model_->columnFieldName(column); }
    void setColumnReadOnly(int column, bool readOnly) { model_->setColumnReadOnly(column, readOnly); }
    void setColumnReadOnly(const QString& fieldName, bool readOnly)
    {
        model_->setColumnReadOnly(fieldName, readOnly);
    }
    bool columnReadOnly(int column) const { return model_->columnReadOnly(column); }
    // Width of a column made for the field: the digit "0" of the data font
    // times the field's display width plus 4, or the title text plus 4 when
    // that is wider.
    int defaultColumnWidth(const TField* field, const QString& title) const;
    static constexpr int kDefaultWidth = 64; // a column without a field

    // Options.
    void setReadOnly(bool readOnly) { model_->setReadOnly(readOnly); }
    bool isReadOnly() const { return model_->readOnly(); }
    void setTitleButtons(bool on) { titleButtons_ = on; }
    bool titleButtons() const { return titleButtons_; }
    // Data drawn without bold, italic, underline and strike-out, whatever the
    // inherited font says.
    void setClearDataFontStyle(bool on);
    bool clearDataFontStyle() const { return clearDataFontStyle_; }
    void setConfirmDelete(bool on) { confirmDelete_ = on; }
    // Whether Insert, and Down past the last row, start a new row.
    void setAllowInsert(bool on) { allowInsert_ = on; }
    bool allowInsert() const { return allowInsert_; }
    bool confirmDelete() const { return confirmDelete_; }
    void setTitleFont(const QFont& font);
    QFont titleFont() const { return titleFont_; }
    // The font data cells are drawn with (the grid's font, less its style when
    // clearDataFontStyle is on).
    QFont dataFont() const;

    // Characters the cell editor of a field accepts (case-insensitive name);
    // an empty function removes the filter.
    void setEditorCharFilter(const QString& fieldName, std::function<bool(QChar)> accepts);
    std::function<bool(QChar)> editorCharFilter(const QString& fieldName) const;

    // The open cell editor, if any.
    QLineEdit* cellEditor() const { return editCycle_.editor(); }
    bool isEditorOpen() const { return cellEditor() != nullptr; }
    // Opens the editor on the current cell, entering edit state (as F2 does).
    bool showEditor();
    // Writes the open editor's text into its field. False (error reported,
    // editor kept) when the field refuses it; true when nothing was pending.
    // The dataset asks for the same before every post and move (TDataLink),
    // so code that moves the dataset never loses typed text.
    bool commitEditor() { return editCycle_.commit(); }
    // Whether the current cell is drawn focused: the grid or its editor has
    // the keyboard.
    bool isCurrentCellFocused() const { return hasFocus() || editCycle_.editorHasFocus(); }

    // Hooks.
    std::function<void(const Exception&)> onError;   // default: critical box
    std::function<bool(const QString&)> confirm;     // default: OK/Cancel box
    std::function<void(TField* field, QFont& font, QColor& background,
                       TSortMarker& marker, bool isDown)> getBtnParams;
    std::function<void(TDBGrid& grid, QPainter& painter, const QRect& rect,
                       TField* field, CellState state, CellStyle& style)> drawDataCell;

signals:
    void titleBtnClick(int column, TField* field);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    void commitData(QWidget* editor) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;
    void reset() override;

private:
    void followDataSet();
    void titleClicked(int column);
    void applyColumnWidths();
    // The row keys.
    void insertRow(bool append);
    void deleteRow();
    void moveRows(int delta);

    DBGridModel* model_;
    DBGridSelectionModel* selection_ = nullptr;
    DBGridEditCycle editCycle_{*this};
    bool scrollPending_ = false;   // a scroll to the followed row is queued
    int wheelRest_ = 0;            // wheel movement short of a whole notch
    bool titleButtons_ = false;
    bool clearDataFontStyle_ = false;
    bool confirmDelete_ = true;
    bool allowInsert_ = true;
    bool titleFontSet_ = false;
    QFont titleFont_;
    QHash<QString, std::function<bool(QChar)>> charFilters_;
};
