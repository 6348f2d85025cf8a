// Two windows on the same working table (two clerks, or one clerk with two
// copies open): the second window's correction of a row the first one saved
// meanwhile is refused in a box, stays in its grid, and the table keeps the
// first one's value.

#include "WindowFixture.h"

#include "platform/RegionalSettings.h"

namespace {

using TwoWindowsTest = CollectingWindowTest;

// Types text into the qty cell of the window's first inventory row and moves
// to the next row, which posts it. Returns the row's sku.
QString correctFirstRow(TForm1& window, const QString& text)
{
    window.PageControl1->setCurrentWidget(window.TabSheet3);
    TDBGrid* grid = window.RxDBGrid3;
    int qtyColumn = 0;
    while (grid->columnFieldName(qtyColumn) != QLatin1String("qty"))
        ++qtyColumn;
    grid->setFocus();
    window.ZQuery4->First();
    grid->setCurrentIndex(grid->model()->index(0, qtyColumn));
    const QString sku = window.ZQuery4->FieldByName(QStringLiteral("sku")).AsString();
    QTest::keyClicks(grid, text);
    QTest::keyClick(grid, Qt::Key_Down);
    return sku;
}

TEST_F(TwoWindowsTest, TheSecondWindowsCorrectionOfARowChangedMeanwhileIsRefusedAndKept)
{
    platform::ScopedRegionalSettings regional(QLatin1Char(','), QLatin1Char(':'));
    open();
    collect(2025, 3);
    ASSERT_EQ(boxes.size(), 1u); // the collection's question
    boxes.clear();

    // The second window lists the working table as the run left it.
    TForm1 second(deployment());
    second.dialogPresenter().setResponder(responder());
    second.Progress_Form = progress.get();
    second.show();
    QApplication::processEvents();
    second.Frissit();
    ASSERT_TRUE(second.ZQuery4->Active());

    const QString sku = correctFirstRow(*form, QStringLiteral("111"));
    EXPECT_TRUE(boxes.empty());
    EXPECT_DOUBLE_EQ(storedQty(sku), 111);

    EXPECT_EQ(correctFirstRow(second, QStringLiteral("222")), sku);
    ASSERT_EQ(boxes.size(), 1u);
    const QString text = boxes[0].text;
    EXPECT_EQ(boxes[0].icon, QMessageBox::Critical);
    EXPECT_TRUE(text.startsWith(QStringLiteral("A „Készlet” lista szerkesztett sorát (kod "))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("valaki más módosította vagy törölte"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("A beírt érték: qty: 222\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Az Esc billentyű elveti"))) << text.toStdString();
    EXPECT_DOUBLE_EQ(storedQty(sku), 111) << "the first window's value stands";
    EXPECT_EQ(second.ZQuery4->State(), dsEdit) << "the typed value stays";
    EXPECT_EQ(second.ZQuery4->RecNo(), 1);
    EXPECT_EQ(second.ZQuery4->FieldByName(QStringLiteral("qty")).AsString(), QStringLiteral("222"));
}

} // namespace
