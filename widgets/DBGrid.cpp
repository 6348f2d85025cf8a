#include "widgets/DBGrid.h"

#include "db/Errors.h"
#include "widgets/DBGridHeaders.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QValidator>
#include <algorithm>
#include <vector>

namespace {

class CharFilterValidator : public QValidator {
public:
    CharFilterValidator(std::function<bool(QChar)> accepts, QObject* parent)
        : QValidator(parent), accepts_(std::move(accepts)) {}

    State validate(QString& input, int&) const override
    {
        for (QChar c : input)
            if (!accepts_(c))
                return Invalid;
        return Acceptable;
    }

private:
    std::function<bool(QChar)> accepts_;
};

bool isFocusFromOutside(const QFocusEvent* event)
{
    // Another window taking the focus (an error box, another program) does
    // not mean the user left the grid.
    return event->reason() == Qt::ActiveWindowFocusReason
           || event->reason() == Qt::PopupFocusReason;
}

} // namespace

// Asks the grid before the current index changes: the place where a row move
// posts, and where a failed post or a refused editor text stops the move.
class DBGridSelectionModel : public QItemSelectionModel {
public:
    DBGridSelectionModel(QAbstractItemModel* model, TDBGrid* grid)
        : QItemSelectionModel(model, grid), grid_(grid) {}

    void setCurrentIndex(const QModelIndex& index, QItemSelectionModel::SelectionFlags command) override
    {
        QModelIndex target = index;
        if (!grid_->allowCurrentChange(target))
            return;
        QItemSelectionModel::setCurrentIndex(target, command);
    }

private:
    TDBGrid* grid_;
};

// Paints data cells and makes the cell editor. The editor's keys and focus
// are handled here rather than by QStyledItemDelegate, because a refused text
// must keep the editor open, which the base class cannot do.
class DBGridDelegate : public QStyledItemDelegate {
public:
    explicit DBGridDelegate(TDBGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        DBGridModel* model = grid_->gridModel();
        TField* field = model->columnField(index.column());
        const QString text = model->cellText(index.row(), index.column());
        const Qt::Alignment align = (field && field->isNumeric()) ? Qt::AlignRight : Qt::AlignLeft;

        CellState state;
        state.row = model->dataSetRow(index.row());
        state.selected = index == grid_->currentIndex();
        state.focused = state.selected && grid_->isCurrentCellFocused();
        const QFont font = grid_->dataFont();
        CellStyle plain;
        plain.bold = font.bold();
        plain.italic = font.italic();
        plain.underline = font.underline();
        plain.strikeOut = font.strikeOut();

        paintCell(*painter, option, text, align, font, plain, state.focused);
        if (!field || !grid_->drawDataCell || state.row < 0)
            return;
        CellStyle style = plain;
        painter->save();
        grid_->drawDataCell(*grid_, *painter, option.rect, field, state, style);
        painter->restore();
        if (style != plain)
            paintCell(*painter, option, text, align, font, style, state.focused);
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex& index) const override
    {
        auto* editor = new QLineEdit(parent);
        editor->setFrame(false);
        editor->setFont(grid_->dataFont());
        TField* field = grid_->columnField(index.column());
        if (field) {
            editor->setAlignment(field->isNumeric() ? Qt::AlignRight : Qt::AlignLeft);
            if (!field->isNumeric() && field->Size() > 0)
                editor->setMaxLength(field->Size());
            if (auto accepts = grid_->charFilterFor(field->FieldName()))
                editor->setValidator(new CharFilterValidator(accepts, editor));
        }
        grid_->editor_ = editor;
        grid_->editIndex_ = index;
        QObject::connect(editor, &QLineEdit::textEdited, grid_, [g = grid_] { g->editorTextEdited(); });
        return editor;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        auto* line = qobject_cast<QLineEdit*>(editor);
        // The view refreshes editors whenever their row repaints; what the user
        // has typed so far must survive that.
        if (!line || line->isModified())
            return;
        line->setText(grid_->gridModel()->cellText(index.row(), index.column()));
        line->setModified(false);
    }

    // The grid takes the text over itself (TDBGrid::commitEditor).
    void setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const override {}

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (object != grid_->editor_)
            return QStyledItemDelegate::eventFilter(object, event);
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            switch (key->key()) {
            case Qt::Key_Escape:
                grid_->discardEditor();
                return true;
            case Qt::Key_Return:
            case Qt::Key_Enter:
                grid_->leaveEditor();
                return true;
            case Qt::Key_Tab:
            case Qt::Key_Backtab:
                if (grid_->leaveEditor())
                    grid_->tabOut(key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier));
                return true;
            default:
                break;
            }
        } else if (event->type() == QEvent::FocusOut) {
            grid_->editorLostFocus(static_cast<QFocusEvent*>(event));
            return false;
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    void paintCell(QPainter& painter, const QStyleOptionViewItem& option, const QString& text,
                   Qt::Alignment align, QFont font, const CellStyle& style, bool highlight) const
    {
        const QPalette& pal = option.palette;
        QColor background = pal.color(QPalette::Base);
        if (highlight)
            background = pal.color(QPalette::Highlight);
        else if (style.background)
            background = *style.background;
        painter.fillRect(option.rect, background);
        font.setBold(style.bold);
        font.setItalic(style.italic);
        font.setUnderline(style.underline);
        font.setStrikeOut(style.strikeOut);
        painter.save();
        painter.setClipRect(option.rect);
        painter.setFont(font);
        painter.setPen(pal.color(highlight ? QPalette::HighlightedText : QPalette::Text));
        painter.drawText(option.rect.adjusted(2, 0, -2, 0),
                         int(align | Qt::AlignVCenter | Qt::TextSingleLine), text);
        painter.restore();
    }

    TDBGrid* grid_;
};

// --- TDBGrid ---

TDBGrid::TDBGrid(QWidget* parent) : QTableView(parent), model_(new DBGridModel(this))
{
    titleFont_ = font();
    setHorizontalHeader(new DBGridTitleHeader(this));
    setVerticalHeader(new DBGridIndicatorHeader(this));
    horizontalHeader()->setFont(titleFont_);
    setModel(model_);
    QItemSelectionModel* initial = selectionModel();
    setSelectionModel(new DBGridSelectionModel(model_, this));
    delete initial;
    setItemDelegate(new DBGridDelegate(this));

    // The current cell is the selection; editors open only through our keys.
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setTextElideMode(Qt::ElideNone);
    verticalHeader()->setDefaultSectionSize(QFontMetrics(font()).height() + 4);

    connect(model_, &DBGridModel::layoutRebuilt, this, [this] {
        applyColumnWidths();
        followDataSet();
    });
    connect(model_, &DBGridModel::cursorMoved, this, &TDBGrid::followDataSet);
    applyColumnWidths();
    // Whoever moves or posts the dataset gets the editor's text first.
    model_->setUpdateRecordHandler([this] { updateRecord(); });
}

TDBGrid::~TDBGrid() = default;

TDataSource* TDBGrid::DataSource() const { return model_->DataSource(); }

void TDBGrid::setDataSource(TDataSource* source) { model_->setDataSource(source); }

TDataSet* TDBGrid::DataSet() const { return model_->DataSet(); }

void TDBGrid::setColumns(const QList<TColumn>& columns) { model_->setColumns(columns); }

void TDBGrid::setColumnsFollowDataSet(bool follow) { model_->setColumnsFollowDataSet(follow); }

int TDBGrid::defaultColumnWidth(const TField* field, const QString& title) const
{
    if (!field)
        return kDefaultWidth;
    const int data = QFontMetrics(font()).horizontalAdvance(QLatin1Char('0')) * field->DisplayWidth() + 4;
    const int titled = QFontMetrics(titleFont_).horizontalAdvance(title) + 4;
    return std::max(data, titled);
}

void TDBGrid::applyColumnWidths()
{
    QHeaderView* header = horizontalHeader();
    const auto& columns = model_->columns();
    if (columns.empty()) {
        header->resizeSection(0, kDefaultWidth);
        return;
    }
    for (int i = 0; i < int(columns.size()); ++i) {
        const int stored = columns[size_t(i)].width;
        header->resizeSection(i, stored > 0 ? stored
                                            : defaultColumnWidth(model_->columnField(i),
                                                                 model_->columnFieldName(i)));
    }
}

void TDBGrid::setClearDataFontStyle(bool on)
{
    clearDataFontStyle_ = on;
    viewport()->update();
}

void TDBGrid::setTitleFont(const QFont& font)
{
    titleFont_ = font;
    titleFontSet_ = true;
    horizontalHeader()->setFont(font);
    updateGeometries();
    applyColumnWidths();
}

QFont TDBGrid::dataFont() const
{
    QFont f = font();
    if (clearDataFontStyle_) {
        f.setBold(false);
        f.setItalic(false);
        f.setUnderline(false);
        f.setStrikeOut(false);
    }
    return f;
}

void TDBGrid::changeEvent(QEvent* event)
{
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        verticalHeader()->setDefaultSectionSize(QFontMetrics(font()).height() + 4);
        if (!titleFontSet_) {
            titleFont_ = font();
            horizontalHeader()->setFont(titleFont_);
        }
        applyColumnWidths();
    }
}

void TDBGrid::setEditorCharFilter(const QString& fieldName, std::function<bool(QChar)> accepts)
{
    if (accepts)
        charFilters_.insert(fieldName.toLower(), std::move(accepts));
    else
        charFilters_.remove(fieldName.toLower());
}

std::function<bool(QChar)> TDBGrid::charFilterFor(const QString& fieldName) const
{
    return charFilters_.value(fieldName.toLower());
}

QLineEdit* TDBGrid::cellEditor() const
{
    // A released editor is hidden at once but deleted later.
    return editor_ && !editor_->isHidden() ? editor_.data() : nullptr;
}

bool TDBGrid::isCurrentCellFocused() const
{
    return hasFocus() || (editor_ && editor_->hasFocus());
}

void TDBGrid::reportError(const Exception& e)
{
    ++reporting_;
    if (onError) {
        onError(e);
    } else {
        QString text = e.message();
        if (!text.endsWith(QLatin1Char('.')))
            text += QLatin1Char('.');
        QMessageBox::critical(window(), QCoreApplication::applicationName(), text);
    }
    --reporting_;
}

bool TDBGrid::confirmText(const QString& question)
{
    if (confirm)
        return confirm(question);
    return QMessageBox::question(window(), QCoreApplication::applicationName(), question,
                                 QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel)
           == QMessageBox::Ok;
}

// --- the current row ---

bool TDBGrid::allowCurrentChange(QModelIndex& to)
{
    if (syncing_ || moving_ || !to.isValid() || !model_->active())
        return true;
    TDataSet* ds = DataSet();
    if (cellEditor() && QModelIndex(editIndex_) != to && !commitEditor())
        return false;
    if (to.row() != ds->currentRow()) {
        int target = to.row();
        moving_ = true;
        try {
            // Leaving the row first posts it, or drops an untouched new row,
            // which shifts the rows below it up by one.
            const int from = ds->currentRow();
            const bool dropsNewRow = ds->State() == dsInsert && !ds->Modified();
            ds->CheckBrowseMode();
            if (dropsNewRow && target > from)
                --target;
            ds->setRecNo(target + 1);
        } catch (const Exception& e) {
            moving_ = false;
            reportError(e);
            if (QLineEdit* editor = cellEditor())
                editor->setFocus();
            return false;
        }
        moving_ = false;
        to = model_->index(ds->currentRow(), to.column());
    }
    if (cellEditor() && QModelIndex(editIndex_) != to)
        discardEditor();
    return true;
}

void TDBGrid::followDataSet()
{
    if (moving_ || !model_->active())
        return;
    const int row = DataSet()->currentRow();
    if (row < 0 || row >= model_->rowCount()) {
        viewport()->update();
        return;
    }
    const int column = currentIndex().isValid() ? currentIndex().column() : 0;
    const QModelIndex target = model_->index(row, column);
    if (target == currentIndex()) {
        viewport()->update();
        return;
    }
    // The dataset moved under an open editor: its text has no row any more.
    if (cellEditor() && editIndex_.row() != row)
        discardEditor();
    syncing_ = true;
    // Code may walk thousands of rows in one go (the export does): scroll once,
    // when control is back in the event loop, rather than at every row - each
    // scroll asks the window system where the mouse is.
    const bool autoScrolling = hasAutoScroll();
    setAutoScroll(false);
    selectionModel()->setCurrentIndex(target, QItemSelectionModel::NoUpdate);
    setAutoScroll(autoScrolling);
    syncing_ = false;
    if (!scrollPending_) {
        scrollPending_ = true;
        QMetaObject::invokeMethod(this, [this] {
            scrollPending_ = false;
            if (currentIndex().isValid())
                scrollTo(currentIndex());
        }, Qt::QueuedConnection);
    }
}

void TDBGrid::moveRows(int delta)
{
    const int rows = model_->rowCount();
    if (rows == 0 || delta == 0)
        return;
    const QModelIndex cur = currentIndex();
    const int row = std::clamp((cur.isValid() ? cur.row() : 0) + delta, 0, rows - 1);
    selectionModel()->setCurrentIndex(model_->index(row, cur.isValid() ? cur.column() : 0),
                                      QItemSelectionModel::NoUpdate);
}

// --- editing ---

bool TDBGrid::canEditCell(const QModelIndex& index) const
{
    if (!index.isValid() || !model_->columnEditable(index.column()))
        return false;
    TDataSet* ds = DataSet();
    if (index.row() != ds->currentRow())
        return false;
    const bool autoEdit = !DataSource() || DataSource()->AutoEdit();
    return ds->State() != dsBrowse || autoEdit;
}

bool TDBGrid::openEditor(const QModelIndex& index)
{
    if (cellEditor())
        return QModelIndex(editIndex_) == index;
    if (!canEditCell(index))
        return false;
    TDataSet* ds = DataSet();
    if (ds->State() == dsBrowse) {
        try {
            ds->Edit();
        } catch (const Exception& e) {
            reportError(e);
            return false;
        }
    }
    edit(index);
    return cellEditor() != nullptr;
}

bool TDBGrid::showEditor() { return openEditor(currentIndex()); }

void TDBGrid::editorTextEdited()
{
    // The editor can outlive the edit state (after a post, or Esc on the
    // row); typing into it starts editing the row again.
    TDataSet* ds = DataSet();
    if (!cellEditor() || !ds || ds->State() != dsBrowse)
        return;
    try {
        ds->Edit();
    } catch (const Exception& e) {
        discardEditor();
        reportError(e);
    }
}

void TDBGrid::updateRecord()
{
    QLineEdit* editor = cellEditor();
    if (!editor || !editor->isModified())
        return;
    TDataSet* ds = DataSet();
    TField* field = model_->columnField(editIndex_.column());
    if (!field || editIndex_.row() != ds->currentRow())
        return;
    try {
        if (ds->State() == dsBrowse)
            ds->Edit();
        field->setAsString(editor->text());
    } catch (const Exception&) {
        // The typed text stays for the clerk to correct or abandon.
        if (cellEditor())
            editor->setFocus();
        throw;
    }
    editor->setModified(false);
    model_->refreshRow(editIndex_.row());
}

bool TDBGrid::commitEditor()
{
    try {
        updateRecord();
    } catch (const Exception& e) {
        reportError(e);
        return false;
    }
    return true;
}

void TDBGrid::discardEditor()
{
    QLineEdit* editor = cellEditor();
    editor_ = nullptr;
    editIndex_ = QPersistentModelIndex();
    if (editor)
        QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
}

bool TDBGrid::leaveEditor()
{
    if (!commitEditor())
        return false;
    discardEditor();
    return true;
}

void TDBGrid::tabOut(bool next) { QWidget::focusNextPrevChild(next); }

void TDBGrid::editorLostFocus(QFocusEvent* event)
{
    if (reporting_ || isFocusFromOutside(event))
        return;
    // Within the grid (a click on a cell or a title) the move itself decides.
    QWidget* to = QApplication::focusWidget();
    if (to && (to == this || isAncestorOf(to)))
        return;
    if (!leaveEditor())
        return;
    focusLeftGrid(event);
}

void TDBGrid::focusOutEvent(QFocusEvent* event)
{
    QTableView::focusOutEvent(event);
    focusLeftGrid(event);
}

void TDBGrid::focusLeftGrid(QFocusEvent* event)
{
    viewport()->update();
    if (reporting_ || isFocusFromOutside(event) || !model_->active())
        return;
    QWidget* to = QApplication::focusWidget();
    if (to && (to == this || isAncestorOf(to)))
        return;
    // A new row nobody typed into is not worth keeping once the user leaves.
    TDataSet* ds = DataSet();
    if (ds->State() == dsInsert && !ds->Modified()) {
        try {
            ds->Cancel();
        } catch (const Exception& e) {
            reportError(e);
        }
    }
}

void TDBGrid::commitData(QWidget*)
{
    // Nothing: the view would write the editor through the model at moments
    // of its own choosing; the grid takes the text over in commitEditor.
}

void TDBGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint)
{
    if (editor == editor_) {
        editor_ = nullptr;
        editIndex_ = QPersistentModelIndex();
    }
    // No hint: the model keeps no cache to submit, and Tab does not move
    // between cells in this grid.
    QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void TDBGrid::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end)
{
    if (editor_ && editIndex_.row() >= start && editIndex_.row() <= end) {
        editor_ = nullptr;
        editIndex_ = QPersistentModelIndex();
    }
    QTableView::rowsAboutToBeRemoved(parent, start, end);
}

void TDBGrid::reset()
{
    editor_ = nullptr;
    editIndex_ = QPersistentModelIndex();
    QTableView::reset();
}

void TDBGrid::insertRow(bool append)
{
    TDataSet* ds = DataSet();
    if (!allowInsert_ || isReadOnly() || !ds->CanModify() || (DataSource() && !DataSource()->Enabled()))
        return;
    if (!commitEditor())
        return;
    discardEditor();
    try {
        if (append)
            ds->Append();
        else
            ds->Insert();
    } catch (const Exception& e) {
        reportError(e);
    }
}

void TDBGrid::deleteRow()
{
    TDataSet* ds = DataSet();
    if (isReadOnly() || !ds->CanModify() || ds->IsEmpty()
        || (DataSource() && !DataSource()->Enabled()))
        return;
    if (confirmDelete_ && !confirmText(tr("Delete record?")))
        return;
    discardEditor();
    try {
        ds->Delete();
    } catch (const Exception& e) {
        reportError(e);
    }
}

void TDBGrid::cancelRow()
{
    try {
        DataSet()->Cancel();
    } catch (const Exception& e) {
        reportError(e);
    }
}

// --- input ---

void TDBGrid::keyPressEvent(QKeyEvent* event)
{
    if (!model_->active()) {
        QTableView::keyPressEvent(event);
        return;
    }
    TDataSet* ds = DataSet();
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    if (key == Qt::Key_F2 && mods == Qt::NoModifier) {
        showEditor();
        return;
    }
    if (key == Qt::Key_Escape && mods == Qt::NoModifier) {
        if (ds->State() == dsEdit || ds->State() == dsInsert) {
            cancelRow();
            return;
        }
        event->ignore();
        return;
    }
    if (key == Qt::Key_Insert && mods == Qt::NoModifier) {
        insertRow(false);
        return;
    }
    if (key == Qt::Key_Delete && mods == Qt::ControlModifier) {
        deleteRow();
        return;
    }
    if (key == Qt::Key_Down && mods == Qt::NoModifier) {
        const int last = model_->rowCount() - 1;
        if (currentIndex().row() >= last) {
            // Past the last row a new one starts, unless one already waits.
            if (!(ds->State() == dsInsert && !ds->Modified()))
                insertRow(true);
            return;
        }
    }
    const QString text = event->text();
    if (!text.isEmpty() && text.at(0).isPrint()
        && !(mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        // Typed text never searches rows (that would move the dataset).
        const QModelIndex cur = currentIndex();
        if (!canEditCell(cur))
            return;
        if (TField* field = model_->columnField(cur.column()))
            if (auto accepts = charFilterFor(field->FieldName()); accepts && !accepts(text.at(0)))
                return;
        if (openEditor(cur))
            QCoreApplication::sendEvent(cellEditor(), event);
        return;
    }
    QTableView::keyPressEvent(event);
}

void TDBGrid::mousePressEvent(QMouseEvent* event)
{
    QTableView::mousePressEvent(event);
    // A click on another cell either took the editor over or was refused;
    // either way an editor still open keeps the keyboard.
    if (QLineEdit* editor = cellEditor())
        editor->setFocus();
}

void TDBGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTableView::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton && indexAt(event->position().toPoint()) == currentIndex())
        showEditor();
}

void TDBGrid::wheelEvent(QWheelEvent* event)
{
    // The wheel moves the current row, as the arrow keys do, so it posts too:
    // one row per notch, fine-grained wheels adding up to notches.
    const int dy = event->angleDelta().y();
    if (dy == 0 || !model_->active()) {
        QTableView::wheelEvent(event);
        return;
    }
    wheelRest_ += dy;
    const int notches = wheelRest_ / QWheelEvent::DefaultDeltasPerStep;
    wheelRest_ %= QWheelEvent::DefaultDeltasPerStep;
    if (notches != 0)
        moveRows(-notches);
    event->accept();
}

void TDBGrid::titleClicked(int column)
{
    if (!titleButtons_ || !model_->active())
        return;
    emit titleBtnClick(column, model_->columnField(column));
}
