/*
 * Builds the lines of a month summary from the last sent file set, compared with the previous
 * month's set when one exists. Three report files are read in set.files order. The first file
 * supplies the sold items, and the third is the stock file used for the item checks. The first
 * line states whether a comparison took place. Each file then gets a line with its row count,
 * total and any unreadable rows, followed by flag lists or a closing line saying there is nothing
 * to note. The root-based overload finds both sets with lastSentSet and passes them to the
 * set-based one.
 */
#include "sent/MonthGlance.h"

#include "platform/NumberText.h"
#include "platform/RegionalSettings.h"
#include "sent/ReportRows.h"

#include <cmath>

namespace sent {
namespace {

// The month is zero-padded: year 2024, month 3 gives "2024-03".
QString monthText(const Period& p) { return QStringLiteral("%1-%2").arg(p.year).arg(p.month, 2, 10, QLatin1Char('0')); }

// Numbers follow the current regional decimal separator, so the text matches the user's settings.
QString number(double v) { return platform::formatGeneral15(v, platform::regional::decimalSeparator()); }

QString rowsAndTotal(const ReportRows& r)
{
    return QStringLiteral("%1 sor, összesen %2").arg(r.rows).arg(number(r.total));
}

// "caption (n): a, b, c, ... és még m"; nothing when items is empty.
void addList(QStringList& lines, const QString& caption, const QStringList& items)
{
    if (items.isEmpty())
        return;
    // Only the first kItemsNamed items are named. With 7 items and a limit of 5, five names are
    // followed by ", és még 2".
    QString line = QStringLiteral("%1 (%2): %3").arg(caption).arg(items.size()).arg(items.mid(0, kItemsNamed).join(QStringLiteral(", ")));
    if (items.size() > kItemsNamed)
        line += QStringLiteral(", és még %1").arg(items.size() - kItemsNamed);
    lines << line;
}

bool changedMuch(double before, double now)
{
    // A change smaller than kChangeUnits is never flagged, however large it is relative to the old
    // value.
    if (std::fabs(now - before) < kChangeUnits)
        return false;
    // A zero or a change of sign is more than any factor.
    if (before * now <= 0)
        return true;
    const double a = std::fabs(before), b = std::fabs(now);
    // With a factor of 3 and the unit test already passed, 4 -> 20 is flagged (20 > 12) but 10 ->
    // 25 is not (25 < 30).
    return std::max(a, b) > kChangeFactor * std::min(a, b);
}

} // namespace

Period monthBefore(const Period& month)
{
    // addMonths carries across years: a January period gives December of the year before.
    const QDate d = month.firstDay().addMonths(-1);
    return Period{d.year(), d.month()};
}

QStringList monthAtAGlance(const SentSet& set, const std::optional<SentSet>& previous, const Period& previousMonth)
{
    const char* const captions[3] = {"Eladás", "Indirekt eladás", "Készlet"};
    // The before entries are read only when previous exists; otherwise they are left as
    // constructed.
    ReportRows now[3], before[3];
    for (int i = 0; i < 3; ++i) {
        now[i] = readReportRows(set.files[size_t(i)].bytes);
        if (previous)
            before[i] = readReportRows(previous->files[size_t(i)].bytes);
    }

    QStringList lines;
    if (previous)
        lines << QStringLiteral("A %1 hónap összevetése az előző hónappal (%2, elküldve %3).")
                     .arg(monthText(set.month), monthText(previousMonth),
                          previous->time.toString(QStringLiteral("yyyy-MM-dd HH:mm")));
    else
        lines << QStringLiteral("A %1 hónap összevetése: a %2 hónapra nincs korábbi elküldött fájlcsomag, "
                                "nincs mihez hasonlítani.")
                     .arg(monthText(set.month), monthText(previousMonth));
    for (int i = 0; i < 3; ++i) {
        QString line = QStringLiteral("%1: %2").arg(QString::fromUtf8(captions[i]), rowsAndTotal(now[i]));
        if (previous)
            line += QStringLiteral(" (előző hónap: %1)").arg(rowsAndTotal(before[i]));
        lines << line;
        if (now[i].unreadable > 0)
            lines << QStringLiteral("%1: %2 sor nem olvasható (a mezők száma eltér a fejlécétől).")
                         .arg(QString::fromUtf8(captions[i]))
                         .arg(now[i].unreadable);
    }

    const ReportRows& stock = now[2];
    // flagsFrom marks where flag lines begin, so the closing line is added only when no list below
    // added anything.
    const int flagsFrom = int(lines.size());
    if (previous) {
        const ReportRows& stockBefore = before[2];
        QStringList added, gone, changed;
        for (auto it = stock.quantityBySku.cbegin(); it != stock.quantityBySku.cend(); ++it) {
            // An item new to the stock file is only listed as added, never compared.
            if (!stockBefore.quantityBySku.contains(it.key())) {
                added << it.key();
                continue;
            }
            const double was = stockBefore.quantityBySku.value(it.key());
            // Quantities are compared only when both months' rows carried one for this item.
            if (stock.hasQuantity.value(it.key()) && stockBefore.hasQuantity.value(it.key()) && changedMuch(was, *it))
                changed << QStringLiteral("%1: %2 -> %3").arg(it.key(), number(was), number(*it));
        }
        for (auto it = stockBefore.quantityBySku.cbegin(); it != stockBefore.quantityBySku.cend(); ++it)
            if (!stock.quantityBySku.contains(it.key()))
                gone << it.key();
        addList(lines, QStringLiteral("Új tétel a készletfájlban"), added);
        addList(lines, QStringLiteral("Eltűnt tétel a készletfájlból"), gone);
        addList(lines, QStringLiteral("Háromszorosnál nagyobb (legalább 10 egységnyi) változás"), changed);
    }
    QStringList negative, soldWithoutStock;
    // Negative stock is checked in the current file whether or not a previous set exists.
    for (auto it = stock.quantityBySku.cbegin(); it != stock.quantityBySku.cend(); ++it)
        if (*it < 0)
            negative << QStringLiteral("%1: %2").arg(it.key(), number(*it));
    // Items in the first file's quantity map with no row in the stock file.
    for (auto it = now[0].quantityBySku.cbegin(); it != now[0].quantityBySku.cend(); ++it)
        if (!stock.quantityBySku.contains(it.key()))
            soldWithoutStock << it.key();
    addList(lines, QStringLiteral("Negatív mennyiség"), negative);
    addList(lines, QStringLiteral("Eladva, de nincs készletsora"), soldWithoutStock);
    if (lines.size() == flagsFrom)
        lines << QStringLiteral("Nincs figyelmet kérő eltérés.");
    return lines;
}

QStringList monthAtAGlance(const QString& root, const Period& month)
{
    const std::optional<SentSet> set = lastSentSet(root, month);
    // With no set for the month, the answer is one explanatory line. A missing previous set is
    // handled by the set-based overload.
    if (!set)
        return {QStringLiteral("A %1 hónapra nincs elküldött fájlcsomag az archívumban (%2).")
                    .arg(monthText(month), root)};
    const Period before = monthBefore(month);
    return monthAtAGlance(*set, lastSentSet(root, before), before);
}

} // namespace sent
