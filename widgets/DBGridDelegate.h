#pragma once
// The two helpers TDBGrid hands to Qt's view; both only call back into the
// grid:
//  - DBGridSelectionModel asks the grid before the current index changes:
//    the place where a row move posts, and where a refused post or a refused
//    editor text stops the move;
//  - DBGridDelegate paints data cells (default look, then the grid's draw
//    hook) and makes the cell editor. The editor's keys and focus are handled
//    here rather than by QStyledItemDelegate, because a refused text must keep
//    the editor open, which the base class cannot do.

#include "widgets/DBGrid.h"

#include <QItemSelectionModel>
#include <QStyledItemDelegate>

class DBGridSelectionModel : public QItemSelectionModel {
public:
    DBGridSelectionModel(QAbstractItemModel* model, TDBGrid* grid) : QItemSelectionModel(model, grid), grid_(grid) {}
    void setCurrentIndex(const QModelIndex& index, QItemSelectionModel::SelectionFlags command) override;

private:
    TDBGrid* grid_;
};

class DBGridDelegate : public QStyledItemDelegate {
public:
    explicit DBGridDelegate(TDBGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    // The grid takes the text over itself (TDBGrid::commitEditor).
    void setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const override {}

protected:
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    void paintCell(QPainter& painter, const QStyleOptionViewItem& option, const QString& text, Qt::Alignment align,
                   QFont font, const CellStyle& style, bool highlight) const;

    TDBGrid* grid_;
};
