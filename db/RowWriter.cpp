/*
 * Builds the INSERT, UPDATE, SELECT, DELETE and COPY statements for one table from the dataset's
 * field list and runs them through the connection, checking the session before each. Values are
 * bound as $n parameters numbered by their position in params, so each placeholder is made right
 * after its value is appended; table and column names go through quoted.
 */
#include "db/RowWriter.h"

#include "db/Connection.h"
#include "db/Field.h"
#include "db/ValueText.h"

#include <QStringList>

namespace {

// Doubles every embedded double quote and wraps the name, so a"b becomes "a""b".
QString quoted(const QString& identifier)
{
    QString q = identifier;
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

QString placeholder(qsizetype n) { return QLatin1Char('$') + QString::number(n); }

} // namespace

PgResult RowWriter::insert(const Row& values) const
{
    QStringList columns, placeholders;
    QList<QVariant> params;
    for (const auto& f : fields) {
        // values is indexed by each field's Index and must reach every one of them.
        const QVariant& v = values[size_t(f->Index())];
        if (v.isNull())
            continue; // the table's default (the key's sequence) applies
        columns << quoted(f->FieldName());
        params << v;
        placeholders << placeholder(params.size());
    }
    // With every value null the column list would be empty, which SQL does not accept, so DEFAULT
    // VALUES is used instead.
    const QString sql = columns.isEmpty()
        ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES RETURNING *").arg(quoted(table))
        : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) RETURNING *")
              .arg(quoted(table), columns.join(QLatin1Char(',')), placeholders.join(QLatin1Char(',')));
    connection.CheckSessionForWrite();
    return connection.execute(sql, params);
}

PgResult RowWriter::update(const RowStore& store, int row, const Row& changed) const
{
    QStringList assignments, unchanged;
    QList<QVariant> params;
    for (const auto& f : fields) {
        const int i = f->Index();
        const QVariant original = store.value(row, i);
        // Each changed field adds two parameters, its new value and its value as read, and the key
        // comes last: with fields a and b changed and a key named id, the statement reads SET
        // "a"=$1,"b"=$3 WHERE "id"=$5 AND "a" IS NOT DISTINCT FROM $2 AND "b" IS NOT DISTINCT FROM
        // $4.
        if (sameValue(changed[size_t(i)], original))
            continue;
        params << changed[size_t(i)];
        assignments << quoted(f->FieldName()) + QLatin1Char('=') + placeholder(params.size());

        // The server compares the column with the text it delivered, read as
        // the column's own type; a floating-point column as its text, so that
        // a value is matched exactly as the server wrote it, whatever digits
        // its output setting gives. A row never sent back is matched by its
        // decoded value.
        const std::optional<ServerCell> asRead = store.delivered(row, i);
        QString column = quoted(f->FieldName());
        if (!asRead) {
            params << original;
        } else {
            // IS NOT DISTINCT FROM lets a NULL delivered cell match a NULL column, where = would
            // yield NULL and match nothing.
            params << (asRead->null ? QVariant() : QVariant(QString::fromUtf8(asRead->text)));
            if (f->DataType() == TFieldType::Float)
                column += QStringLiteral("::text");
        }
        unchanged << column + QStringLiteral(" IS NOT DISTINCT FROM ") + placeholder(params.size());
    }
    if (assignments.isEmpty())
        return {};
    // The key is read from the stored row, not from changed, so the WHERE clause names the row as
    // it was read.
    params << store.value(row, key.Index());
    const QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3=%4 AND %5 RETURNING *")
                            .arg(quoted(table), assignments.join(QLatin1Char(',')), quoted(key.FieldName()),
                                 placeholder(params.size()), unchanged.join(QStringLiteral(" AND ")));
    connection.CheckSessionForWrite();
    return connection.execute(sql, params);
}

PgResult RowWriter::holding(const RowStore& store, int row, const Row& changed) const
{
    // The key's value is $1, so the field conditions number from $2 on and the key condition is
    // prepended after the loop.
    QList<QVariant> params{store.value(row, key.Index())};
    QStringList sent;
    for (const auto& f : fields) {
        const int i = f->Index();
        if (sameValue(changed[size_t(i)], store.value(row, i)))
            continue;
        // The value as update sends it, read by the server as the column's
        // type, so a stored value matches exactly as it was written.
        params << changed[size_t(i)];
        sent << quoted(f->FieldName()) + QStringLiteral(" IS NOT DISTINCT FROM ") + placeholder(params.size());
    }
    sent.prepend(quoted(key.FieldName()) + QStringLiteral("=$1"));
    const QString sql
        = QStringLiteral("SELECT * FROM %1 WHERE %2").arg(quoted(table), sent.join(QStringLiteral(" AND ")));
    connection.CheckSessionForWrite();
    return connection.execute(sql, params);
}

void RowWriter::remove(const QVariant& keyValue) const
{
    connection.CheckSessionForWrite();
    connection.execute(QStringLiteral("DELETE FROM %1 WHERE %2=$1").arg(quoted(table), quoted(key.FieldName())),
                       {keyValue});
}

void RowWriter::copy(const RowStore& store, const std::vector<int>& rows) const
{
    std::vector<const TField*> columns;
    QStringList names;
    for (const auto& f : fields) {
        // The key is left out of the column list and of the data, so the database assigns it.
        if (f.get() == &key)
            continue;
        columns.push_back(f.get());
        names << quoted(f->FieldName());
    }
    QByteArray data;
    // Each row becomes one line of tab-separated values in the order of names, as COPY's text
    // format expects.
    for (const int row : rows) {
        for (size_t c = 0; c < columns.size(); ++c) {
            if (c)
                data += '\t';
            appendCopyValue(data, store.value(row, columns[c]->Index()));
        }
        data += '\n';
    }
    connection.CheckSessionForWrite();
    connection.copyIn(QStringLiteral("COPY %1 (%2) FROM STDIN").arg(quoted(table), names.join(QLatin1Char(','))),
                      data);
}
