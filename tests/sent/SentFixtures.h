/*
 * Builds the three report files as byte arrays from sku and quantity pairs, each a fixed header
 * line followed by one line per pair with every other column fixed. makeSet wraps three such files
 * into a SentSet with fixed metadata and with file names derived from the period. Row counts come
 * from counting line feeds, so every line a builder writes must end in one.
 */
#pragma once
// Small report files as the export writes them (header, CR LF, Windows-1250)
// and sets of them, for the archive and the comparison.

#include "sent/SentArchive.h"

#include <QStringList>
#include <utility>
#include <vector>

namespace senttest {

using Rows = std::vector<std::pair<const char*, const char*>>; // sku, qty as written

// Each pair fills only SKU and QTY; the EAN column stays empty (";;"), and every line, header
// included, ends in CR LF.
inline QByteArray inventoryFile(const Rows& rows)
{
    QByteArray out = "DO_ID;DOPOS_ID;DO_CO;SKU;EAN;QTY;UOM;REP_DATE\r\n";
    for (const auto& [sku, qty] : rows)
        out += QByteArray("7300048126;1;Hungary;") + sku + ";;" + qty + ";pcs;31/03/2025\r\n";
    return out;
}

inline QByteArray sellOutFile(const Rows& rows)
{
    QByteArray out = "DO_ID;DOPOS_ID;DO_CO;DOCUST_POST;DOCUST_TYPE;INV_DATE;INV_NO;INV_LINE_POS;SKU;EAN;QTY;UOM;E-COM\r\n";
    for (const auto& [sku, qty] : rows)
        out += QByteArray("7300048126;1;Hungary;1;A1;05/03/2025;SZ-0012;;") + sku + ";;" + qty + ";pcs;N\r\n";
    return out;
}

inline QByteArray indirectFile(const Rows& rows)
{
    QByteArray out = "DO_ID;DO_CO;IND_TAX;DOCUST_TYPE;INV_DATE;INV_NO;INV_LINE_POS;SKU;EAN;QTY;UOM\r\n";
    for (const auto& [sku, qty] : rows)
        out += QByteArray("7300048126;Hungary;22222222-2-13;B2;31/03/2025;SZ-0013;;") + sku + ";;" + qty + ";pcs\r\n";
    return out;
}

inline SentSet makeSet(const Period& month, const QDateTime& time, const QByteArray& sellOut,
                       const QByteArray& indirect, const QByteArray& inventory)
{
    SentSet s;
    s.time = time;
    s.user = QStringLiteral("kati");
    s.month = month;
    s.exportFolder = QStringLiteral("C:\\Quelmar2023\\Export");
    // Fixed at 1, which the archive test expects in the manifest as "corrected rows: 1".
    s.correctedRows = 1;
    const QString part = month.fileNamePart();
    // The order is sell-out, indirect, inventory; the archive test reads files[0], [1] and [2] in
    // this order, and its manifest lists them the same way.
    const QByteArray bytes[3] = {sellOut, indirect, inventory};
    const char* names[3] = {"7300048126_SellOut_%1.csv", "7300048126_Indirect_%1.csv", "7300048126_Inventory_%1.csv"};
    for (int i = 0; i < 3; ++i)
        s.files[size_t(i)] = SentFile{QString::fromLatin1(names[i]).arg(part), int(bytes[i].count('\n')) - 1, bytes[i]};
    return s;
}

} // namespace senttest
