// TDBGrid's edit cycle: opening the cell editor (which puts the row into
// edit), handing its text to the field, closing it, and the row keys that
// insert, delete and cancel rows. See DBGrid.h for the rules.

#include "widgets/DBGrid.h"

#include "db/Errors.h"

#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>

namespace {

bool isFocusFromOutside(const QFocusEvent* event)
{
    // Another window taking the focus (an error box, another program) does
    // not mean the user left the grid.
    return event->reason() == Qt::ActiveWindowFocusReason
           || event->reason() == Qt::PopupFocusReason;
}

} // namespace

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
