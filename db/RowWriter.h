#pragma once
// Writing a dataset's rows back to the one table its statement reads: one
// INSERT ... RETURNING or UPDATE ... RETURNING per posted row (the database's
// defaults and key come back), one DELETE per deleted row, and many new rows
// at once by COPY, read back by nobody. Values travel as bound parameters or
// COPY data, never spliced into the statement; table and column names are
// quoted identifiers.
//
// An update also names the value each changed field had when the row was
// read, as the server delivered it, so that a row another session changed or
// deleted since is not overwritten: the update then touches no row.
//
// Every write first checks the session (TZConnection::CheckSessionForWrite):
// a statement that failed on its way is never sent again by itself, since it
// may have taken effect.

#include "db/PgResult.h"
#include "db/RowStore.h"

#include <QString>
#include <memory>
#include <vector>

class TField;
class TZConnection;

struct RowWriter {
    TZConnection& connection;
    QString table;
    const std::vector<std::unique_ptr<TField>>& fields;
    const TField& key; // identifies a row; the database assigns it

    // The stored row (defaults and key filled in).
    PgResult insert(const Row& values) const;
    // Writes the fields of changed that differ from the store's row, where the
    // row (by its key) still holds in those fields what the server delivered.
    // An empty result when no field differs; a result without rows when the
    // row is gone or one of those fields has changed since.
    PgResult update(const RowStore& store, int row, const Row& changed) const;
    // The row (by its key) when it already holds every value update would
    // send for changed; a result without rows when it does not. An update
    // whose answer was lost with its session may have been stored all the
    // same, and its next attempt then matches no row.
    PgResult holding(const RowStore& store, int row, const Row& changed) const;
    void remove(const QVariant& keyValue) const;
    // Every field but the key, for each of the store's rows named.
    void copy(const RowStore& store, const std::vector<int>& rows) const;
};
