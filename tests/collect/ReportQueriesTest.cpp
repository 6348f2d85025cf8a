// The report statements against a small ERP fixture (report_fixture.sql):
// which lines and items they report, with which values, in which order.

#include "collect/ReportQueries.h"
#include "review/InventoryStatement.h"
#include "db/Connection.h"
#include "db/ZDataset.h"
#include "support/TestDatabase.h"

#include <QFile>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

namespace {

// Returns an empty string when the fixture file cannot be opened, which SetUp turns into a fatal
// assertion.
QString fixtureSql()
{
    QFile f(QStringLiteral(QUELMAR_SOURCE_DIR "/tests/collect/report_fixture.sql"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

struct SalesLine {
    QString invNo, sku;
    double qty;
    QString taxOrDate; // ind_tax for the indirect list, inv_date for sell-out
    // The defaulted comparison checks all four fields, and compares qty as an exact double.
    bool operator==(const SalesLine&) const = default;
};

struct StockLine {
    QString sku;
    double qty;
    bool operator==(const StockLine&) const = default;
};

// gtest uses these overloads to print readable lines when a vector comparison fails.
void PrintTo(const SalesLine& l, std::ostream* os)
{
    *os << "{" << l.invNo.toStdString() << ", " << l.sku.toStdString() << ", " << l.qty << ", "
        << l.taxOrDate.toStdString() << "}";
}

void PrintTo(const StockLine& l, std::ostream* os) { *os << "{" << l.sku.toStdString() << ", " << l.qty << "}"; }

class ReportQueriesTest : public ::testing::Test {
protected:
    // Runs the fixture script before each test, so a test that inserts or edits rows starts from
    // the state the fixture script sets up.
    void SetUp() override
    {
        REQUIRE_TEST_SERVER();
        const QString sql = fixtureSql();
        ASSERT_FALSE(sql.isEmpty()) << "fixture file missing";
        TestDatabase::shared().exec(sql);
        conn = TestDatabase::shared().windowConnection();
    }

    // Builds a query with the given object name on the test connection and lets the report's setup
    // function fill in its SQL and fields; the caller owns the query and must bind parameters and
    // open it.
    std::unique_ptr<TZQuery> query(const QString& name, void (*setUp)(TDataSet&))
    {
        auto q = std::make_unique<TZQuery>();
        q->setObjectName(name);
        q->setConnection(conn.get());
        setUp(*q);
        return q;
    }

    // Walks the open dataset from First until Eof and maps each row with read, keeping the order
    // the query returns.
    template <typename Line>
    static std::vector<Line> rows(TDataSet& q, const std::function<Line(TDataSet&)>& read)
    {
        std::vector<Line> out;
        for (q.First(); !q.Eof(); q.Next())
            out.push_back(read(q));
        return out;
    }

    static QString text(TDataSet& q, const char* field) { return q.FieldByName(QLatin1String(field)).AsString(); }

    // Sell-out lines carry inv_date as their fourth value, in the text form such as "05/03/2025".
    std::vector<SalesLine> sellOut(const Period& p)
    {
        auto q = query(QStringLiteral("ZQuery1"), reports::setUpSellOut);
        reports::bindSalesPeriod(*q, p);
        q->Open();
        return rows<SalesLine>(*q, [](TDataSet& d) {
            return SalesLine{text(d, "inv_no"), text(d, "sku"), d.FieldByName(QStringLiteral("qty")).AsFloat(),
                             text(d, "inv_date")};
        });
    }

    // Indirect lines carry ind_tax as their fourth value instead of a date.
    std::vector<SalesLine> indirect(const Period& p)
    {
        auto q = query(QStringLiteral("ZQuery2"), reports::setUpIndirectSales);
        reports::bindSalesPeriod(*q, p);
        q->Open();
        return rows<SalesLine>(*q, [](TDataSet& d) {
            return SalesLine{text(d, "inv_no"), text(d, "sku"), d.FieldByName(QStringLiteral("qty")).AsFloat(),
                             text(d, "ind_tax")};
        });
    }

    std::unique_ptr<TZConnection> conn;
};

using ColumnValues = std::vector<std::pair<QString, QString>>;

// The current row's fields, in order, with their values as text; readOnly,
// when given, is the flag every field must carry.
void expectRow(TDataSet& q, const ColumnValues& expected, std::optional<bool> readOnly)
{
    // A mismatched field count aborts the helper early, so the loop never indexes past the
    // expected list.
    ASSERT_EQ(q.FieldCount(), int(expected.size()));
    for (int i = 0; i < q.FieldCount(); ++i) {
        const TField& f = q.Fields(i);
        const std::string name = f.FieldName().toStdString();
        EXPECT_EQ(f.FieldName(), expected[size_t(i)].first);
        // Numeric fields are compared as doubles, so an expected "3" matches 3.0; other fields
        // must match the text exactly, so "" expects empty text.
        if (f.isNumeric()) {
            EXPECT_DOUBLE_EQ(f.AsFloat(), expected[size_t(i)].second.toDouble()) << name;
        } else {
            EXPECT_EQ(f.AsString(), expected[size_t(i)].second) << name;
        }
        // Every field must be non-null, even one whose expected text is empty, such as
        // inv_line_pos.
        EXPECT_FALSE(f.IsNull()) << name;
        if (readOnly) {
            EXPECT_EQ(f.ReadOnly(), *readOnly) << name;
        }
    }
}

TEST_F(ReportQueriesTest, SellOutTakesTheMonthsSalesLinesOfReportedItemsByDocumentThenItem)
{
    struct Case {
        Period period;
        std::vector<SalesLine> expected;
    };
    // February of 2023 and 2024 check that the last day of the month is included whether it is the
    // 28th or, in a leap year, the 29th.
    const std::vector<Case> cases{
        // First and last day in; the day before and after (by issue date), another
        // kind, no source warehouse and a non-18 item out.
        {{2025, 3},
         {{"SZ-0001", "QA100", 1, "01/03/2025"},
          {"SZ-0001", "QA200", 2, "01/03/2025"},
          {"SZ-0002", "QA100", 4, "31/03/2025"},
          {"SZ-0003", "QA100", 3, "05/03/2025"}}},
        {{2023, 2}, {{"SZ-2302", "QA100", 1, "28/02/2023"}}},
        {{2024, 2}, {{"SZ-2402", "QA100", 1, "29/02/2024"}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sellOut(c.period), c.expected) << c.period.year << "-" << c.period.month;
}

// One item twice on one document: the lines come in the order of their keys,
// not in the order the table happens to hold them.
TEST_F(ReportQueriesTest, SalesLinesOfOneDocumentAndItemComeInLineOrder)
{
    // The row with key 100 is inserted before the row with key 90, so a result in insertion order
    // would show 8 before 9.
    TestDatabase::shared().exec(QStringLiteral(
        "INSERT INTO raktar_mozgas (kod, fej_kod, tetel_kod, mennyiseg) VALUES (100, 203, 102, 8);"
        "INSERT INTO raktar_mozgas (kod, fej_kod, tetel_kod, mennyiseg) VALUES (90, 203, 102, 9);"));
    // Under key order, the key-90 line (qty 9) comes before the key-100 line (qty 8), both after
    // the fixture's qty-1 line.
    const std::vector<SalesLine> sellOutLines{
        {"SZ-0001", "QA100", 1, "01/03/2025"},
        {"SZ-0001", "QA100", 9, "01/03/2025"},
        {"SZ-0001", "QA100", 8, "01/03/2025"},
        {"SZ-0001", "QA200", 2, "01/03/2025"},
        {"SZ-0002", "QA100", 4, "31/03/2025"},
        {"SZ-0003", "QA100", 3, "05/03/2025"},
    };
    EXPECT_EQ(sellOut({2025, 3}), sellOutLines);
    const std::vector<SalesLine> indirectLines{
        {"SZ-0001", "QA100", 1, "11111111-2-13"},
        {"SZ-0001", "QA100", 9, "11111111-2-13"},
        {"SZ-0001", "QA100", 8, "11111111-2-13"},
        {"SZ-0001", "QA200", 2, "11111111-2-13"},
        {"SZ-0002", "QA100", 4, "11111111-9-99"},
    };
    // The indirect list has no SZ-0003, as in the next test, but shows the same in-document order.
    EXPECT_EQ(indirect({2025, 3}), indirectLines);
}

TEST_F(ReportQueriesTest, IndirectSalesMatchThePartnerRecordAndShowThePrintedTaxNumber)
{
    // SZ-0002: printed number differs from the listed one, still reported with it.
    // SZ-0003: printed number listed, partner record not: left out.
    const std::vector<SalesLine> expected{
        {"SZ-0001", "QA100", 1, "11111111-2-13"},
        {"SZ-0001", "QA200", 2, "11111111-2-13"},
        {"SZ-0002", "QA100", 4, "11111111-9-99"},
    };
    EXPECT_EQ(indirect({2025, 3}), expected);
}

// One row of each list of March 2025, field by field: every column in order
// with its value, the read-only flag where the list sets it, and the types and
// sizes the report files rely on.
TEST_F(ReportQueriesTest, OneRowOfEachListCarriesEveryColumnInOrder)
{
    // A type or size left empty is not checked for that field.
    struct FieldShape {
        const char* field;
        std::optional<TFieldType> type;
        std::optional<int> size;
    };
    struct Case {
        const char* name; // the list's object name
        void (*setUp)(TDataSet&);
        void (*bind)(TDataSet&, const Period&);
        const char* keyField; // the row is found by this field's value
        QString key;
        ColumnValues expected;
        std::optional<bool> readOnly; // the flag every field carries; none: not checked
        std::vector<FieldShape> shapes;
    };
    // Each case opens one list for March 2025 and checks the single row found by its key.
    const std::vector<Case> cases{
        {"ZQuery1", reports::setUpSellOut, reports::bindSalesPeriod, "inv_no", QStringLiteral("SZ-0003"),
         {
             {"do_id", "7300048126"}, {"dopos_id", "1"},        {"do_co", "Hungary"},  {"docust_post", "6"},
             {"docust_type", "B2"},   {"inv_date", "05/03/2025"}, {"inv_no", "SZ-0003"}, {"inv_line_pos", ""},
             {"sku", "QA100"},        {"ean", ""},              {"qty", "3"},          {"uom", "pcs"},
             {"e-com", "N"},
         },
         true,
         {{"docust_post", std::nullopt, 1}}},
        {"ZQuery2", reports::setUpIndirectSales, reports::bindSalesPeriod, "inv_no", QStringLiteral("SZ-0002"),
         {
             {"do_id", "7300048126"}, {"do_co", "Hungary"},     {"ind_tax", "11111111-9-99"},
             {"docust_type", "A1"},   {"inv_date", "31/03/2025"}, {"inv_no", "SZ-0002"},
             {"inv_line_pos", ""},    {"sku", "QA100"},         {"ean", ""},
             {"qty", "4"},            {"uom", "pcs"},
         },
         true,
         {}},
        {"ZQuery3", reports::setUpStock, reports::bindStockPeriod, "sku", QStringLiteral("S12"),
         {
             {"do_id", "7300048126"}, {"dopos_id", "1"}, {"do_co", "Hungary"},       {"sku", "S12"},
             {"ean", ""},             {"qty", "0"},      {"uom", "pcs"},           {"rep_date", "31/03/2025"},
             {"_min_keszlet", "5"},   {"_sor2", "S2-12"}, {"_nev", "Kávé 12"},
         },
         std::nullopt,
         {{"qty", TFieldType::Float, std::nullopt}, {"_min_keszlet", TFieldType::String, std::nullopt}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto q = query(QLatin1String(c.name), c.setUp);
        c.bind(*q, {2025, 3});
        q->Open();
        // If the key is not found, the current row would be meaningless, so the case stops here.
        ASSERT_TRUE(q->Locate(QLatin1String(c.keyField), c.key));
        expectRow(*q, c.expected, c.readOnly);
        for (const FieldShape& shape : c.shapes) {
            const TField& f = q->FieldByName(QLatin1String(shape.field));
            if (shape.type) {
                EXPECT_EQ(f.DataType(), *shape.type) << shape.field;
            }
            if (shape.size) {
                EXPECT_EQ(f.Size(), *shape.size) << shape.field;
            }
        }
    }
}

TEST_F(ReportQueriesTest, StockSumsTheSignedMovementsOfWarehouseOneUpToTheLastDay)
{
    struct Case {
        Period period;
        QString repDate;
        std::vector<StockLine> expected;
    };
    // S10 shows 11111 in March 2025, 111 in February 2024 and 1 in February 2023, so the stock is
    // summed from the beginning up to each period's last day.
    const std::vector<Case> cases{
        {{2025, 3},
         "31/03/2025",
         {
             {"S01", 10},    // receipt, positive net (two warehouse rows: still once)
             {"S02", 8},     // negative net on a plain document; two equal lines both count
             {"S03", 4},     // 6 received, reversal with negative net -2
             {"S04", 1},     // the null-net line counts nowhere
             {"S05", 3},     // null net on a reversing document counts
             {"S06", 6},     // transfer from warehouse 2 into 1
             {"S07", 5},     // 10 in, 4 to warehouse 2, 1 out to nowhere
             {"S08", 8},     // 1 -> 1 leaves it unchanged
             {"S09", 9},     // main-document-only lines never count
             {"S10", 11111}, // no lower bound; last day in, later document date out
             {"S12", 0},     // stock 0 but a text code
         }},
        {{2023, 2}, "28/02/2023", {{"S10", 1}}},
        {{2024, 2}, "29/02/2024", {{"S10", 111}}},
    };
    for (const Case& c : cases) {
        auto q = query(QStringLiteral("ZQuery3"), reports::setUpStock);
        reports::bindStockPeriod(*q, c.period);
        q->Open();
        std::vector<StockLine> got;
        // Every row of a period carries the same report-date text, which is that period's last
        // day.
        for (q->First(); !q->Eof(); q->Next()) {
            got.push_back({text(*q, "sku"), q->FieldByName(QStringLiteral("qty")).AsFloat()});
            EXPECT_EQ(text(*q, "rep_date"), c.repDate);
        }
        EXPECT_EQ(got, c.expected) << c.period.year << "-" << c.period.month;
    }
}

TEST_F(ReportQueriesTest, PeriodBindingSendsDatesAnIntegerWarehouseAndTheReportDateText)
{
    struct Case {
        Period period;
        QDate first, last;
        QString repDate;
    };
    // The cases cover a non-leap February, a leap February and December, where the last day falls
    // just before the year changes.
    const std::vector<Case> cases{
        {{2023, 2}, {2023, 2, 1}, {2023, 2, 28}, "28/02/2023"},
        {{2024, 2}, {2024, 2, 1}, {2024, 2, 29}, "29/02/2024"},
        {{2100, 12}, {2100, 12, 1}, {2100, 12, 31}, "31/12/2100"},
    };
    for (const Case& c : cases) {
        auto sales = query(QStringLiteral("ZQuery1"), reports::setUpSellOut);
        reports::bindSalesPeriod(*sales, c.period);
        EXPECT_EQ(sales->ParamByName(QStringLiteral("datum1")).Value(), QVariant(c.first));
        EXPECT_EQ(sales->ParamByName(QStringLiteral("datum2")).Value(), QVariant(c.last));

        auto stock = query(QStringLiteral("ZQuery3"), reports::setUpStock);
        reports::bindStockPeriod(*stock, c.period);
        // The stock query takes exactly these three parameters and no first-day date.
        EXPECT_EQ(stock->Params().count(), 3) << "datum2, raktar, raktar_angol";
        EXPECT_EQ(stock->ParamByName(QStringLiteral("datum2")).Value(), QVariant(c.last));
        // The warehouse parameter's value converts to the integer 1.
        EXPECT_EQ(stock->ParamByName(QStringLiteral("raktar")).Value().toInt(), 1);
        EXPECT_EQ(stock->ParamByName(QStringLiteral("raktar_angol")).Value(), QVariant(c.repDate));
    }
}

TEST_F(ReportQueriesTest, InventoryStatementHasThirteenLinesWhoseFilterAndOrderLinesCanBeReplaced)
{
    TestDatabase::shared().exec(QStringLiteral(
        "INSERT INTO _quelmar_inventory (sku, qty, _qty) VALUES ('B1', 1, 1), ('A1', 2, 2), ('B2', 3, 3)"));
    auto q = query(QStringLiteral("ZQuery4"), inventory::setUpList);
    // The statement has 13 lines: SELECT, FROM, ten empty lines at indices 2 to 11, and ORDER BY
    // at index 12.
    QStringList expectedLines{QStringLiteral("SELECT *"), QStringLiteral("   FROM _quelmar_inventory")};
    for (int i = 0; i < 10; ++i)
        expectedLines << QString();
    expectedLines << QStringLiteral("   ORDER BY kod");
    EXPECT_EQ(q->SQL(), expectedLines);

    auto skus = [&] {
        QStringList out;
        for (q->First(); !q->Eof(); q->Next())
            out << text(*q, "sku");
        return out;
    };
    q->Open();
    // Sorted by kod, the rows come back in the order they were inserted.
    EXPECT_EQ(skus(), (QStringList{"B1", "A1", "B2"}));
    // The query is closed before its SQL lines are replaced and reopened.
    q->Close();

    q->SQL()[5] = QStringLiteral("  WHERE sku LIKE 'B%'");
    q->SQL()[12] = QStringLiteral("  order by sku DESC");
    q->Open();
    EXPECT_EQ(skus(), (QStringList{"B2", "B1"}));

    // The working table takes corrections of qty.
    q->First();
    q->Edit();
    q->FieldByName(QStringLiteral("qty")).setValue(7.5);
    q->Post();
    // Reading the table through the other connection shows that Post wrote the new qty to the
    // database.
    EXPECT_EQ(conn->execute(QStringLiteral("SELECT qty FROM _quelmar_inventory WHERE sku = 'B2'")).text(0, 0),
              QStringLiteral("7.5"));
}

TEST_F(ReportQueriesTest, WorkingTableFieldsShowWhatTheGridShowsAndMatchTheTables)
{
    struct Case {
        const char* name;
        void (*setUp)(TDataSet&);
        QStringList fields, visible;
    };
    const std::vector<Case> cases{
        {"ZQuery4", inventory::setUpList,
         {"kod", "do_id", "dopos_id", "do_co", "sku", "ean", "qty", "uom", "rep_date", "_min_keszlet", "_qty", "_nev",
          "_sor2"},
         {"sku", "qty", "uom", "rep_date", "_min_keszlet", "_nev", "_sor2"}},
        {"ZQuery5", reports::setUpIndirectCustomers, {"kod", "adoszam", "nev"}, {"adoszam", "nev"}},
    };
    for (const Case& c : cases) {
        auto q = query(QLatin1String(c.name), c.setUp);
        q->Open(); // every declared field must exist in the table
        QStringList fields, visible;
        for (int i = 0; i < q->FieldCount(); ++i) {
            const TField& f = q->Fields(i);
            fields << f.FieldName();
            if (f.Visible())
                visible << f.FieldName();
            EXPECT_FALSE(f.ReadOnly()) << c.name << " " << f.FieldName().toStdString();
            // Only kod is required; every other field may be left empty.
            EXPECT_EQ(f.Required(), f.FieldName() == QLatin1String("kod")) << c.name;
        }
        EXPECT_EQ(fields, c.fields) << c.name;
        EXPECT_EQ(visible, c.visible) << c.name;
        // Both lists share the same kind of integer key field.
        EXPECT_EQ(q->FieldByName(QStringLiteral("kod")).DataType(), TFieldType::Integer) << c.name;
        EXPECT_TRUE(q->CanModify()) << c.name;
    }
}

TEST_F(ReportQueriesTest, IndirectCustomerListTakesNewRowsWithKeysFromTheDatabase)
{
    auto q = query(QStringLiteral("ZQuery5"), reports::setUpIndirectCustomers);
    q->Open();
    // The fixture holds exactly one indirect customer.
    ASSERT_EQ(q->RecordCount(), 1);
    q->Append();
    q->FieldByName(QStringLiteral("adoszam")).setAsString(QStringLiteral("22222222-2-42"));
    q->FieldByName(QStringLiteral("nev")).setAsString(QStringLiteral("Második Bt."));
    q->Post();
    // The new row's kod is positive after Post, so the key came back from the database rather than
    // from the client.
    EXPECT_GT(q->FieldByName(QStringLiteral("kod")).AsInteger(), 0);

    // The new entry takes effect in the indirect report: SZ-0003 now appears.
    const auto lines = indirect({2025, 3});
    // With the new customer record, SZ-0003 now matches and comes last, after the SZ-0001 and
    // SZ-0002 lines.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[3], (SalesLine{"SZ-0003", "QA100", 3, "11111111-2-13"}));
}

} // namespace
