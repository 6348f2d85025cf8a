#pragma once
// Writing a dataset's rows back to the one table its statement reads: one
// INSERT ... RETURNING or UPDATE ... RETURNING per posted row (the database's
// defaults and key come back), one DELETE per deleted row, and many new rows
// at once by COPY, read back by nobody. Values travel as bound parameters or
// COPY data, never spliced into the statement; table and column names are
// quoted identifiers.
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
    // Writes the fields that differ from original; an empty result when none
    // does; a result without rows when the row is gone.
    PgResult update(const Row& original, const Row& changed) const;
    void remove(const QVariant& keyValue) const;
    // Every field but the key, for each of the store's rows named.
    void copy(const RowStore& store, const std::vector<int>& rows) const;
};
