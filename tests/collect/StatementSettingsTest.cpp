// The report statements' settings for the ERP's server version: only what
// that server has, as SET LOCAL for the statement's own transaction.

#include "collect/CollectionRun.h"
#include "collect/StatementSettings.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

TEST(StatementSettingsTest, OnlyWhatTheServerHas)
{
    const QString workMem = QStringLiteral("SET LOCAL work_mem = '%1'").arg(QLatin1String(collection::kStockWorkMem));
    const QString noJit = QStringLiteral("SET LOCAL jit = off");
    struct Case {
        int serverVersion; // as PQserverVersion gives it
        QStringList sales;
        QStringList stock;
    };
    const Case cases[] = {
        {100000, {}, {workMem}},      // 10.0: no jit yet
        {100023, {}, {workMem}},      // the last 10
        {110000, {noJit}, {workMem}}, // 11.0: jit from here on
        {150004, {noJit}, {workMem}},
        {170002, {noJit}, {workMem}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.serverVersion);
        EXPECT_EQ(collection::salesStatementSettings(c.serverVersion), c.sales);
        EXPECT_EQ(collection::stockStatementSettings(c.serverVersion), c.stock);
    }
}

// What the test server is given, it takes, inside a transaction.
TEST(StatementSettingsTest, TheTestServerTakesItsSettings)
{
    REQUIRE_TEST_SERVER();
    auto c = TestDatabase::shared().windowConnection();
    ASSERT_GE(c->serverVersion(), 100000);
    QStringList all = collection::salesStatementSettings(c->serverVersion());
    all << collection::stockStatementSettings(c->serverVersion());
    TransactionGuard transaction(*c);
    for (const QString& setting : all)
        EXPECT_NO_THROW(c->execute(setting)) << setting.toStdString();
    transaction.commit();
}
