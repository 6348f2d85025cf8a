#include "collect/ReportQueries.h"

#include "db/DataSet.h"
#include "db/Params.h"

#include <QStringList>

namespace reports {

namespace {

// A statement: "SELECT", the list's columns, then the rest; and its fields.
void setUp(TDataSet& q, const ReportList& list, const QStringList& from)
{
    q.clearFieldDefs();
    q.setSQL(QStringList{QStringLiteral("SELECT")} + selectLines(list) + from);
    addFields(q, list);
}

// Tables, joins and filters of the two sales lists; the indirect list joins
// the indirect customers and keeps their lines alone.
QStringList salesFrom(bool indirectOnly)
{
    QStringList lines{
        QStringLiteral("  FROM raktar_mozgas_fej rmf"),
        QStringLiteral("  INNER JOIN raktar_mozgas rm ON rmf.kod = rm.fej_kod"),
        QStringLiteral("  INNER JOIN tetel t ON rm.tetel_kod = t.kod"),
        QStringLiteral("  INNER JOIN partner p ON p.kod = rmf.partner_kod"),
        QStringLiteral("  INNER JOIN bizonylatszoveg_fej bf ON bf.fej_kod = rmf.kod"),
        QStringLiteral("  INNER JOIN mennyisegi_egyseg me ON me.kod = t.mennyisegi_egyseg"),
    };
    if (indirectOnly)
        lines << QStringLiteral("  LEFT JOIN _quelmar_customer_indirekt sci ON sci.adoszam = p.adoszam");
    lines << QStringLiteral("  WHERE (rmf.kelte >= :datum1)") << QStringLiteral("    AND (rmf.kelte <= :datum2)")
          << QStringLiteral("    AND (rmf.bizonylat_fajta in (5))")
          << QStringLiteral("    AND (rmf.forras_raktar_kod <> 0)") << QStringLiteral("    AND (t.fajta1 = 18)");
    if (indirectOnly)
        lines << QStringLiteral("    AND (not (sci.kod is null))");
    // The line key last: lines of one document and item (a split quantity)
    // otherwise tie, and the server returns tied rows in whatever order its
    // plan yields (with parallel workers, a different one from run to run),
    // so the same month would not give the same file twice.
    lines << QStringLiteral("  ORDER BY rmf.bizonylatszam, t.sor3, rm.kod");
    return lines;
}

} // namespace

void setUpSellOut(TDataSet& q) { setUp(q, sellOutList(), salesFrom(false)); }

void setUpIndirectSales(TDataSet& q) { setUp(q, indirectSalesList(), salesFrom(true)); }

namespace {

// The stock list's tables and joins up to the stock summary.
QStringList stockFrom()
{
    return {
        QStringLiteral("  FROM tetel"),
        QStringLiteral("  INNER JOIN tetel_fajtak f1 ON tetel.fajta1 = f1.kod"),
        QStringLiteral("  INNER JOIN tetel_fajtak f2 ON tetel.fajta2 = f2.kod"),
        QStringLiteral("  INNER JOIN tetel_fajtak f3 ON tetel.fajta3 = f3.kod"),
        QStringLiteral("  INNER JOIN tetel_fajtak f4 ON tetel.fajta4 = f4.kod"),
        QStringLiteral("  INNER JOIN tetel_fajtak f5 ON tetel.fajta5 = f5.kod"),
        QStringLiteral("  INNER JOIN tetel_fajtak f6 ON tetel.fajta6 = f6.kod"),
        QStringLiteral("  INNER JOIN mennyisegi_egyseg ON tetel.mennyisegi_egyseg = mennyisegi_egyseg.kod"),
        QStringLiteral("  INNER JOIN afa_kulcs ON tetel.afa_kulcs = afa_kulcs.kod"),
        QStringLiteral("  INNER JOIN (SELECT tetel_kod"),
        QStringLiteral("                FROM tetel_raktar"),
        QStringLiteral("               WHERE (raktar_kod = :raktar)"),
        QStringLiteral("               GROUP BY tetel_kod) tetel_raktar ON tetel.kod = tetel_raktar.tetel_kod"),
    };
}

// Inside the derived table raktar_mozgas (the stock summary) the name still
// means the ERP table; outside it means the summary. The summary reads every
// movement line once, joined once to its header, and adds up per item the
// signed quantity q of each line that counts for the warehouse :raktar:
//   be    into the warehouse: from outside (source 0) with a net amount of at
//         least 0 or on a reversing document, from outside with a negative net
//         amount on a document that reverses nothing, or from another
//         warehouse; counts +q;
//   ki    out of the warehouse; counts q*-1 (a quantity of 0 gives -0);
//   both  a move from the warehouse to itself; counts q + q*-1, which is 0
//         (NULL for a NULL quantity).
// These are the conditions of the former union of four selections (receipts
// with a non-negative amount or on a reversal, receipts with a negative amount,
// transfers in, moves out), each kept as written and joined with OR. So a NULL
// in any of their columns keeps a line out exactly where it did there: a
// receipt with a NULL net amount on a document that reverses nothing counts
// nowhere. The header's reversal key comes from the join instead of a
// sub-select per line; the header key is unique, so it is the same value, and
// a line without a header left that union at its join as well. The inner
// WHERE's last two conditions only repeat what each flag requires, so that the
// scan drops lines of other warehouses before the join.
// The single pass relies on the movement line key kod being unique: the union,
// whose rows carried it, then never merged two different lines, only the two
// rows of one line counted both in and out, and those only when its quantity
// was 0 or NULL, which changes no sum (of the 0 and the -0 the union kept
// whichever its plan happened to keep; here the line gives 0). An item is
// listed when at least one of its lines counts, also when every such line has
// a NULL quantity (a NULL sum, which null_to_zero shows as 0). Sums of
// quantities that are not whole numbers or binary fractions may differ from
// the union's in the last bits, since rows are added in another order (an
// order the union did not fix either).
QStringList stockSummary()
{
    return {
        QStringLiteral("SELECT sor.tetel_kod,"),
        QStringLiteral("       SUM(CASE WHEN sor.be AND sor.ki THEN sor.mennyiseg + sor.mennyiseg*-1"),
        QStringLiteral("                WHEN sor.be THEN sor.mennyiseg"),
        QStringLiteral("                WHEN sor.ki THEN sor.mennyiseg*-1 END) AS mennyiseg"),
        QStringLiteral("  FROM (SELECT raktar_mozgas.tetel_kod, raktar_mozgas.mennyiseg,"),
        QStringLiteral("               (raktar_mozgas.csak_fobizonylat_tetel = 0)"),
        QStringLiteral("               AND (raktar_mozgas.cel_raktar_kod = :raktar)"),
        QStringLiteral("               AND ( ( (raktar_mozgas.forras_raktar_kod = 0)"),
        QStringLiteral("                       AND ( (raktar_mozgas.netto_osszeg_huf >= 0)"),
        QStringLiteral("                          OR (raktar_mozgas_fej.sztornozott_bizonylat_kod <> 0)"),
        QStringLiteral("                          OR ( (raktar_mozgas.netto_osszeg_huf < 0)"),
        QStringLiteral("                               AND (raktar_mozgas_fej.sztornozott_bizonylat_kod = 0) ) ) )"),
        QStringLiteral("                  OR (raktar_mozgas.forras_raktar_kod <> 0) ) AS be,"),
        QStringLiteral("               (raktar_mozgas.csak_fobizonylat_tetel = 0)"),
        QStringLiteral("               AND (raktar_mozgas.forras_raktar_kod = :raktar) AS ki"),
        QStringLiteral("          FROM raktar_mozgas"),
        QStringLiteral("         INNER JOIN raktar_mozgas_fej ON raktar_mozgas.fej_kod = raktar_mozgas_fej.kod"),
        QStringLiteral("         WHERE (raktar_mozgas_fej.datum <= :datum2)"),
        QStringLiteral("           AND (raktar_mozgas.csak_fobizonylat_tetel = 0)"),
        QStringLiteral("           AND ( (raktar_mozgas.cel_raktar_kod = :raktar)"),
        QStringLiteral("              OR (raktar_mozgas.forras_raktar_kod = :raktar) )) sor"),
        QStringLiteral(" WHERE sor.be OR sor.ki"),
        QStringLiteral(" GROUP BY sor.tetel_kod"),
    };
}

QStringList stockWhere()
{
    return {
        QStringLiteral("  WHERE (tetel_tipus <> 0)"),
        QStringLiteral("    AND (fajta1 = 18)"),
        QStringLiteral("    AND ( (tetel.szoveges_kod <> '') OR (null_to_zero(raktar_mozgas.mennyiseg) <> 0) )"),
        QStringLiteral("  ORDER BY sor3"),
    };
}

// The text with its parameters as $1..$n, and their values taken from the
// stock list's, as bound.
Bound bound(TDataSet& stock, const QStringList& lines)
{
    const NamedParameterText t = toPositionalParameters(lines.join(QLatin1Char('\n')));
    Bound b{t.positional, {}};
    for (const QString& name : t.names)
        b.values << stock.ParamByName(name).Value();
    return b;
}

} // namespace

void setUpStock(TDataSet& q)
{
    QStringList summary;
    const QStringList sums = stockSummary();
    for (qsizetype i = 0; i < sums.size(); ++i)
        summary << (i == 0 ? QStringLiteral("  INNER JOIN (") : QStringLiteral("              ")) + sums[i];
    summary.last() += QStringLiteral(") raktar_mozgas ON (raktar_mozgas.tetel_kod = tetel.kod)");
    setUp(q, stockList(), stockFrom() + summary + stockWhere());
}

StockInTwo stockInTwo(TDataSet& stock)
{
    const QString table = QLatin1String(kStockSumsTable);
    QStringList sums{QStringLiteral("CREATE TEMPORARY TABLE %1 ON COMMIT DROP AS").arg(table)};
    sums << stockSummary();
    QStringList select{QStringLiteral("SELECT")};
    select << selectLines(stockList()) << stockFrom()
           << QStringLiteral("  INNER JOIN pg_temp.%1 raktar_mozgas ON (raktar_mozgas.tetel_kod = tetel.kod)").arg(table)
           << stockWhere();
    return {bound(stock, sums), bound(stock, select)};
}

void setUpIndirectCustomers(TDataSet& q)
{
    q.clearFieldDefs();
    q.setSQL(QStringLiteral("SELECT * FROM _quelmar_customer_indirekt"));
    addFields(q, indirectCustomersList());
}

void bindSalesPeriod(TDataSet& q, const Period& p)
{
    q.ParamByName(QStringLiteral("datum1")).setAsDate(p.firstDay());
    q.ParamByName(QStringLiteral("datum2")).setAsDate(p.lastDay());
}

void bindStockPeriod(TDataSet& q, const Period& p)
{
    q.ParamByName(QStringLiteral("datum2")).setAsDate(p.lastDay());
    q.ParamByName(QStringLiteral("raktar")).setAsInteger(1);
    q.ParamByName(QStringLiteral("raktar_angol")).setAsString(p.reportDateText());
}

} // namespace reports
