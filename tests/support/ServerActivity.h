#pragma once
// What runs on the server, seen from a session of the test's own: how many
// statements other than the watcher's are active and contain a text. After a
// cancel the server needs a moment to end a statement, so the second form
// asks again for a few seconds before it answers.

#include "db/Connection.h"
#include "db/ServerWait.h"

#include <QString>

inline int activeStatements(TZConnection& watcher, const QString& fragment)
{
    return watcher
        .execute(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE pid <> pg_backend_pid()"
                                " AND state = 'active' AND query LIKE '%' || $1 || '%'"),
                 {fragment})
        .text(0, 0)
        .toInt();
}

inline int activeStatementsSettled(TZConnection& watcher, const QString& fragment)
{
    int active = activeStatements(watcher, fragment);
    for (int i = 0; i < 50 && active > 0; ++i) {
        ServerWait::pause(100);
        active = activeStatements(watcher, fragment);
    }
    return active;
}
