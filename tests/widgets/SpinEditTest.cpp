/*
 * Tests that the spin edit steps by one with its buttons and arrow keys and stops at its bounds
 * without wrapping. It also checks that page keys and typed digits change nothing while the editor
 * is disabled, that setValue clamps into the range, and that the max length caps typing while the
 * editor is enabled. Each case gets a fresh widget, and both the value and the displayed text are
 * compared.
 */
#include "widgets/SpinEdit.h"

#include <QStyle>
#include <QStyleOptionSpinBox>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Exposes the style option so a test can click the real up and down buttons.
class ProbeSpinEdit : public TSpinEdit {
public:
    // Asks the current style where it draws the up or down button, so the click lands on the real
    // button under any style.
    QPoint buttonCenter(QStyle::SubControl which)
    {
        QStyleOptionSpinBox opt;
        initStyleOption(&opt);
        return style()->subControlRect(QStyle::CC_SpinBox, &opt, which, this).center();
    }
};

struct SpinCase {
    const char* name;
    int min, max, start;
    std::function<void(ProbeSpinEdit&)> act;
    int expected;
};

void clickUp(ProbeSpinEdit& s) { QTest::mouseClick(&s, Qt::LeftButton, {}, s.buttonCenter(QStyle::SC_SpinBoxUp)); }
void clickDown(ProbeSpinEdit& s) { QTest::mouseClick(&s, Qt::LeftButton, {}, s.buttonCenter(QStyle::SC_SpinBoxDown)); }

TEST(SpinEditTest, StepsStayWithinTheBoundsAndTypingChangesNothing)
{
    // Each row gives min, max, start value, the action and the value expected afterwards. For
    // example, the case starting at 2100 with max 2100 expects both a click and a key to leave it
    // at 2100.
    const SpinCase cases[] = {
        {"up button steps by one", 2023, 2100, 2024, clickUp, 2025},
        {"down button steps by one", 1, 12, 5, clickDown, 4},
        {"up key steps by one", 1, 12, 5, [](ProbeSpinEdit& s) { QTest::keyClick(&s, Qt::Key_Up); }, 6},
        {"down key steps by one", 1, 12, 5, [](ProbeSpinEdit& s) { QTest::keyClick(&s, Qt::Key_Down); }, 4},
        {"no step past the maximum", 2023, 2100, 2100, [](ProbeSpinEdit& s) {
             clickUp(s);
             QTest::keyClick(&s, Qt::Key_Up);
         }, 2100},
        {"month does not wrap", 1, 12, 12, [](ProbeSpinEdit& s) { QTest::keyClick(&s, Qt::Key_Up); }, 12},
        {"no step below the minimum", 1, 12, 1, [](ProbeSpinEdit& s) {
             clickDown(s);
             QTest::keyClick(&s, Qt::Key_Down);
         }, 1},
        {"page keys do nothing", 1, 12, 5, [](ProbeSpinEdit& s) {
             QTest::keyClick(&s, Qt::Key_PageUp);
             QTest::keyClick(&s, Qt::Key_PageDown);
         }, 5},
        {"typed digits do nothing", 2023, 2100, 2024, [](ProbeSpinEdit& s) {
             // Moves to the end, deletes a digit and types a new year. Because the editor is
             // disabled, 2024 survives.
             QTest::keyClick(&s, Qt::Key_End);
             QTest::keyClick(&s, Qt::Key_Backspace);
             QTest::keyClicks(&s, "2030");
             QTest::keyClick(&s, Qt::Key_Enter);
         }, 2024},
        {"code below the range: the minimum", 2023, 2100, 2024, [](ProbeSpinEdit& s) { s.setValue(2022); }, 2023},
        {"code above the range: the maximum", 1, 12, 5, [](ProbeSpinEdit& s) { s.setValue(13); }, 12},
    };
    for (const SpinCase& c : cases) {
        SCOPED_TRACE(c.name);
        ProbeSpinEdit spin;
        spin.setMinValue(c.min);
        spin.setMaxValue(c.max);
        spin.setValue(c.start);
        spin.setEditorEnabled(false);
        // A real size and a shown widget give the style geometry to compute button positions from.
        spin.resize(80, 24);
        spin.show();
        c.act(spin);
        EXPECT_EQ(spin.Value(), c.expected);
        EXPECT_EQ(spin.text(), QString::number(c.expected));
    }
}

TEST(SpinEditTest, MaxLengthLimitsTypingWhenTheEditorIsEnabled)
{
    TSpinEdit spin;
    spin.setMinValue(0);
    spin.setMaxValue(99999);
    // The range allows five digits, but the length cap of 4 drops the fifth keystroke, so "12345"
    // becomes "1234".
    spin.setMaxLength(4);
    spin.show();
    // Selecting all makes the typed digits replace the initial text instead of being added to it.
    spin.selectAll();
    QTest::keyClicks(&spin, "12345");
    EXPECT_EQ(spin.text(), QStringLiteral("1234"));
}

} // namespace
