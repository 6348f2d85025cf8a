#include "collect/ReportQueries.h"

#include "db/DataSet.h"

#include <QStringList>
#include <initializer_list>

namespace reports {

namespace {

constexpr TFieldType kText = TFieldType::String;
constexpr TFieldType kFloat = TFieldType::Float;
constexpr TFieldType kInteger = TFieldType::Integer;

QString distributorIdColumn()
{
    return QStringLiteral("  '%1' AS do_id,").arg(QLatin1String(kDistributorId));
}

void setStatement(TDataSet& q, const QStringList& lines)
{
    q.clearFieldDefs();
    q.setSQL(lines);
}

// Sales lists are only read, never written back.
void addReadOnly(TDataSet& q, std::initializer_list<FieldDef> defs)
{
    for (FieldDef def : defs) {
        def.readOnly = true;
        q.addField(def);
    }
}

// Tables, joins and filters shared by the two sales lists.
const QStringList& salesFromAndWhere()
{
    static const QStringList lines{
        QStringLiteral("  FROM raktar_mozgas_fej rmf"),
        QStringLiteral("  INNER JOIN raktar_mozgas rm ON rmf.kod = rm.fej_kod"),
        QStringLiteral("  INNER JOIN tetel t ON rm.tetel_kod = t.kod"),
        QStringLiteral("  INNER JOIN partner p ON p.kod = rmf.partner_kod"),
        QStringLiteral("  INNER JOIN bizonylatszoveg_fej bf ON bf.fej_kod = rmf.kod"),
        QStringLiteral("  INNER JOIN mennyisegi_egyseg me ON me.kod = t.mennyisegi_egyseg"),
    };
    return lines;
}

const QStringList& salesFilters()
{
    static const QStringList lines{
        QStringLiteral("  WHERE (rmf.kelte >= :datum1)"),
        QStringLiteral("    AND (rmf.kelte <= :datum2)"),
        QStringLiteral("    AND (rmf.bizonylat_fajta in (5))"),
        QStringLiteral("    AND (rmf.forras_raktar_kod <> 0)"),
        QStringLiteral("    AND (t.fajta1 = 18)"),
    };
    return lines;
}

const QString kSalesOrder = QStringLiteral("  ORDER BY rmf.bizonylatszam, t.sor3");
const QString kInvoiceDate =
    QStringLiteral("  CAST(to_char(rmf.kelte, 'DD/MM/YYYY') AS character varying(10)) AS inv_date,");

} // namespace

void setUpSellOut(TDataSet& q)
{
    QStringList sql{
        QStringLiteral("SELECT"),
        distributorIdColumn(),
        QStringLiteral("  '1' AS dopos_id,"),
        QStringLiteral("  'Hungary' AS do_co,"),
        QStringLiteral("  CAST(SUBSTRING(partner_iszam FROM 1 FOR 1) as character varying(1)) AS docust_post,"),
        QStringLiteral("  p.quelmar_customer_type AS docust_type,"),
        kInvoiceDate,
        QStringLiteral("  rmf.bizonylatszam AS inv_no,"),
        QStringLiteral("  '' AS inv_line_pos,"),
        QStringLiteral("  t.sor3 AS sku,"),
        QStringLiteral("  '' AS ean,"),
        QStringLiteral("  rm.mennyiseg AS qty,"),
        QStringLiteral("  me.lang_00000409 AS uom,"),
        QStringLiteral("  'N' AS \"e-com\""),
    };
    sql << salesFromAndWhere() << salesFilters() << kSalesOrder;
    setStatement(q, sql);
    addReadOnly(q, {
                       {QStringLiteral("do_id"), kText, 255},
                       {QStringLiteral("dopos_id"), kText, 255},
                       {QStringLiteral("do_co"), kText, 255},
                       {QStringLiteral("docust_post"), kText, 1},
                       {QStringLiteral("docust_type"), kText, 2},
                       {QStringLiteral("inv_date"), kText, 10},
                       {QStringLiteral("inv_no"), kText, 30},
                       {QStringLiteral("inv_line_pos"), kText, 255},
                       {QStringLiteral("sku"), kText, 100},
                       {QStringLiteral("ean"), kText, 255},
                       {QStringLiteral("qty"), kFloat},
                       {QStringLiteral("uom"), kText, 255},
                       {QStringLiteral("e-com"), kText, 255},
                   });
}

void setUpIndirectSales(TDataSet& q)
{
    QStringList sql{
        QStringLiteral("SELECT"),
        distributorIdColumn(),
        QStringLiteral("  'Hungary' AS do_co,"),
        QStringLiteral("  bf.partner_adoszam AS ind_tax,"),
        QStringLiteral("  p.quelmar_customer_type AS docust_type,"),
        kInvoiceDate,
        QStringLiteral("  rmf.bizonylatszam AS inv_no,"),
        QStringLiteral("  '' AS inv_line_pos,"),
        QStringLiteral("  t.sor3 AS sku,"),
        QStringLiteral("  '' AS ean,"),
        QStringLiteral("  rm.mennyiseg AS qty,"),
        QStringLiteral("  me.lang_00000409 AS uom"),
    };
    sql << salesFromAndWhere()
        << QStringLiteral("  LEFT JOIN _quelmar_customer_indirekt sci ON sci.adoszam = p.adoszam")
        << salesFilters() << QStringLiteral("    AND (not (sci.kod is null))") << kSalesOrder;
    setStatement(q, sql);
    addReadOnly(q, {
                       {QStringLiteral("do_id"), kText, 255},
                       {QStringLiteral("do_co"), kText, 255},
                       {QStringLiteral("ind_tax"), kText, 20},
                       {QStringLiteral("docust_type"), kText, 2},
                       {QStringLiteral("inv_date"), kText, 10},
                       {QStringLiteral("inv_no"), kText, 30},
                       {QStringLiteral("inv_line_pos"), kText, 255},
                       {QStringLiteral("sku"), kText, 100},
                       {QStringLiteral("ean"), kText, 255},
                       {QStringLiteral("qty"), kFloat},
                       {QStringLiteral("uom"), kText, 20},
                   });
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
void setUpStock(TDataSet& q)
{
    const QStringList sql{
        QStringLiteral("SELECT"),
        distributorIdColumn(),
        QStringLiteral("  '1' AS dopos_id,"),
        QStringLiteral("  'Hungary' AS do_co,"),
        QStringLiteral("  tetel.sor3 AS sku,"),
        QStringLiteral("  '' AS ean,"),
        QStringLiteral("  null_to_zero(raktar_mozgas.mennyiseg) AS qty,"),
        QStringLiteral("  mennyisegi_egyseg.lang_00000409 AS uom,"),
        QStringLiteral("  CAST(:raktar_angol AS character varying(255)) AS rep_date,"),
        QStringLiteral("  tetel.szoveges_kod AS _min_keszlet,"),
        QStringLiteral("  tetel.sor2 AS _sor2,"),
        QStringLiteral("  tetel.lang_0000040e AS _nev"),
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
        QStringLiteral("  INNER JOIN (SELECT sor.tetel_kod,"),
        QStringLiteral("                     SUM(CASE WHEN sor.be AND sor.ki THEN sor.mennyiseg + sor.mennyiseg*-1"),
        QStringLiteral("                              WHEN sor.be THEN sor.mennyiseg"),
        QStringLiteral("                              WHEN sor.ki THEN sor.mennyiseg*-1 END) AS mennyiseg"),
        QStringLiteral("                FROM (SELECT raktar_mozgas.tetel_kod, raktar_mozgas.mennyiseg,"),
        QStringLiteral("                             (raktar_mozgas.csak_fobizonylat_tetel = 0)"),
        QStringLiteral("                             AND (raktar_mozgas.cel_raktar_kod = :raktar)"),
        QStringLiteral("                             AND ( ( (raktar_mozgas.forras_raktar_kod = 0)"),
        QStringLiteral("                                     AND ( (raktar_mozgas.netto_osszeg_huf >= 0)"),
        QStringLiteral("                                        OR (raktar_mozgas_fej.sztornozott_bizonylat_kod <> 0)"),
        QStringLiteral("                                        OR ( (raktar_mozgas.netto_osszeg_huf < 0)"),
        QStringLiteral("                                             AND (raktar_mozgas_fej.sztornozott_bizonylat_kod = 0) ) ) )"),
        QStringLiteral("                                OR (raktar_mozgas.forras_raktar_kod <> 0) ) AS be,"),
        QStringLiteral("                             (raktar_mozgas.csak_fobizonylat_tetel = 0)"),
        QStringLiteral("                             AND (raktar_mozgas.forras_raktar_kod = :raktar) AS ki"),
        QStringLiteral("                        FROM raktar_mozgas"),
        QStringLiteral("                       INNER JOIN raktar_mozgas_fej ON raktar_mozgas.fej_kod = raktar_mozgas_fej.kod"),
        QStringLiteral("                       WHERE (raktar_mozgas_fej.datum <= :datum2)"),
        QStringLiteral("                         AND (raktar_mozgas.csak_fobizonylat_tetel = 0)"),
        QStringLiteral("                         AND ( (raktar_mozgas.cel_raktar_kod = :raktar)"),
        QStringLiteral("                            OR (raktar_mozgas.forras_raktar_kod = :raktar) )) sor"),
        QStringLiteral("               WHERE sor.be OR sor.ki"),
        QStringLiteral("               GROUP BY sor.tetel_kod) raktar_mozgas ON (raktar_mozgas.tetel_kod = tetel.kod)"),
        QStringLiteral("  WHERE (tetel_tipus <> 0)"),
        QStringLiteral("    AND (fajta1 = 18)"),
        QStringLiteral("    AND ( (tetel.szoveges_kod <> '') OR (null_to_zero(raktar_mozgas.mennyiseg) <> 0) )"),
        QStringLiteral("  ORDER BY sor3"),
    };
    setStatement(q, sql);
    for (const FieldDef& def : {
             FieldDef{QStringLiteral("do_id"), kText, 255},
             FieldDef{QStringLiteral("dopos_id"), kText, 255},
             FieldDef{QStringLiteral("do_co"), kText, 255},
             FieldDef{QStringLiteral("sku"), kText, 100},
             FieldDef{QStringLiteral("ean"), kText, 255},
             FieldDef{QStringLiteral("qty"), kFloat},
             FieldDef{QStringLiteral("uom"), kText, 20},
             FieldDef{QStringLiteral("rep_date"), kText, 255},
             FieldDef{QStringLiteral("_min_keszlet"), kText, 40},
             FieldDef{QStringLiteral("_sor2"), kText, 100},
             FieldDef{QStringLiteral("_nev"), kText, 500},
         })
        q.addField(def);
}

// Lines 5 and 12 are placeholders that the inventory review rewrites before
// every open (filter and order), so the line count matters.
void setUpInventory(TDataSet& q)
{
    QStringList sql{QStringLiteral("SELECT *"), QStringLiteral("   FROM _quelmar_inventory")};
    for (int i = 0; i < 10; ++i)
        sql << QString();
    sql << QStringLiteral("   ORDER BY kod");
    setStatement(q, sql);
    for (const FieldDef& def : {
             FieldDef{QStringLiteral("kod"), kInteger, 0, false, false, true},
             FieldDef{QStringLiteral("do_id"), kText, 20, false, false},
             FieldDef{QStringLiteral("dopos_id"), kText, 20, false, false},
             FieldDef{QStringLiteral("do_co"), kText, 20, false, false},
             FieldDef{QStringLiteral("sku"), kText, 100},
             FieldDef{QStringLiteral("ean"), kText, 20, false, false},
             FieldDef{QStringLiteral("qty"), kFloat},
             FieldDef{QStringLiteral("uom"), kText, 20},
             FieldDef{QStringLiteral("rep_date"), kText, 20},
             FieldDef{QStringLiteral("_min_keszlet"), kFloat},
             FieldDef{QStringLiteral("_qty"), kFloat, 0, false, false},
             FieldDef{QStringLiteral("_nev"), kText, 200},
             FieldDef{QStringLiteral("_sor2"), kText, 100},
         })
        q.addField(def);
}

void setUpIndirectCustomers(TDataSet& q)
{
    setStatement(q, {QStringLiteral("SELECT * FROM _quelmar_customer_indirekt")});
    q.addField({QStringLiteral("kod"), kInteger, 0, false, false, true});
    q.addField({QStringLiteral("adoszam"), kText, 20});
    q.addField({QStringLiteral("nev"), kText, 200});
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
