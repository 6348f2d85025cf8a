// A posted edit overwrites only the row as the list read it: two sessions on
// the same table, the second one's edit of a row the first changed or
// deleted meanwhile is refused and stays in the row.

#include "DbFixture.h"

#include "db/Errors.h"

namespace {

// Two sessions on the shared test database: conn is the list's own, and other changes rows behind
// the list's back and reads what was stored.
class RowChangeTest : public DbTest {
protected:
    void SetUp() override
    {
        // When the base setup skipped the test, other is left unset and nothing connects.
        DbTest::SetUp();
        if (IsSkipped())
            return;
        other = TestDatabase::shared().connect();
        other->Connect();
    }

    QString stored(const QString& column, int kod) const
    {
        // Reads through the other session and casts to text, so a float compares digit for digit.
        // A missing row gives "<gone>" and a NULL gives "<null>", so every outcome is a single
        // string.
        const PgResult r = other->execute(
            QStringLiteral("SELECT %1::text FROM scratch WHERE kod = $1").arg(column), {kod});
        return r.rows() == 0 ? QStringLiteral("<gone>") : r.isNull(0, 0) ? QStringLiteral("<null>") : r.text(0, 0);
    }

    std::unique_ptr<TZConnection> other; // the second window's session
};

TEST_F(RowChangeTest, AnEditIsRefusedWhenTheRowChangedSinceItWasRead)
{
    struct Case {
        const char* what;
        const char* row;           // the row's values as listed (name, qty)
        const char* sessionSetup;  // run on the list's session before it reads
        const char* meanwhile;     // run by the other session after the list was read
        const char* typedQty;      // what the clerk types into qty
        bool refused;
        const char* storedQty;     // qty in the table afterwards (text)
        const char* storedName;
    };
    // In these cases the post is refused only when qty in the table differs from both the value
    // read and the value typed. A concurrent 222 with 222 typed goes through, and a change to name
    // alone does not block the post. 0.1+0.2 is stored as 0.30000000000000004 and still matches
    // when sent with 15 digits, while 0.3 differs from it in the 17th digit and is refused.
    const Case cases[] = {
        {"the other session saved another quantity", "'a', 5", "", "UPDATE scratch SET qty = 111", "222", true,
         "111", "a"},
        {"the other session deleted the row", "'a', 5", "", "DELETE FROM scratch", "222", true, "<gone>", "<gone>"},
        {"the other session saved the quantity typed here", "'a', 5", "", "UPDATE scratch SET qty = 222", "222",
         false, "222", "a"},
        {"the other session saved it and changed another column", "'a', 5", "",
         "UPDATE scratch SET qty = 222, name = 'b'", "222", false, "222", "b"},
        {"the other session changed another column only", "'a', 5", "", "UPDATE scratch SET name = 'b'", "222",
         false, "222", "b"},
        {"a NULL quantity read as NULL", "'a', NULL", "", "", "3", false, "3", "a"},
        {"a NULL quantity filled in meanwhile", "'a', NULL", "", "UPDATE scratch SET qty = 7", "3", true, "7", "a"},
        {"a quantity with 17 digits", "'a', 0.1::float8 + 0.2::float8", "", "", "1", false, "1", "a"},
        {"a quantity sent with 15 digits only", "'a', 0.1::float8 + 0.2::float8", "SET extra_float_digits = 0", "",
         "1", false, "1", "a"},
        {"a change in the 17th digit", "'a', 0.3", "", "UPDATE scratch SET qty = 0.1::float8 + 0.2::float8", "1",
         true, "0.30000000000000004", "a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        conn->execute(QStringLiteral("TRUNCATE scratch; INSERT INTO scratch (name, qty) VALUES (%1)")
                          .arg(QLatin1String(c.row)));
        // kod is read back after the insert because the insert does not set it.
        const int kod = conn->execute(QStringLiteral("SELECT kod FROM scratch")).text(0, 0).toInt();
        // An empty setup or meanwhile string is skipped by testing its first character.
        if (*c.sessionSetup)
            conn->execute(QString::fromLatin1(c.sessionSetup));
        // The name ZQuery4 is what the refusal reports as its dataset and puts at the head of its
        // message.
        auto q = query(QStringLiteral("SELECT * FROM scratch ORDER BY kod"), QStringLiteral("ZQuery4"));
        q->Open();
        // The change comes after Open has read the row, so the list still holds the old values.
        if (*c.meanwhile)
            other->execute(QString::fromLatin1(c.meanwhile));

        q->Edit();
        q->FieldByName(QStringLiteral("qty")).setAsString(QLatin1String(c.typedQty));
        if (c.refused) {
            try {
                q->Post();
                ADD_FAILURE() << "not refused";
            } catch (const ERowChangedError& e) {
                EXPECT_EQ(e.dataSet(), QStringLiteral("ZQuery4"));
                EXPECT_EQ(e.keyField(), QStringLiteral("kod"));
                EXPECT_EQ(e.key().toInt(), kod);
                ASSERT_EQ(e.typed().size(), 1);
                EXPECT_EQ(e.typed()[0].field, QStringLiteral("qty"));
                EXPECT_EQ(e.typed()[0].text, QLatin1String(c.typedQty));
                EXPECT_EQ(e.message(), QStringLiteral("ZQuery4: The row to update (kod %1) was changed or deleted by "
                                                      "another session since it was read; the change was not saved")
                                           .arg(kod));
            }
            // A refused post keeps the row in edit with the typed text, so the clerk's entry is
            // not lost.
            EXPECT_EQ(q->State(), dsEdit) << "the typed value stays in the row";
            EXPECT_EQ(q->FieldByName(QStringLiteral("qty")).AsString(), QLatin1String(c.typedQty));
        } else {
            q->Post();
            EXPECT_EQ(q->State(), dsBrowse);
        }
        EXPECT_EQ(stored(QStringLiteral("qty"), kod), QLatin1String(c.storedQty));
        EXPECT_EQ(stored(QStringLiteral("name"), kod), QLatin1String(c.storedName));
        // Undoes the 15-digit case's setting on conn, which every case shares.
        conn->execute(QStringLiteral("RESET extra_float_digits"));
    }
}

// What the list's own post stored counts as read: a second edit of the same
// row goes through, from this list or after a refusal was dropped.
TEST_F(RowChangeTest, TheListsOwnSavedValueIsTheOneItComparesWith)
{
    conn->execute(QStringLiteral("TRUNCATE scratch; INSERT INTO scratch (name, qty) VALUES ('a', 5)"));
    const int kod = conn->execute(QStringLiteral("SELECT kod FROM scratch")).text(0, 0).toInt();
    // a and b list the same row under the same name. a stays on conn and b is moved to the other
    // session, and each reads qty 5.
    auto a = query(QStringLiteral("SELECT * FROM scratch"), QStringLiteral("ZQuery4"));
    auto b = query(QStringLiteral("SELECT * FROM scratch"), QStringLiteral("ZQuery4"));
    b->setConnection(other.get());
    a->Open();
    b->Open();

    // Three posts from a in turn, including 111 back down to 7. None is refused, because each
    // compares with what a itself stored last.
    for (const char* qty : {"111", "7", "112"}) {
        a->Edit();
        a->FieldByName(QStringLiteral("qty")).setAsString(QLatin1String(qty));
        a->Post();
    }
    EXPECT_EQ(stored(QStringLiteral("qty"), kod), QStringLiteral("112"));

    b->Edit();
    b->FieldByName(QStringLiteral("qty")).setAsString(QStringLiteral("222"));
    // b still holds 5 while the table holds 112.
    EXPECT_THROW(b->Post(), ERowChangedError);
    EXPECT_THROW(b->Post(), ERowChangedError) << "posting again changes nothing";
    b->Cancel();
    // Rereading the row makes 112 the value b compares with, so the next edit posts.
    b->ReopenKeepingRow();
    EXPECT_EQ(b->FieldByName(QStringLiteral("qty")).AsString(), QStringLiteral("112")) << "a refresh shows it";
    b->Edit();
    b->FieldByName(QStringLiteral("qty")).setAsString(QStringLiteral("222"));
    b->Post();
    EXPECT_EQ(stored(QStringLiteral("qty"), kod), QStringLiteral("222"));
}

} // namespace
