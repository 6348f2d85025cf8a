/*
 * Paints TDBGrid's two headers with one shared bevel routine and makes the title row act as
 * buttons. The title header gives the grid's getBtnParams hook each title's default font, colour,
 * sort marker and pressed look before paintSection draws the caption, elided, with its marker. A
 * button press is tracked across the mouse handlers in pressed_ and down_: a press records the
 * section unless it lands on a resize border, a move flips down_ as the pointer leaves or returns,
 * and a release emits titleClicked only when it ends over the same section. The indicator header
 * draws a glyph only for a row whose header text matches one of the model's indicator strings.
 */
#include "widgets/DBGridHeaders.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

void drawFixedCell(QPainter& painter, const QRect& rect, const QColor& background,
                   const QPalette& palette, bool down)
{
    painter.fillRect(rect, background);
    // Top and left edges take the light colour and bottom and right the dark one; swapping the two
    // when down turns the raised bevel into a sunken one.
    const QColor light = down ? palette.color(QPalette::Dark) : QColor(Qt::white);
    const QColor dark = down ? QColor(Qt::white) : palette.color(QPalette::Dark);
    painter.setPen(light);
    painter.drawLine(rect.topLeft(), rect.topRight());
    painter.drawLine(rect.topLeft(), rect.bottomLeft());
    painter.setPen(dark);
    painter.drawLine(rect.bottomLeft(), rect.bottomRight());
    painter.drawLine(rect.topRight(), rect.bottomRight());
}

// --- title row ---

DBGridTitleHeader::DBGridTitleHeader(TDBGrid* grid)
    : QHeaderView(Qt::Horizontal, grid), grid_(grid)
{
    // Clicks are ours (title buttons); QTableView would select columns.
    setSectionsClickable(false);
    setHighlightSections(false);
    setSectionsMovable(false);
    setStretchLastSection(false);
    setSectionResizeMode(QHeaderView::Interactive);
    setMinimumSectionSize(4);
    setMouseTracking(true);
}

QSize DBGridTitleHeader::sizeHint() const
{
    QSize s = QHeaderView::sizeHint();
    // The height is the title font's line height plus 6 pixels, so a larger title font on the grid
    // grows the row; the width stays QHeaderView's own.
    s.setHeight(QFontMetrics(grid_->titleFont()).height() + 6);
    return s;
}

QRect DBGridTitleHeader::markerRect(const QRect& rect)
{
    // The box is right-aligned kMarkerMargin pixels in from rect's right edge and centred
    // vertically; for a section spanning x 0..99 and 20 high, left is 99-4-10+1 = 86 and top is
    // (20-9)/2 = 5, so the box covers x 86..95.
    return QRect(rect.right() - kMarkerMargin - kMarkerWidth + 1,
                 rect.top() + (rect.height() - kMarkerHeight) / 2, kMarkerWidth, kMarkerHeight);
}

void DBGridTitleHeader::drawSortMarker(QPainter& painter, const QRect& r, TSortMarker marker)
{
    if (marker == smNone)
        return;
    // An embossed outline: grey edges facing the light, white ones away from it.
    const QColor grey(128, 128, 128);
    const QColor white(Qt::white);
    const int l = r.left(), t = r.top(), rt = r.right(), b = r.bottom();
    // mid is the box's middle column; for a 10-wide box starting at 86, (10-1)/2 = 4 gives 90, and
    // the white slope starts at mid+1 so the two colours never share a pixel.
    const int mid = l + (r.width() - 1) / 2;
    painter.save();
    // Without antialiasing each line covers whole pixels, which the one-pixel emboss relies on.
    painter.setRenderHint(QPainter::Antialiasing, false);
    // smDown points down (flat top, apex at the bottom); any other marker that reaches here points
    // up.
    if (marker == smDown) {
        painter.setPen(grey);
        painter.drawLine(l, t, rt, t);
        painter.drawLine(l, t, mid, b);
        painter.setPen(white);
        painter.drawLine(rt, t, mid + 1, b);
    } else {
        painter.setPen(grey);
        painter.drawLine(mid, t, l, b);
        painter.setPen(white);
        painter.drawLine(mid + 1, t, rt, b);
        painter.drawLine(l, b, rt, b);
    }
    painter.restore();
}

void DBGridTitleHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    if (!rect.isValid())
        return;
    TField* field = grid_->columnField(logicalIndex);
    QFont font = grid_->titleFont();
    QColor background = palette().color(QPalette::Button);
    TSortMarker marker = smNone;
    // These are only defaults: they go to getBtnParams when it is set and the column has a bound
    // field, and are used unchanged otherwise, e.g. for a closed dataset.
    const bool down = grid_->titleButtons() && logicalIndex == pressed_ && down_;
    if (field && grid_->getBtnParams)
        grid_->getBtnParams(field, font, background, marker, down);

    painter->save();
    drawFixedCell(*painter, rect, background, palette(), down);
    // The text keeps 3 pixels from the sides and 1 from top and bottom; with a marker it stops 2
    // pixels before the marker box, and a down title shifts both text and marker one pixel right
    // and down.
    QRect textRect = rect.adjusted(3, 1, -3, -1);
    if (marker != smNone)
        textRect.setRight(markerRect(rect).left() - 2);
    if (down)
        textRect.translate(1, 1);
    const QString caption = model() ? model()->headerData(logicalIndex, Qt::Horizontal).toString()
                                    : QString();
    painter->setFont(font);
    painter->setPen(palette().color(QPalette::ButtonText));
    // Clipping one pixel inside the section keeps the caption and marker off the bevel lines.
    painter->setClipRect(rect.adjusted(1, 1, -1, -1));
    const QString shown = QFontMetrics(font).elidedText(caption, Qt::ElideRight, textRect.width());
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    QRect mr = markerRect(rect);
    if (down)
        mr.translate(1, 1);
    drawSortMarker(*painter, mr, marker);
    painter->restore();
}

bool DBGridTitleHeader::onBorder(int position) const
{
    // visualIndexAt returns -1 past the last section, where there is no border to grab.
    const int visual = visualIndexAt(position);
    if (visual < 0)
        return false;
    const int logical = logicalIndex(visual);
    const int start = sectionViewportPosition(logical);
    const int grip = style()->pixelMetric(QStyle::PM_HeaderGripMargin, nullptr, this);
    // A position within the style's grip margin of either end is a border, except the start of the
    // first visual section, which has no column before it to resize; right-to-left layouts swap
    // the two tests.
    bool atStart = position < start + grip;
    bool atEnd = position > start + sectionSize(logical) - grip;
    if (isRightToLeft())
        std::swap(atStart, atEnd);
    return atEnd || (atStart && visual > 0);
}

void DBGridTitleHeader::mousePressEvent(QMouseEvent* event)
{
    // Every press clears the previous state first, so a right click or a press on a border leaves
    // no section pressed.
    pressed_ = -1;
    down_ = false;
    const int pos = event->position().toPoint().x();
    if (grid_->titleButtons() && event->button() == Qt::LeftButton && !onBorder(pos)) {
        pressed_ = logicalIndexAt(pos);
        down_ = pressed_ >= 0;
        viewport()->update();
    }
    // The base class still runs, so a press on a border goes on to resize the column.
    QHeaderView::mousePressEvent(event);
}

void DBGridTitleHeader::mouseMoveEvent(QMouseEvent* event)
{
    if (pressed_ >= 0) {
        // Only a change of down_ repaints, so the stream of tracked moves costs nothing while the
        // state holds.
        const bool over = logicalIndexAt(event->position().toPoint()) == pressed_;
        if (over != down_) {
            down_ = over;
            viewport()->update();
        }
    }
    QHeaderView::mouseMoveEvent(event);
}

void DBGridTitleHeader::mouseReleaseEvent(QMouseEvent* event)
{
    // The section and the hit test are taken before the state is reset, and the signal goes out
    // last, so a slot finds the header already idle.
    const int section = pressed_;
    const bool hit = section >= 0 && event->button() == Qt::LeftButton
                     && logicalIndexAt(event->position().toPoint()) == section;
    if (section >= 0) {
        pressed_ = -1;
        down_ = false;
        viewport()->update();
    }
    QHeaderView::mouseReleaseEvent(event);
    if (hit)
        emit titleClicked(section);
}

void DBGridTitleHeader::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second press of a double click is no title click.
    pressed_ = -1;
    down_ = false;
    QHeaderView::mouseDoubleClickEvent(event);
}

// --- row indicator ---

DBGridIndicatorHeader::DBGridIndicatorHeader(TDBGrid* grid) : QHeaderView(Qt::Vertical, grid)
{
    // Fixed mode keeps the user from dragging row heights.
    setSectionResizeMode(QHeaderView::Fixed);
    setMinimumSectionSize(1);
    setHighlightSections(false);
}

QSize DBGridIndicatorHeader::sizeHint() const
{
    // Fixed: the base class would measure sections, which a long list makes slow.
    return QSize(kWidth, kWidth);
}

void DBGridIndicatorHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    if (!rect.isValid())
        return;
    painter->save();
    drawFixedCell(*painter, rect, palette().color(QPalette::Button), palette(), false);
    const QString mark = model() ? model()->headerData(logicalIndex, Qt::Vertical).toString()
                                 : QString();
    const QPoint c = rect.center();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(palette().color(QPalette::ButtonText));
    painter->setBrush(palette().color(QPalette::ButtonText));
    // Only the current row's header text is non-empty; an unmatched text leaves just the bevel.
    if (mark == DBGridModel::browseIndicator()) {
        // A filled triangle 4 pixels wide and 8 high around the centre, pointing right.
        const QPoint tri[3] = {QPoint(c.x() - 2, c.y() - 4), QPoint(c.x() + 2, c.y()),
                               QPoint(c.x() - 2, c.y() + 4)};
        painter->drawPolygon(tri, 3);
    } else if (mark == DBGridModel::editIndicator()) {
        // A vertical stroke with short bars at top and bottom.
        painter->drawLine(c.x(), c.y() - 4, c.x(), c.y() + 4);
        painter->drawLine(c.x() - 2, c.y() - 4, c.x() + 2, c.y() - 4);
        painter->drawLine(c.x() - 2, c.y() + 4, c.x() + 2, c.y() + 4);
    } else if (mark == DBGridModel::insertIndicator()) {
        // Three strokes crossing at the centre.
        painter->drawLine(c.x(), c.y() - 3, c.x(), c.y() + 3);
        painter->drawLine(c.x() - 3, c.y() - 2, c.x() + 3, c.y() + 2);
        painter->drawLine(c.x() - 3, c.y() + 2, c.x() + 3, c.y() - 2);
    }
    painter->restore();
}
