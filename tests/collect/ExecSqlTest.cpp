// ExecSQL: the one-off statement and its throwaway query component.

#include "collect/ExecSql.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "support/TestDatabase.h"

#include <QChildEvent>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// Records the names that children of the watched object are given while they
// live.
class ChildNames : public QObject {
public:
    QStringList names;
    int added = 0;
    // Counts every ChildAdded event on the watched object and subscribes to that child's
    // objectNameChanged signal, so a name set after the child is parented is still recorded; a
    // child that is never named adds to added but not to names.
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::ChildAdded) {
            ++added;
            QObject* child = static_cast<QChildEvent*>(e)->child();
            // The connection ends when either object is destroyed, so each name is captured while
            // the child lives, even if it is deleted soon after.
            connect(child, &QObject::objectNameChanged, this, [this](const QString& n) { names << n; });
        }
        // Returning false lets the watched object handle the event as usual; the filter only
        // observes.
        return false;
    }
};

class ExecSqlTest : public ::testing::Test {
protected:
    // Each test starts from a fresh exec_target holding the two rows 1 and 2, so row counts below
    // are relative to 2; the CHECK constraint gives the failing test a statement the server
    // refuses.
    void SetUp() override
    {
        REQUIRE_TEST_SERVER();
        conn = TestDatabase::shared().connect();
        conn->Connect();
        conn->execute(QStringLiteral("DROP TABLE IF EXISTS exec_target;"
                                     "CREATE TABLE exec_target (n integer CHECK (n > 0));"
                                     "INSERT INTO exec_target VALUES (1), (2)"));
        owner.installEventFilter(&watch);
    }

    // Reads the single count cell of the result as text and converts it to int.
    int rows() { return conn->execute(QStringLiteral("SELECT count(*) FROM exec_target")).text(0, 0).toInt(); }

    std::unique_ptr<TZConnection> conn;
    QObject owner;
    ChildNames watch;
};

TEST_F(ExecSqlTest, RunsTheStatementThroughANamedTemporaryQuery)
{
    // The name must be the prefix followed by a decimal number with no leading zero, so
    // "ExecSQLSQL0" and "ExecSQLSQL42" match but "ExecSQLSQL07" does not.
    static const QRegularExpression pattern(QStringLiteral("^ExecSQLSQL(0|[1-9][0-9]*)$"));
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(ExecSQL(*conn, &owner, QStringLiteral("INSERT INTO exec_target VALUES (%1);").arg(10 + i)));
        // No child is left after the call returns, so the query is freed before ExecSQL returns.
        EXPECT_TRUE(owner.children().isEmpty());
    }
    // The two rows from SetUp plus the five inserts give 7.
    EXPECT_EQ(rows(), 7);
    EXPECT_EQ(watch.added, 5) << "one query per statement, owned by the given owner";
    ASSERT_EQ(watch.names.size(), 5);
    for (const QString& name : watch.names) {
        const QRegularExpressionMatch m = pattern.match(name);
        ASSERT_TRUE(m.hasMatch()) << name.toStdString();
        bool ok = false;
        const qint64 n = m.captured(1).toLongLong(&ok);
        EXPECT_TRUE(ok);
        // The suffix must parse as a number no greater than 2147483646.
        EXPECT_LE(n, 2147483646LL);
    }
}

TEST_F(ExecSqlTest, FailingStatementRaisesAndStillReleasesTheQuery)
{
    const char* failing[] = {
        "DELETE FROM no_such_table;",
        "INSERT INTO exec_target VALUES (-1);", // refused by the CHECK
    };
    for (const char* sql : failing) {
        SCOPED_TRACE(sql);
        // Both the unknown table and the CHECK violation must throw EZSQLException, and the owner
        // must still have no children, so the query is released on the error path too.
        EXPECT_THROW(ExecSQL(*conn, &owner, QString::fromUtf8(sql)), EZSQLException);
        EXPECT_TRUE(owner.children().isEmpty());
    }
    // Each failing call still created one child, so there are two in total.
    EXPECT_EQ(watch.added, 2);
    // Neither failure changed the table; the refused insert left the count at the fixture's 2.
    EXPECT_EQ(rows(), 2);
    // The connection is still usable for the next statement.
    EXPECT_TRUE(ExecSQL(*conn, &owner, QStringLiteral("DELETE FROM exec_target;")));
    EXPECT_EQ(rows(), 0);
}

} // namespace
