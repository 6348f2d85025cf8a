#pragma once
// The two headers of TDBGrid: the title row, painted by the grid itself so
// that a title can carry a sort marker and act as a button, and the row
// indicator column that marks the current row and its edit state.

#include "widgets/DBGrid.h"

#include <QHeaderView>

class DBGridTitleHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit DBGridTitleHeader(TDBGrid* grid);

    QSize sizeHint() const override;
    // The title being pressed as a button (-1: none) and whether the mouse is
    // still over it, which is when it is drawn down.
    int pressedSection() const { return pressed_; }

    // The marker's size and how far it stays from the title's right edge.
    static constexpr int kMarkerWidth = 10;
    static constexpr int kMarkerHeight = 9;
    static constexpr int kMarkerMargin = 4;
    // Where the marker of a title drawn in rect goes.
    static QRect markerRect(const QRect& rect);
    static void drawSortMarker(QPainter& painter, const QRect& markerRect, TSortMarker marker);

signals:
    // A left-button press and release over the same title, title buttons on.
    void titleClicked(int section);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    // A press this close to a section's edge resizes the column, the way
    // QHeaderView itself decides it.
    bool onBorder(int position) const;

    TDBGrid* grid_;
    int pressed_ = -1;
    bool down_ = false;
};

class DBGridIndicatorHeader : public QHeaderView {
public:
    explicit DBGridIndicatorHeader(TDBGrid* grid);

    QSize sizeHint() const override;
    static constexpr int kWidth = 12;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
};

// The raised (or, down, sunken) bevel of a fixed cell.
void drawFixedCell(QPainter& painter, const QRect& rect, const QColor& background,
                   const QPalette& palette, bool down);
