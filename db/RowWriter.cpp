#include "db/RowWriter.h"

#include "db/Connection.h"
#include "db/Field.h"
#include "db/ValueText.h"

#include <QStringList>

namespace {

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
        const QVariant& v = values[size_t(f->Index())];
        if (v.isNull())
            continue; // the table's default (the key's sequence) applies
        columns << quoted(f->FieldName());
        params << v;
        placeholders << placeholder(params.size());
    }
    const QString sql = columns.isEmpty()
        ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES RETURNING *").arg(quoted(table))
        : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) RETURNING *")
              .arg(quoted(table), columns.join(QLatin1Char(',')), placeholders.join(QLatin1Char(',')));
    connection.CheckSessionForWrite();
    return connection.execute(sql, params);
}

PgResult RowWriter::update(const Row& original, const Row& changed) const
{
    QStringList assignments;
    QList<QVariant> params;
    for (const auto& f : fields) {
        const size_t i = size_t(f->Index());
        if (sameValue(changed[i], original[i]))
            continue;
        params << changed[i];
        assignments << quoted(f->FieldName()) + QLatin1Char('=') + placeholder(params.size());
    }
    if (assignments.isEmpty())
        return {};
    params << original[size_t(key.Index())];
    const QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3=%4 RETURNING *")
                            .arg(quoted(table), assignments.join(QLatin1Char(',')), quoted(key.FieldName()),
                                 placeholder(params.size()));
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
        if (f.get() == &key)
            continue;
        columns.push_back(f.get());
        names << quoted(f->FieldName());
    }
    QByteArray data;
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
