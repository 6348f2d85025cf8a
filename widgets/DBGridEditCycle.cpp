#include "widgets/DBGridEditCycle.h"

#include "db/Errors.h"
#include "widgets/DBGrid.h"
#include "widgets/FallbackDialogs.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <utility>

namespace {

bool isFocusFromOutside(const QFocusEvent* event)
{
    // Another window taking the focus (an error box, another program) does
    // not mean the user left the grid.
    return event->reason() == Qt::ActiveWindowFocusReason
           || event->reason() == Qt::PopupFocusReason;
}

bool isPendingState(const TDataSet* ds)
{
    return ds && (ds->State() == dsEdit || ds->State() == dsInsert);
}

} // namespace

DBGridEditCycle::DBGridEditCycle(TDBGrid& grid) : grid_(grid) {}

TDataSet* DBGridEditCycle::dataSet() const { return grid_.DataSet(); }

QLineEdit* DBGridEditCycle::editor() const
{
    return editor_ && !editor_->isHidden() ? editor_.data() : nullptr;
}

QModelIndex DBGridEditCycle::editIndex() const { return editor() ? QModelIndex(index_) : QModelIndex(); }

bool DBGridEditCycle::editorHasFocus() const { return editor_ && editor_->hasFocus(); }

bool DBGridEditCycle::canEdit(const QModelIndex& index) const
{
    if (!index.isValid() || !grid_.gridModel()->columnEditable(index.column()))
        return false;
    TDataSet* ds = dataSet();
    if (index.row() != ds->currentRow())
        return false;
    const bool autoEdit = !grid_.DataSource() || grid_.DataSource()->AutoEdit();
    return ds->State() != dsBrowse || autoEdit;
}

bool DBGridEditCycle::open(const QModelIndex& index)
{
    if (editor())
        return QModelIndex(index_) == index;
    if (!canEdit(index))
        return false;
    TDataSet* ds = dataSet();
    if (ds->State() == dsBrowse) {
        try {
            ds->Edit();
        } catch (const Exception& e) {
            report(e);
            return false;
        }
    }
    grid_.edit(index);
    return editor() != nullptr;
}

void DBGridEditCycle::attach(QLineEdit* editor, const QModelIndex& index)
{
    editor_ = editor;
    index_ = index;
    editor->installEventFilter(this);
    connect(editor, &QLineEdit::textEdited, this, &DBGridEditCycle::textEdited);
}

void DBGridEditCycle::textEdited()
{
    // A text typed after a refusal is a new edit of the cell.
    postRefused_ = false;
    // The editor can outlive the edit state (after a post or a cancel made by
    // code); typing into it starts editing the row again.
    TDataSet* ds = dataSet();
    if (!editor() || !ds || ds->State() != dsBrowse)
        return;
    try {
        ds->Edit();
    } catch (const Exception& e) {
        discard();
        report(e);
    }
}

void DBGridEditCycle::takeOver()
{
    QLineEdit* line = editor();
    if (!line || !line->isModified())
        return;
    TDataSet* ds = dataSet();
    TField* field = grid_.columnField(index_.column());
    if (!field || index_.row() != ds->currentRow())
        return;
    try {
        if (ds->State() == dsBrowse)
            ds->Edit();
        field->setAsString(line->text());
    } catch (const Exception&) {
        // The typed text stays for the clerk to correct or drop.
        if (editor())
            line->setFocus();
        throw;
    }
    line->setModified(false);
    grid_.gridModel()->refreshRow(index_.row());
}

bool DBGridEditCycle::commit()
{
    try {
        takeOver();
    } catch (const Exception& e) {
        report(e);
        return false;
    }
    return true;
}

void DBGridEditCycle::discard()
{
    QLineEdit* line = editor();
    forget();
    if (line)
        emit closeRequested(line);
}

bool DBGridEditCycle::leave()
{
    if (!commit())
        return false;
    discard();
    return true;
}

bool DBGridEditCycle::isPending() const { return editor() || isPendingState(dataSet()); }

void DBGridEditCycle::escape()
{
    const bool refused = std::exchange(postRefused_, false);
    if (!editor() || refused) {
        drop();
        return;
    }
    // Only the cell being edited goes back; what was taken over from the
    // row's other cells stays for the next Esc or the post.
    discard();
    TDataSet* ds = dataSet();
    if (isPendingState(ds) && !ds->Modified()) {
        try {
            ds->Cancel();
        } catch (const Exception& e) {
            report(e);
        }
    }
}

void DBGridEditCycle::drop()
{
    postRefused_ = false;
    discard();
    TDataSet* ds = dataSet();
    if (!isPendingState(ds))
        return;
    try {
        ds->Cancel();
    } catch (const Exception& e) {
        report(e);
    }
}

bool DBGridEditCycle::allowCurrentChange(QModelIndex& to)
{
    if (moving_ || !to.isValid() || !grid_.gridModel()->active())
        return true;
    TDataSet* ds = dataSet();
    if (editor() && QModelIndex(index_) != to && !commit())
        return false;
    if (to.row() != ds->currentRow()) {
        postRefused_ = false;
        int target = to.row();
        try {
            const QScopedValueRollback moving(moving_, true);
            // Leaving the row first posts it, or drops an untouched new row,
            // which shifts the rows below it up by one.
            const int from = ds->currentRow();
            const bool dropsNewRow = ds->State() == dsInsert && !ds->Modified();
            ds->CheckBrowseMode();
            if (dropsNewRow && target > from)
                --target;
            ds->setRecNo(target + 1);
        } catch (const Exception& e) {
            postRefused_ = isPendingState(ds);
            report(e);
            if (QLineEdit* line = editor())
                line->setFocus();
            return false;
        }
        to = grid_.gridModel()->index(ds->currentRow(), to.column());
    }
    if (editor() && QModelIndex(index_) != to)
        discard();
    return true;
}

void DBGridEditCycle::report(const Exception& e)
{
    const QScopedValueRollback reporting(reporting_, reporting_ + 1);
    fallback::reportError(&grid_, grid_.onError, e);
}

void DBGridEditCycle::editorLostFocus(QFocusEvent* event)
{
    if (reporting_ || isFocusFromOutside(event))
        return;
    // Within the grid (a click on a cell or a title) the move itself decides.
    QWidget* to = QApplication::focusWidget();
    if (to && (to == &grid_ || grid_.isAncestorOf(to)))
        return;
    if (!leave())
        return;
    gridLostFocus(event);
}

void DBGridEditCycle::gridLostFocus(QFocusEvent* event)
{
    grid_.viewport()->update();
    if (reporting_ || isFocusFromOutside(event) || !grid_.gridModel()->active())
        return;
    QWidget* to = QApplication::focusWidget();
    if (to && (to == &grid_ || grid_.isAncestorOf(to)))
        return;
    // A new row nobody typed into is not worth keeping once the user leaves.
    TDataSet* ds = dataSet();
    if (ds->State() == dsInsert && !ds->Modified()) {
        try {
            ds->Cancel();
        } catch (const Exception& e) {
            report(e);
        }
    }
}

bool DBGridEditCycle::eventFilter(QObject* watched, QEvent* event)
{
    // A closed editor waiting for deletion is no longer ours to answer for.
    if (!editor_ || watched != editor_.data())
        return false;
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // Esc belongs to the editor, whatever shortcut the window has.
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            event->accept();
            return true;
        }
        return false;
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_Escape:
            escape();
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            leave();
            return true;
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            if (leave())
                emit tabbedOut(key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier));
            return true;
        default:
            return false;
        }
    }
    case QEvent::FocusOut:
        editorLostFocus(static_cast<QFocusEvent*>(event));
        return false;
    default:
        return false;
    }
}

void DBGridEditCycle::forget()
{
    editor_ = nullptr;
    index_ = QPersistentModelIndex();
}

void DBGridEditCycle::viewClosedEditor(QWidget* editor)
{
    if (editor == editor_)
        forget();
}

void DBGridEditCycle::viewRemovesRows(int first, int last)
{
    if (editor_ && index_.row() >= first && index_.row() <= last)
        forget();
}

void DBGridEditCycle::viewReset() { forget(); }
