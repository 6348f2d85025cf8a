#pragma once
// The progress window's bar. An empty range (minimum = maximum, as after
// DuckInit(0) for a stock list without rows) is drawn as an empty bar:
// QProgressBar would draw it as its busy indicator, which says "working, size
// unknown" where there is nothing to fill.

#include <QProgressBar>

class EmptyRangeProgressBar : public QProgressBar {
public:
    using QProgressBar::QProgressBar;

protected:
    void paintEvent(QPaintEvent* event) override;
};
