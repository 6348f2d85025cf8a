// One report file from one dataset: layout, value texts and the Windows-1250
// bytes.

#include "ExportFixture.h"

#include "export/ReportWriter.h"
#include "platform/RegionalSettings.h"

namespace exporttest {
namespace {

using ReportWriterTest = ExportTest;

// Each layout's fields become empty text columns of a query that returns no rows, so the file
// holds the header line alone, written in Latin-1 and ended with CRLF.
TEST_F(ReportWriterTest, AnEmptyListGivesTheHeaderLineAlone)
{
    for (const ReportFileLayout* layout : reportFiles()) {
        QStringList columns;
        for (const QString& field : layout->fields)
            columns << QStringLiteral("''::text AS \"%1\"").arg(field);
        auto q = query(QStringLiteral("ZQuery1"), QStringLiteral("SELECT %1 WHERE false").arg(columns.join(u',')));
        q->Open();
        writeReportFile(exportPath(QStringLiteral("empty.csv")), *layout, *q);
        EXPECT_EQ(bytesOf(QStringLiteral("empty.csv")), layout->header.toLatin1() + "\r\n");
    }
}

TEST_F(ReportWriterTest, QuantityFollowsTheRegionalDecimalSeparator)
{
    struct Case {
        char16_t separator;
        const char* quantities; // the QTY values of the rows, one per line
    };
    // One string per separator for the same eight rows: NULL gives an empty field, 0.00001 gives E
    // notation with no separator, -0.0 gives 0, and 123456789012345678 is cut to 15 significant
    // digits.
    const Case cases[] = {
        {u',', "3|2,5|-1,25|1E-5|0,0001||1,23456789012346E17|0"},
        {u'.', "3|2.5|-1.25|1E-5|0.0001||1.23456789012346E17|0"},
    };
    auto q = query(QStringLiteral("ZQuery4"), QStringLiteral(
        "SELECT '7300048126' AS do_id, '1' AS dopos_id, 'Hungary' AS do_co, 'S' AS sku, '' AS ean,"
        " v.qty, 'pcs' AS uom, '31/03/2025' AS rep_date"
        " FROM (VALUES (1, 3::float8), (2, 2.5), (3, -1.25), (4, 0.00001), (5, 0.0001), (6, NULL),"
        "              (7, 123456789012345678), (8, -0.0)) AS v(ord, qty) ORDER BY v.ord"));
    q->Open();
    for (const Case& c : cases) {
        // Scoped to one iteration, so each case writes under its own separator.
        platform::ScopedRegionalSettings settings(QChar(c.separator), u':');
        // The same file name is written in both cases; the second write replaces the first's
        // bytes.
        writeReportFile(exportPath(QStringLiteral("qty.csv")), inventoryReport(), *q);
        QByteArray expected = "DO_ID;DOPOS_ID;DO_CO;SKU;EAN;QTY;UOM;REP_DATE\r\n";
        for (const QByteArray& qty : QByteArray(c.quantities).split('|'))
            expected += "7300048126;1;Hungary;S;;" + qty + ";pcs;31/03/2025\r\n";
        EXPECT_EQ(bytesOf(QStringLiteral("qty.csv")), expected) << "separator " << char(c.separator);
    }
}

// The expected bytes show a NULL field as empty, the blanks around ' pcs ' kept, and the comma and
// double quote in 'AB,"C' written without quoting.
TEST_F(ReportWriterTest, TextIsWrittenAsHeldInWindows1250)
{
    // Columns in another order than the file's, one named in capitals: values
    // are found by field name without regard to case.
    auto q = query(QStringLiteral("ZQuery4"), QStringLiteral(
        "SELECT v.rep_date, v.uom, v.sku AS \"SKU\", '7300048126' AS do_id, '1' AS dopos_id,"
        " 'Hungary' AS do_co, v.ean, 1::float8 AS qty"
        " FROM (VALUES (1, 'őűŐŰá', NULL, ' pcs ', '31/03/2025'),"
        "              (2, 'AB,\"C', '5999', 'pcs', NULL)) AS v(ord, sku, ean, uom, rep_date) ORDER BY v.ord"));
    q->Open();
    writeReportFile(exportPath(QStringLiteral("text.csv")), inventoryReport(), *q);
    EXPECT_EQ(bytesOf(QStringLiteral("text.csv")), QByteArray("DO_ID;DOPOS_ID;DO_CO;SKU;EAN;QTY;UOM;REP_DATE\r\n"
                                                              "7300048126;1;Hungary;\xF5\xFB\xD5\xDB\xE1;;1; pcs ;31/03/2025\r\n"
                                                              "7300048126;1;Hungary;AB,\"C;5999;1;pcs;\r\n"));
}

TEST_F(ReportWriterTest, ACharacterOutsideWindows1250StopsTheFileNamingRowAndColumn)
{
    struct Case {
        const char* values; // sku, ean, uom of rows 1..3, '|' between rows
        int row;
        const char* column;
        char32_t character;
    };
    // row counts from 1 and column is the layout's field name. The second case reports ñ although
    // the mappable € comes first in the value; the fourth reports row 3 because the ő in row 1's
    // EAN is mappable.
    const Case cases[] = {
        {"Señor,,pcs|A,,pcs|B,,pcs", 1, "SKU", U'ñ'},
        {"A,,pcs|B,,€ñ|C,,pcs", 2, "UOM", U'ñ'}, // after a Windows-1250 character in the same value
        {"A,,pcs|B,,pcs|C,,😀", 3, "UOM", U'\U0001F600'}, // outside the basic plane
        {"A,ő,pcs|B,,pcs|C,Ω,pcs", 3, "EAN", U'Ω'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.values);
        QStringList rows;
        int ord = 0;
        for (const QString& row : QString::fromUtf8(c.values).split(u'|')) {
            const QStringList v = row.split(u',');
            // Rows are split on ',' to get sku, ean and uom, so a test value cannot itself hold a
            // comma; ord keeps the rows in input order.
            rows << QStringLiteral("(%1, '%2', '%3', '%4')").arg(++ord).arg(v[0], v[1], v[2]);
        }
        auto q = query(QStringLiteral("ZQuery4"), QStringLiteral(
            "SELECT '7300048126' AS do_id, '1' AS dopos_id, 'Hungary' AS do_co, sku, ean, 1::float8 AS qty, uom,"
            " '31/03/2025' AS rep_date FROM (VALUES %1) AS v(ord, sku, ean, uom) ORDER BY ord").arg(rows.join(u',')));
        q->Open();
        try {
            writeReportFile(exportPath(QStringLiteral("bad.csv")), inventoryReport(), *q);
            ADD_FAILURE() << "written";
        } catch (const EReportTextError& e) {
            EXPECT_EQ(e.fileName(), QStringLiteral("bad.csv"));
            EXPECT_EQ(e.row(), c.row);
            EXPECT_EQ(e.column(), QLatin1String(c.column));
            EXPECT_EQ(e.character(), c.character);
        }
        // A refused file is not left in the export folder.
        EXPECT_EQ(listing(), QStringList()) << "nothing left behind";
    }
}

} // namespace
} // namespace exporttest
