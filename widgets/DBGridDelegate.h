#pragma once
// The two helpers TDBGrid hands to Qt's view:
//  - DBGridSelectionModel asks the grid's edit cycle before the current index
//    changes: the place where a row move posts, and where a refused post or a
//    refused editor text stops the move. The grid follows the dataset's own
//    moves through follow, which asks nothing.
//  - DBGridDelegate paints data cells (default look, then the grid's draw
//    hook) and makes the cell editor, which it hands to the edit cycle
//    (editorCreated). The editor's keys and focus are the cycle's, not
//    QStyledItemDelegate's: a refused text must keep the editor open, which
//    the base class cannot do.

#include "widgets/DBGrid.h"

#include <QItemSelectionModel>
#include <QPointer>
#include <QStyledItemDelegate>

class DBGridSelectionModel : public QItemSelectionModel {
    Q_OBJECT
public:
    DBGridSelectionModel(QAbstractItemModel* model, DBGridEditCycle& cycle, QObject* parent)
        : QItemSelectionModel(model, parent), cycle_(&cycle) {}
    void setCurrentIndex(const QModelIndex& index, QItemSelectionModel::SelectionFlags command) override;
    // Makes index current without asking: the grid following the dataset.
    void follow(const QModelIndex& index);

private:
    // Qt deletes the view's helpers after the grid's members: once the cycle
    // is gone, changes go through unasked.
    QPointer<DBGridEditCycle> cycle_;
};

class DBGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit DBGridDelegate(TDBGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    // The edit cycle takes the text over itself (DBGridEditCycle::takeOver).
    void setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const override {}

signals:
    void editorCreated(QLineEdit* editor, const QModelIndex& index) const;

protected:
    // The edit cycle filters its editor's events; the base class would close
    // the editor on its own at Enter, Esc, Tab and focus loss.
    bool eventFilter(QObject*, QEvent*) override { return false; }

private:
    void paintCell(QPainter& painter, const QStyleOptionViewItem& option, const QString& text, Qt::Alignment align,
                   QFont font, const CellStyle& style, bool highlight) const;

    TDBGrid* grid_;
};
