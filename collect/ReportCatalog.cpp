/*
 * Describes each list once as a function-local static built from shared constexpr columns, so
 * every caller gets a reference to the same list for the program's lifetime. The sales lists pass
 * through readOnly, which marks every column of its own copy. selectLines turns a list's sources
 * into the lines of a SELECT, and fieldDef with addFields turns the same columns into field
 * declarations. The statement and the declared fields therefore come from one description.
 */
#include "collect/ReportCatalog.h"

#include "db/DataSet.h"

#include <QRegularExpression>
#include <string_view>

namespace reports {
namespace {

constexpr TFieldType kText = TFieldType::String;
constexpr TFieldType kFloat = TFieldType::Float;
constexpr TFieldType kInteger = TFieldType::Integer;

// The distributor identifier as the statements write it.
constexpr const char* kDistributorIdText = "'7300048126'";
// substr(1, …) skips the opening quote, so the check fails to compile unless the quoted text holds
// exactly kDistributorId after that quote.
static_assert(std::string_view(kDistributorIdText).substr(1, std::string_view(kDistributorId).size())
                  == std::string_view(kDistributorId));

// The columns both sales lists share.
constexpr ReportColumn kDistributor{.name = "do_id", .size = 255, .source = kDistributorIdText, .gridWidth = 100,
                                    .fileColumn = "DO_ID"};
// A quoted source is an SQL literal, so every row of the list carries this same text.
constexpr ReportColumn kCountry{.name = "do_co", .size = 255, .source = "'Hungary'", .gridWidth = 100,
                                .fileColumn = "DO_CO"};
// With no gridWidth given, the column takes kDefaultGridWidth, the grid's default width.
constexpr ReportColumn kCustomerType{.name = "docust_type", .size = 2, .source = "p.quelmar_customer_type",
                                     .fileColumn = "DOCUST_TYPE"};
// The server formats the date as DD/MM/YYYY, which is exactly the 10 characters the field's size
// allows.
constexpr ReportColumn kInvoiceDate{.name = "inv_date", .size = 10,
                                    .source = "CAST(to_char(rmf.kelte, 'DD/MM/YYYY') AS character varying(10))",
                                    .fileColumn = "INV_DATE"};
constexpr ReportColumn kInvoiceNo{.name = "inv_no", .size = 30, .source = "rmf.bizonylatszam", .gridWidth = 120,
                                  .fileColumn = "INV_NO"};
constexpr ReportColumn kLinePosition{.name = "inv_line_pos", .size = 255, .source = "''", .gridWidth = 85,
                                     .fileColumn = "INV_LINE_POS"};
constexpr ReportColumn kItemCode{.name = "sku", .size = 100, .source = "t.sor3", .gridWidth = 120,
                                 .fileColumn = "SKU"};
constexpr ReportColumn kEan{.name = "ean", .size = 255, .source = "''", .gridWidth = 70, .fileColumn = "EAN"};
// A float column has no size; size only counts characters for texts.
constexpr ReportColumn kLineQty{.name = "qty", .type = kFloat, .source = "rm.mennyiseg", .gridWidth = 65,
                                .fileColumn = "QTY"};

// Sales lists are only read, never written back.
ReportList readOnly(ReportList list)
{
    // The list arrives by value, so only this copy is marked and the shared constexpr columns stay
    // unchanged.
    for (ReportColumn& c : list.columns)
        c.readOnly = true;
    return list;
}

} // namespace

const ReportList& sellOutList()
{
    // Built on the first call only; later calls return the same object.
    static const ReportList list = readOnly({.columns = {
        kDistributor,
        {.name = "dopos_id", .size = 255, .source = "'1'", .gridWidth = 70, .fileColumn = "DOPOS_ID"},
        kCountry,
        {.name = "docust_post", .size = 1,
         .source = "CAST(SUBSTRING(partner_iszam FROM 1 FOR 1) as character varying(1))",
         .fileColumn = "DOCUST_POST"},
        kCustomerType,
        kInvoiceDate,
        kInvoiceNo,
        kLinePosition,
        kItemCode,
        kEan,
        kLineQty,
        {.name = "uom", .size = 255, .source = "me.lang_00000409", .gridWidth = 70, .fileColumn = "UOM"},
        {.name = "e-com", .size = 255, .source = "'N'", .gridWidth = 70, .fileColumn = "E-COM"},
    }});
    return list;
}

const ReportList& indirectSalesList()
{
    // Compared with sell-out, this list has ind_tax in place of dopos_id and docust_post, no e-com
    // column, and a uom of 20 characters instead of 255.
    static const ReportList list = readOnly({.columns = {
        kDistributor,
        kCountry,
        {.name = "ind_tax", .size = 20, .source = "bf.partner_adoszam", .fileColumn = "IND_TAX"},
        kCustomerType,
        kInvoiceDate,
        kInvoiceNo,
        kLinePosition,
        kItemCode,
        kEan,
        kLineQty,
        {.name = "uom", .size = 20, .source = "me.lang_00000409", .gridWidth = 70, .fileColumn = "UOM"},
    }});
    return list;
}

const ReportList& stockList()
{
    // This list is not passed through readOnly, and each column is kept out of the grid. The three
    // underscore columns have no fileColumn, so they are never written to the report file.
    // rep_date takes its text from the :raktar_angol parameter.
    static const ReportList list{.columns = {
        {.name = "do_id", .size = 255, .source = kDistributorIdText, .gridWidth = kNotInGrid},
        {.name = "dopos_id", .size = 255, .source = "'1'", .gridWidth = kNotInGrid},
        {.name = "do_co", .size = 255, .source = "'Hungary'", .gridWidth = kNotInGrid},
        {.name = "sku", .size = 100, .source = "tetel.sor3", .gridWidth = kNotInGrid},
        {.name = "ean", .size = 255, .source = "''", .gridWidth = kNotInGrid},
        {.name = "qty", .type = kFloat, .source = "null_to_zero(raktar_mozgas.mennyiseg)", .gridWidth = kNotInGrid},
        {.name = "uom", .size = 20, .source = "mennyisegi_egyseg.lang_00000409", .gridWidth = kNotInGrid},
        {.name = "rep_date", .size = 255, .source = "CAST(:raktar_angol AS character varying(255))",
         .gridWidth = kNotInGrid},
        // The item's text code, which holds its minimum stock as text.
        {.name = "_min_keszlet", .size = 40, .source = "tetel.szoveges_kod", .gridWidth = kNotInGrid},
        {.name = "_sor2", .size = 100, .source = "tetel.sor2", .gridWidth = kNotInGrid},
        {.name = "_nev", .size = 500, .source = "tetel.lang_0000040e", .gridWidth = kNotInGrid},
    }};
    return list;
}

const ReportList& inventoryList()
{
    // This list has no sources, so no selectLines output is built from it. Its _min_keszlet is a
    // float, while the stock list delivers it as text. gridOrder stores kod after do_id, although
    // kod is the first field.
    static const ReportList list{
        .columns = {
            {.name = "kod", .type = kInteger, .visible = false, .required = true},
            {.name = "do_id", .size = 20, .gridWidth = 100, .fileColumn = "DO_ID", .visible = false},
            {.name = "dopos_id", .size = 20, .gridWidth = 70, .fileColumn = "DOPOS_ID", .visible = false},
            {.name = "do_co", .size = 20, .gridWidth = 100, .fileColumn = "DO_CO", .visible = false},
            {.name = "sku", .size = 100, .gridWidth = 120, .fileColumn = "SKU"},
            {.name = "ean", .size = 20, .gridWidth = 70, .fileColumn = "EAN", .visible = false},
            {.name = "qty", .type = kFloat, .gridWidth = 65, .fileColumn = "QTY"},
            {.name = "uom", .size = 20, .gridWidth = 70, .fileColumn = "UOM"},
            {.name = "rep_date", .size = 20, .gridWidth = 120, .fileColumn = "REP_DATE"},
            {.name = "_min_keszlet", .type = kFloat, .gridWidth = 65},
            {.name = "_qty", .type = kFloat, .visible = false},
            {.name = "_nev", .size = 200},
            {.name = "_sor2", .size = 100},
        },
        .gridOrder = {"do_id", "kod", "dopos_id", "do_co", "sku", "ean", "qty", "uom", "rep_date", "_min_keszlet",
                      "_qty", "_sor2", "_nev"},
    };
    return list;
}

const ReportList& indirectCustomersList()
{
    // kod is hidden and kept out of the grid; the other two columns use the grid's default width.
    static const ReportList list{.columns = {
        {.name = "kod", .type = kInteger, .gridWidth = kNotInGrid, .visible = false, .required = true},
        {.name = "adoszam", .size = 20},
        {.name = "nev", .size = 200},
    }};
    return list;
}

FieldDef fieldDef(const ReportColumn& c)
{
    // Only the field facts are carried over; source, gridWidth and fileColumn stay in the catalog.
    return FieldDef{.name = QString::fromLatin1(c.name),
                    .type = c.type,
                    .size = c.size,
                    .readOnly = c.readOnly,
                    .visible = c.visible,
                    .required = c.required};
}

void addFields(TDataSet& q, const ReportList& list)
{
    for (const ReportColumn& c : list.columns)
        q.addField(fieldDef(c));
}

QStringList selectLines(const ReportList& list)
{
    // A plain name starts with a lower-case letter or an underscore, followed by lower-case
    // letters, digits or underscores. "e-com" fails on its hyphen and becomes "\"e-com\"", and an
    // upper-case letter would also force quoting.
    static const QRegularExpression plain(QStringLiteral("^[a-z_][a-z0-9_]*$"));
    QStringList lines;
    for (size_t i = 0; i < list.columns.size(); ++i) {
        const ReportColumn& c = list.columns[i];
        const QString name = QString::fromLatin1(c.name);
        // Unquoted names reach the client in lower case; "e-com" must be quoted
        // to keep its hyphen.
        const QString alias = plain.match(name).hasMatch() ? name : QLatin1Char('"') + name + QLatin1Char('"');
        // For kCountry in mid-list this gives "  'Hungary' AS do_co,". The last column gets no
        // comma, so the FROM lines can follow directly.
        lines << QStringLiteral("  %1 AS %2%3")
                     .arg(QLatin1String(c.source), alias,
                          i + 1 < list.columns.size() ? QStringLiteral(",") : QString());
    }
    return lines;
}

} // namespace reports
