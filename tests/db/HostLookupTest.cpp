// The server's host name is looked up on a helper thread while the window
// waits (HostLookup.h), and libpq gets the addresses beside the name: a name
// that resolves connects, one that does not fails with libpq's own words.

#include "support/TestDatabase.h"

#include "db/Connection.h"
#include "db/Errors.h"
#include "db/HostLookup.h"
#include "db/PqLibrary.h"
#include "db/PqSession.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

ConnectionSettings withHost(const QString& host)
{
    ConnectionSettings s = TestDatabase::shared().settings();
    s.hostName = host;
    return s;
}

// What libpq says itself when it looks the name up (its blocking connect).
QString libpqOwnMessage(const ConnectionSettings& s)
{
    const PqApi& api = loadPqLibrary(QString());
    const ConnectKeywords keywords = connectKeywords(s);
    const ConnectKeywordArrays arrays(keywords);
    PGconn* conn = api.connectdbParams(arrays.keys.data(), arrays.values.data(), 0);
    const QString message = QString::fromUtf8(api.errorMessage(conn)).trimmed();
    api.finish(conn);
    return message;
}

} // namespace

TEST(HostLookupTest, OnlyANameIsLookedUp)
{
    const struct {
        const char* host;
        bool lookup;
    } cases[] = {
        {"erpserver", true},   {"localhost", true}, {"db.example.com", true}, {"127.0.0.1", false},
        {"::1", false},        {"fe80::1%eth0", false}, {"", false},      {"/var/run/postgresql", false},
        {"db1,db2", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(hostLookup::needsLookup(QString::fromLatin1(c.host)), c.lookup) << c.host;
}

TEST(HostLookupTest, ANameThatResolvesConnectsToItsAddresses)
{
    REQUIRE_TEST_SERVER();
    const QByteArray addresses = hostLookup::addressesOf(QStringLiteral("localhost"), QDeadlineTimer(10000));
    EXPECT_TRUE(addresses.split(',').contains("127.0.0.1")) << addresses.constData();

    // libpq gets the name once per address, beside them.
    const ConnectKeywords keywords = connectKeywords(withHost(QStringLiteral("localhost")), addresses);
    const auto value = [&](const char* key) {
        const auto it = std::find_if(keywords.begin(), keywords.end(), [&](const auto& kv) { return kv.first == key; });
        return it == keywords.end() ? QByteArray() : it->second;
    };
    EXPECT_EQ(value("hostaddr"), addresses);
    EXPECT_EQ(value("host").split(',').size(), addresses.split(',').size());
    EXPECT_TRUE(value("host").startsWith("localhost"));

    TZConnection c;
    c.setSettings(withHost(QStringLiteral("localhost")));
    ASSERT_NO_THROW(c.Connect());
    EXPECT_EQ(c.execute(QStringLiteral("SELECT 1")).text(0, 0), QStringLiteral("1"));
}

TEST(HostLookupTest, ANameThatDoesNotResolveFailsAsLibpqSaysIt)
{
    REQUIRE_TEST_SERVER();
    const ConnectionSettings s = withHost(QStringLiteral("quelmar-no-such-host.invalid"));
    const QString expected = libpqOwnMessage(s);
    ASSERT_TRUE(expected.contains(QLatin1String("quelmar-no-such-host.invalid"))) << expected.toStdString();

    TZConnection c;
    c.setSettings(s);
    try {
        c.Connect();
        ADD_FAILURE() << "connected";
    } catch (const EZSQLException& e) {
        EXPECT_EQ(e.message().toStdString(), expected.toStdString());
        EXPECT_FALSE(e.permanent()) << "a name may resolve later: the reconnect cycle retries";
        EXPECT_FALSE(e.timedOut());
    }
    EXPECT_FALSE(c.Connected());
}
