#include "collect/ExecSql.h"

#include "db/ZDataset.h"

#include <QRandomGenerator>
#include <memory>

bool ExecSQL(TZConnection& connection, QObject* owner, const QString& statement)
{
    // The unique_ptr deletes the query on every way out; deleting a child also
    // takes it off its owner's list.
    auto query = std::make_unique<TZQuery>(owner);
    query->setConnection(&connection);
    query->setPingServerBeforeOpen(false);
    query->setObjectName(QStringLiteral("ExecSQLSQL")
                         + QString::number(QRandomGenerator::global()->bounded(2147483647)));
    query->setSQL(statement);
    query->ExecSQL();
    return true;
}
