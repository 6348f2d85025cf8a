#pragma once
// One statement that returns no rows, run through a throwaway query component
// so that it goes the same way as every other statement of the program.

#include <QString>

class QObject;
class TZConnection;

// Runs the statement on the connection through a temporary query owned by
// owner (no server check, named "ExecSQLSQL" and a random number). The query is
// gone when this returns, also when the statement fails; errors pass on.
// Returns true once the statement has run.
bool ExecSQL(TZConnection& connection, QObject* owner, const QString& statement);
