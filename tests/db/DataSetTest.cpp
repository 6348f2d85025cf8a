/*
 * Runs datasets and the connection against a live database through the DbTest fixture, which
 * supplies conn and a query() factory. The tests use the scratch table, which has a generated key
 * kod, a name cut to 10 characters, a qty limited by a CHECK, and a note with a default value;
 * each test expects the table to start empty. Changes reach the table on Post, on a move with
 * pending edits, or through ApplyUpdates when updates are cached, and countRows checks the results
 * with separate SQL on conn.
 */
#include "DbFixture.h"

#include "db/Errors.h"

#include <QDate>
#include <cstring>

namespace {

using DataSetTest = DbTest;

// The condition is pasted into the SQL text. The default "true" counts every row, and the single
// cell comes back as text before it is turned into an int.
int countRows(TZConnection& c, const QString& where = QStringLiteral("true"))
{
    return c.execute(QStringLiteral("SELECT count(*) FROM scratch WHERE ") + where).text(0, 0).toInt();
}

TEST_F(DataSetTest, ClosedDatasetRaisesWithItsName)
{
    // The name is given explicitly so that the error message can be checked against it.
    auto q = query(QStringLiteral("SELECT * FROM scratch"), QStringLiteral("ZQuery4"));
    // Each operation runs on a dataset that was never opened. FAIL() is reached only if no
    // EDatabaseError is thrown.
    for (auto op : std::initializer_list<std::function<void()>>{[&] { q->First(); }, [&] { q->Next(); },
                                                                 [&] { q->Edit(); }, [&] { q->Append(); }}) {
        try {
            op();
            FAIL() << "no error on a closed dataset";
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("ZQuery4: Cannot perform this operation on a closed dataset"));
        }
    }
}

TEST_F(DataSetTest, BindsDatesIntegersAndTextAsRealParameters)
{
    // :n appears twice but is bound once. ':x' sits inside quotes, so it is a literal and not a
    // parameter.
    auto q = query(QStringLiteral("SELECT :d::date + 1 AS next_day, :n * 2 AS twice, :t AS echoed, "
                                  "':x' AS literal, :n + 0 AS again"));
    q->ParamByName(QStringLiteral("d")).setAsDate(QDate(2024, 2, 28));
    q->ParamByName(QStringLiteral("n")).setAsInteger(21);
    // Quotes and semicolons come back unchanged, which shows the text travels as a bound value
    // rather than spliced into the SQL.
    q->ParamByName(QStringLiteral("t")).setAsString(QStringLiteral("O'Brien; DROP TABLE scratch; --"));
    q->Open();
    // The field lookup ignores letter case. The date 2024 is a leap year, so 28 February plus one
    // day is 29 February.
    EXPECT_EQ(q->FieldByName(QStringLiteral("NEXT_DAY")).AsString(), QStringLiteral("2024-02-29"));
    EXPECT_EQ(q->FieldByName(QStringLiteral("twice")).AsInteger(), 42);
    EXPECT_EQ(q->FieldByName(QStringLiteral("echoed")).AsString(), QStringLiteral("O'Brien; DROP TABLE scratch; --"));
    EXPECT_EQ(q->FieldByName(QStringLiteral("literal")).AsString(), QStringLiteral(":x"));
    EXPECT_EQ(q->FieldByName(QStringLiteral("again")).AsInteger(), 21);
}

TEST_F(DataSetTest, DeclaredFieldsMustExistAndExtraColumnsAreIgnored)
{
    auto q = query(QStringLiteral("SELECT 'abcdef'::text AS code, 2.5::float8 AS qty, 1 AS extra"));
    // A width of 3 cuts "abcdef" to "abc". The extra column has no declared field and is not
    // added, so FieldCount is 2.
    q->addField({QStringLiteral("code"), TFieldType::String, 3});
    q->addField({QStringLiteral("qty"), TFieldType::Float});
    q->Open();
    EXPECT_EQ(q->FieldCount(), 2);
    EXPECT_EQ(q->FieldByName(QStringLiteral("code")).AsString(), QStringLiteral("abc")) << "cut to the width";
    EXPECT_DOUBLE_EQ(q->FieldByName(QStringLiteral("qty")).AsFloat(), 2.5);
    q->Close();

    q->addField({QStringLiteral("missing"), TFieldType::String, 10});
    try {
        q->Open();
        FAIL();
    } catch (const EDatabaseError& e) {
        // Without an explicit name the query reports itself as ZQuery1.
        EXPECT_EQ(e.message(), QStringLiteral("ZQuery1: Field 'missing' not found"));
    }
    // A failed Open leaves the dataset closed.
    EXPECT_FALSE(q->Active());
}

TEST_F(DataSetTest, InsertEditDeleteReachTheTableAndTheKeyComesBack)
{
    auto q = query(QStringLiteral("SELECT * FROM scratch ORDER BY kod"));
    q->Open();
    q->Append();
    q->FieldByName(QStringLiteral("name")).setAsString(QStringLiteral("árvíztűrő tükörfúrógép"));
    q->FieldByName(QStringLiteral("qty")).setAsString(QStringLiteral("3"));
    q->Post();
    // After Post, the key generated by the table is present in the current row, along with the
    // column default for note.
    const qint64 kod = q->FieldByName(QStringLiteral("kod")).AsInteger();
    EXPECT_GT(kod, 0);
    EXPECT_EQ(q->FieldByName(QStringLiteral("note")).AsString(), QStringLiteral("fresh")) << "defaults arrive";
    // Ten characters: the nine letters of the first word plus the space.
    EXPECT_EQ(q->FieldByName(QStringLiteral("name")).AsString(), QStringLiteral("árvíztűrő ")) << "cut to 10";
    EXPECT_EQ(countRows(*conn, QStringLiteral("name = 'árvíztűrő ' AND qty = 3")), 1);

    q->Edit();
    q->FieldByName(QStringLiteral("qty")).setValue(7.25);
    q->Post();
    EXPECT_EQ(countRows(*conn, QStringLiteral("kod = %1 AND qty = 7.25").arg(kod)), 1);

    q->Delete();
    EXPECT_EQ(countRows(*conn), 0);
    EXPECT_TRUE(q->IsEmpty());
}

TEST_F(DataSetTest, AMovePostsAChangedRowAndDropsAnUnchangedOne)
{
    // Edit followed by a move posts the change; an unchanged Edit followed by a move leaves browse
    // mode; an Append with nothing typed is dropped without inserting.
    conn->execute(QStringLiteral("INSERT INTO scratch (name, qty) VALUES ('a', 1), ('b', 2)"));
    auto q = query(QStringLiteral("SELECT * FROM scratch ORDER BY kod"));
    q->Open();
    q->Edit();
    q->FieldByName(QStringLiteral("qty")).setAsString(QStringLiteral("10"));
    q->Next();
    EXPECT_EQ(q->State(), dsBrowse);
    EXPECT_EQ(countRows(*conn, QStringLiteral("name = 'a' AND qty = 10")), 1);

    q->Edit(); // no change
    q->Prior();
    EXPECT_EQ(q->State(), dsBrowse);
    EXPECT_EQ(q->RecNo(), 1);

    q->Append(); // nothing typed: dropped by the move
    q->First();
    EXPECT_EQ(q->RecordCount(), 2);
    EXPECT_EQ(countRows(*conn), 2);
}

TEST_F(DataSetTest, ARefusedPostRaisesAndKeepsTheRowInEdit)
{
    conn->execute(QStringLiteral("INSERT INTO scratch (name, qty) VALUES ('a', 1), ('b', 2)"));
    auto q = query(QStringLiteral("SELECT * FROM scratch ORDER BY kod"));
    q->Open();
    q->Edit();
    q->FieldByName(QStringLiteral("qty")).setValue(-5000.0); // the CHECK refuses it
    // The CHECK refusal surfaces from the move as EZSQLException. The dataset stays in edit mode,
    // on the same row, with the typed value.
    EXPECT_THROW(q->Next(), EZSQLException);
    EXPECT_EQ(q->State(), dsEdit);
    EXPECT_EQ(q->RecNo(), 1) << "the move did not happen";
    EXPECT_DOUBLE_EQ(q->FieldByName(QStringLiteral("qty")).AsFloat(), -5000.0);
    // Cancel restores the value the row held before Edit.
    q->Cancel();
    EXPECT_DOUBLE_EQ(q->FieldByName(QStringLiteral("qty")).AsFloat(), 1.0);
}

TEST_F(DataSetTest, NumberTextFollowsTheRules)
{
    conn->execute(QStringLiteral("INSERT INTO scratch (name, qty) VALUES ('a', 1)"));
    auto q = query(QStringLiteral("SELECT * FROM scratch"));
    q->Open();
    q->Edit();
    TField& qty = q->FieldByName(QStringLiteral("qty"));
    // Text that is not a number raises EConvertError, while empty text stores null.
    EXPECT_THROW(qty.setAsString(QStringLiteral("12x")), EConvertError);
    qty.setAsString(QString());
    EXPECT_TRUE(qty.IsNull()) << "an empty text stores null";
    q->Post();
    EXPECT_EQ(countRows(*conn, QStringLiteral("qty IS NULL")), 1);
}

TEST_F(DataSetTest, LocateFindsByKeyAndReadOnlyDatasetsRefuseEditing)
{
    conn->execute(QStringLiteral("INSERT INTO scratch (name) SELECT 'n' || g FROM generate_series(1, 5) g"));
    auto q = query(QStringLiteral("SELECT * FROM scratch ORDER BY kod"));
    q->Open();
    // valueAt counts rows from 0, so row 2 is the record that RecNo reports as 3.
    const qint64 third = q->valueAt(2, q->FieldByName(QStringLiteral("kod")).Index()).toLongLong();
    EXPECT_TRUE(q->Locate(QStringLiteral("kod"), third));
    EXPECT_EQ(q->RecNo(), 3);
    // A failed Locate leaves the current record where it was.
    EXPECT_FALSE(q->Locate(QStringLiteral("kod"), 999999));
    EXPECT_EQ(q->RecNo(), 3);

    // The join query yields a dataset that refuses Edit with a read-only error.
    auto joined = query(QStringLiteral("SELECT s.* FROM scratch s JOIN scratch t ON t.kod = s.kod"));
    joined->Open();
    try {
        joined->Edit();
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("ZQuery1: Cannot modify a read-only dataset"));
    }
}

// Cached inserts go out together, in one COPY, exactly as posted: texts that
// need escaping, NULLs and doubles that must read back bit for bit. They are
// not read back; the keys show after the next open.
TEST_F(DataSetTest, CachedInsertsAreSentTogetherExactlyAsPosted)
{
    // The first five texts hold characters that need escaping in COPY text format, including a
    // literal \N that must not turn into NULL. QString() is sent as NULL.
    const QString awkward[] = {QStringLiteral("tab\there"), QStringLiteral("line\nfeed"),
                               QStringLiteral("cr\rhere"), QStringLiteral("back\\slash"),
                               QStringLiteral("\\N"), QStringLiteral("Árvíztűrő ő"), QString()};
    // The value -0.0 is compared by its bits below, so the sign must survive. 1/3 and the very
    // small value need full precision to read back equal.
    const double numbers[] = {0.1, -2.5e-300, 1.0 / 3.0, 123456789.123456789, -0.0, 1e21, 0};
    auto q = query(QStringLiteral("SELECT * FROM scratch ORDER BY kod"));
    q->Open();
    q->setCachedUpdates(true);
    // Rows cycle through the seven patterns by i % 7. In pattern 6 both note and qty stay unset,
    // so both are null.
    for (int i = 0; i < 2500; ++i) {
        q->Append();
        const QString& text = awkward[i % 7];
        if (!text.isNull())
            q->FieldByName(QStringLiteral("note")).setValue(text);
        if (i % 7 != 6)
            q->FieldByName(QStringLiteral("qty")).setValue(numbers[i % 7]);
        q->FieldByName(QStringLiteral("name")).setValue(QStringLiteral("r%1").arg(i));
        q->Post();
    }
    EXPECT_EQ(countRows(*conn), 0) << "nothing sent before ApplyUpdates";
    q->ApplyUpdates();
    EXPECT_EQ(countRows(*conn), 2500);
    EXPECT_EQ(q->PendingInsertCount(), 0);
    q->Last();
    // Rows inserted through the cache do not get their keys back.
    EXPECT_TRUE(q->FieldByName(QStringLiteral("kod")).IsNull()) << "not read back";

    q->setCachedUpdates(false);
    q->Close();
    // Reopening reads the generated keys along with the data.
    q->Open();
    ASSERT_EQ(q->RecordCount(), 2500);
    for (int i = 0; i < 7; ++i) {
        // The first seven rows cover each pattern once; the test expects them in posting order
        // under ORDER BY kod.
        q->setRecNo(i + 1);
        SCOPED_TRACE(i);
        EXPECT_EQ(q->FieldByName(QStringLiteral("name")).AsString(), QStringLiteral("r%1").arg(i));
        EXPECT_GT(q->FieldByName(QStringLiteral("kod")).AsInteger(), 0);
        if (awkward[i].isNull())
            EXPECT_TRUE(q->FieldByName(QStringLiteral("note")).IsNull()) << "a NULL is sent as NULL";
        else
            EXPECT_EQ(q->FieldByName(QStringLiteral("note")).Value(), QVariant(awkward[i]));
        if (i == 6) {
            EXPECT_TRUE(q->FieldByName(QStringLiteral("qty")).IsNull());
        } else {
            const double back = q->FieldByName(QStringLiteral("qty")).AsFloat();
            // memcmp tells -0.0 from 0.0, which == would treat as equal.
            EXPECT_EQ(std::memcmp(&back, &numbers[i], sizeof back), 0) << back << " vs " << numbers[i];
        }
    }
}

TEST_F(DataSetTest, DisconnectClosesEveryBoundDataset)
{
    auto a = query(QStringLiteral("SELECT 1 AS x"), QStringLiteral("ZQuery1"));
    auto b = query(QStringLiteral("SELECT 2 AS x"), QStringLiteral("ZQuery2"));
    a->Open();
    b->Open();
    int before = 0, after = 0;
    // Counts how often each signal fires so the test can check that each fires exactly once.
    QObject::connect(conn.get(), &TZConnection::BeforeDisconnect, [&] { ++before; });
    QObject::connect(conn.get(), &TZConnection::AfterDisconnect, [&] { ++after; });
    conn->Disconnect();
    EXPECT_FALSE(a->Active());
    EXPECT_FALSE(b->Active());
    EXPECT_EQ(before, 1);
    EXPECT_EQ(after, 1);
    // With no open session, a second Disconnect emits neither signal.
    conn->Disconnect();
    EXPECT_EQ(after, 1) << "nothing happens without a session";
}

TEST_F(DataSetTest, TransactionGuardRollsBackUnlessCommitted)
{
    {
        // The guard goes out of scope without commit, which rolls the insert back.
        TransactionGuard tx(*conn);
        conn->execute(QStringLiteral("INSERT INTO scratch (name) VALUES ('gone')"));
    }
    EXPECT_EQ(countRows(*conn), 0);
    {
        TransactionGuard tx(*conn);
        conn->execute(QStringLiteral("INSERT INTO scratch (name) VALUES ('kept')"));
        // After commit, the guard's destruction no longer rolls back, so the row stays.
        tx.commit();
    }
    EXPECT_EQ(countRows(*conn), 1);
}

} // namespace
