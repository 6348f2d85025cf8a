// TDBGrid's input: the key map (F2, Esc, Insert, Ctrl+Delete, Down past the
// last row, typed characters) with the row keys it runs, mouse clicks and the
// wheel, which moves the current row one row per notch, and title clicks.
// Whatever touches the cell editor goes through the edit cycle.

#include "widgets/DBGrid.h"

#include "db/Errors.h"
#include "widgets/FallbackDialogs.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QWheelEvent>
#include <algorithm>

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
        // Wherever the current cell is, and also when an editor is open
        // while the grid itself has the keyboard.
        if (editCycle_.isPending()) {
            editCycle_.escape();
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
        if (!editCycle_.canEdit(cur))
            return;
        if (TField* field = model_->columnField(cur.column()))
            if (auto accepts = editorCharFilter(field->FieldName()); accepts && !accepts(text.at(0)))
                return;
        if (editCycle_.open(cur))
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

void TDBGrid::insertRow(bool append)
{
    TDataSet* ds = DataSet();
    if (!allowInsert_ || isReadOnly() || !ds->CanModify() || (DataSource() && !DataSource()->Enabled()))
        return;
    if (!editCycle_.commit())
        return;
    editCycle_.discard();
    try {
        if (append)
            ds->Append();
        else
            ds->Insert();
    } catch (const Exception& e) {
        editCycle_.report(e);
    }
}

void TDBGrid::deleteRow()
{
    TDataSet* ds = DataSet();
    if (isReadOnly() || !ds->CanModify() || ds->IsEmpty()
        || (DataSource() && !DataSource()->Enabled()))
        return;
    if (confirmDelete_ && !fallback::confirm(this, confirm, tr("Delete record?")))
        return;
    editCycle_.discard();
    try {
        ds->Delete();
    } catch (const Exception& e) {
        editCycle_.report(e);
    }
}

void TDBGrid::titleClicked(int column)
{
    if (!titleButtons_ || !model_->active())
        return;
    emit titleBtnClick(column, model_->columnField(column));
}
