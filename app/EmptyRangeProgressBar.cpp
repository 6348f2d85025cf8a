#include "app/EmptyRangeProgressBar.h"

#include <QStyleOptionProgressBar>
#include <QStylePainter>

void EmptyRangeProgressBar::paintEvent(QPaintEvent* event)
{
    if (minimum() != maximum()) {
        QProgressBar::paintEvent(event);
        return;
    }
    // The range stays as set; only the drawing takes a range of one step
    // with nothing done.
    QStylePainter painter(this);
    QStyleOptionProgressBar option;
    initStyleOption(&option);
    option.maximum = option.minimum + 1;
    option.progress = option.minimum;
    painter.drawControl(QStyle::CE_ProgressBar, option);
}
