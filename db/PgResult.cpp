/*
 * Both queries return 0 or -1 when no result is held; columns() is then 0, so the search loop does
 * not run.
 */
#include "db/PgResult.h"

int PgResult::affectedRows() const
{
    if (!result_)
        return 0;
    // Statements without a row count give empty text, which converts to 0.
    return QByteArray(api_->cmdTuples(result_.get())).toInt();
}

int PgResult::columnIndex(const QString& name) const
{
    for (int c = 0, n = columns(); c < n; ++c)
        if (columnName(c).compare(name, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}
