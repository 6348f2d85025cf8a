/*
 * Checks which typed characters qtyEditorAccepts lets into a quantity: ASCII digits, + and -, E or
 * e, and only the separator passed in, so with a comma the dot is refused and the other way round.
 * Digits from other scripts and fullwidth digits are refused, as are letters, spaces and the date
 * and time separators.
 */
#include "review/QtyEditorFilter.h"

#include <QString>

#include <gtest/gtest.h>

namespace {

struct KeyCase {
    QChar c;
    QChar separator;
    bool accepted;
};

TEST(QtyEditorFilterTest, OnlyTheCharactersOfANumber)
{
    const QChar comma(u','), dot(u'.');
    const KeyCase cases[] = {
        {u'0', comma, true},  {u'9', comma, true},   {u'+', comma, true},  {u'-', comma, true},
        {u'E', comma, true},  {u'e', comma, true},   {u',', comma, true},  {u'.', comma, false},
        {u'.', dot, true},    {u',', dot, false},    {u'a', comma, false}, {u'D', comma, false},
        {u' ', comma, false}, {u'/', comma, false},  {u':', comma, false},
        {QChar(0x0663), comma, false}, // ARABIC-INDIC DIGIT THREE: a digit, but not ours
        {QChar(0xFF11), comma, false}, // FULLWIDTH DIGIT ONE
    };
    for (const KeyCase& k : cases)
        EXPECT_EQ(qtyEditorAccepts(k.c, k.separator), k.accepted)
            << "'" << QString(k.c).toStdString() << "' with separator '" << QString(k.separator).toStdString() << "'";
}

} // namespace
