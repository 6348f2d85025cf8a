// The progress window: its bar operations, its place on the screen, its look.

#include "app/ProgressForm.h"
#include "collect/CollectionRun.h"

#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

// Counts paint events that reach a widget.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

TEST(ProgressForm, DuckInitEmptiesTheBarAndSetsItsMaximum)
{
    struct Case {
        int previousMax, previousPosition, max;
    };
    const Case cases[] = {
        {100, -1, 0}, // fresh bar, no rows
        {2, 2, 2},    // full bar of the same size
        {5, 5, 3},    // full bar, smaller maximum
        {3, 3, 1000}, // full bar, larger maximum
        {0, 0, 7},    // after an empty list
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.max);
        TProgress_Form form;
        if (c.previousPosition >= 0) {
            form.DuckInit(c.previousMax);
            form.DuckRepaint(c.previousPosition);
        }
        form.DuckInit(c.max);
        EXPECT_EQ(form.ProgressBar->minimum(), 0);
        EXPECT_EQ(form.ProgressBar->maximum(), c.max);
        EXPECT_EQ(form.ProgressBar->value(), 0);
    }
}

TEST(ProgressForm, DuckRepaintFillsAndPaintsAtOnce)
{
    TProgress_Form form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.DuckInit(2);
    PaintCounter counter;
    form.ProgressBar->installEventFilter(&counter);
    form.DuckRepaint(2); // no event loop runs in between
    EXPECT_GE(counter.paints, 1);
    EXPECT_EQ(form.ProgressBar->value(), form.ProgressBar->maximum());

    // Every step that moves the bar paints at once.
    form.DuckInit(20);
    for (int k = 1; k <= 3; ++k) {
        const int paintsBefore = counter.paints;
        form.DuckRepaint(k);
        EXPECT_GT(counter.paints, paintsBefore) << k;
        EXPECT_EQ(form.ProgressBar->value(), k);
    }
    // A step too small to show still moves the position.
    form.DuckInit(100000);
    form.DuckRepaint(1);
    EXPECT_EQ(form.ProgressBar->value(), 1);
}

// A stock list without rows: DuckInit(0) leaves minimum and maximum at 0, and
// the bar shows as empty as any bar at 0, not as Qt's busy indicator.
TEST(ProgressForm, AnEmptyRangeShowsAnEmptyBar)
{
    TProgress_Form form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.DuckInit(7);
    const QImage emptyBar = form.ProgressBar->grab().toImage();
    form.DuckInit(2);
    form.DuckRepaint(2);
    ASSERT_NE(form.ProgressBar->grab().toImage(), emptyBar) << "a full bar looks different";

    form.DuckInit(0);
    EXPECT_EQ(form.ProgressBar->minimum(), 0);
    EXPECT_EQ(form.ProgressBar->maximum(), 0);
    EXPECT_EQ(form.ProgressBar->grab().toImage(), emptyBar);
}

TEST(ProgressForm, ShownInTheMiddleOfTheScreenEachTime)
{
    TProgress_Form form;
    for (const QPoint elsewhere : {QPoint(0, 0), QPoint(5, 300)}) {
        form.move(elsewhere);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        const QRect screen = form.screen()->geometry();
        EXPECT_LE(std::abs(form.frameGeometry().center().x() - screen.center().x()), 1);
        EXPECT_LE(std::abs(form.frameGeometry().center().y() - screen.center().y()), 1);
        EXPECT_EQ(form.size(), QSize(333, 118));
        form.hide();
    }
}

TEST(ProgressForm, BorderlessAndNotModal)
{
    TProgress_Form form;
    EXPECT_TRUE(form.isWindow());
    EXPECT_TRUE(form.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(form.windowModality(), Qt::NonModal);
    EXPECT_FALSE(form.isVisible()) << "created hidden";
}

TEST(ProgressForm, LabelCentresItsTextAndBreaksOnlyAtItsOwnLineBreaks)
{
    TProgress_Form form;
    QLabel* label = form.Label_Fejresz;
    EXPECT_EQ(label->objectName(), QStringLiteral("Label_Fejresz"));
    EXPECT_EQ(label->text(),
              QStringLiteral("Kis türlemet...\nOptimális oszlopszélesség felderítése folyamatban."));
    EXPECT_EQ(label->alignment(), Qt::AlignCenter);
    EXPECT_FALSE(label->wordWrap());
    EXPECT_EQ(label->geometry(), QRect(8, 48, 312, 61));
    EXPECT_EQ(label->font().family(), QStringLiteral("Arial"));
    EXPECT_TRUE(label->font().bold());
    EXPECT_EQ(label->font().pixelSize(), 12);
    EXPECT_EQ(form.ProgressBar->geometry(), QRect(16, 26, 297, 16));
    EXPECT_FALSE(form.ProgressBar->isTextVisible());
}

TEST(ProgressForm, PanelPaintsItsOwnGrey)
{
    TProgress_Form form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_EQ(form.Panel1->objectName(), QStringLiteral("Panel1"));
    EXPECT_EQ(form.Panel1->geometry(), QRect(0, 0, 333, 118));
    const QImage image = form.grab().toImage();
    // Corners and the strip between bar and label hold no child.
    for (const QPoint p : {QPoint(3, 3), QPoint(329, 114), QPoint(4, 45)})
        EXPECT_EQ(image.pixelColor(p), QColor(245, 245, 245)) << p.x() << "," << p.y();
}

} // namespace

// The run's message pump lets waiting messages through (a click on the
// window, a repaint), without a round of the message loop for every row.
TEST(ProgressForm, ThePumpLetsWaitingMessagesThrough)
{
    TProgress_Form form;
    CollectionHooks hooks;
    setProgressHooks(hooks, form);
    ASSERT_TRUE(hooks.pumpMessages);
    int delivered = 0;
    QMetaObject::invokeMethod(&form, [&] { ++delivered; }, Qt::QueuedConnection);
    hooks.pumpMessages();
    EXPECT_EQ(delivered, 1);
    QMetaObject::invokeMethod(&form, [&] { ++delivered; }, Qt::QueuedConnection);
    std::this_thread::sleep_for(std::chrono::milliseconds(2 * kPumpIntervalMs));
    hooks.pumpMessages();
    EXPECT_EQ(delivered, 2) << "once the interval has passed, the next call lets it through";
}
