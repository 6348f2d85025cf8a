#include "review/InventoryStatement.h"

#include "collect/ReportCatalog.h"
#include "db/DataSet.h"
#include "db/Errors.h"

#include <QRegularExpression>

namespace inventory {

void setUpList(TDataSet& q)
{
    QStringList sql{QStringLiteral("SELECT *"), QStringLiteral("   FROM _quelmar_inventory")};
    while (sql.size() < kOrderLine)
        sql << QString();
    sql << QStringLiteral("   ORDER BY kod");
    q.clearFieldDefs();
    q.setSQL(sql);
    reports::addFields(q, reports::inventoryList());
}

QString filterLine()
{
    // CAST lets the server type the parameter; || binds tighter than LIKE, the
    // parentheses only say so.
    static const QString test = QStringLiteral("(UPPER(%1) LIKE (UPPER(CAST(:filter AS text)) || '%'))");
    return QStringLiteral("   WHERE ") + test.arg(QStringLiteral("_sor2")) + QStringLiteral(" OR ")
        + test.arg(QStringLiteral("_nev")) + QStringLiteral(" OR ") + test.arg(QStringLiteral("sku"));
}

QString orderLine(const TDataSet& q, const QString& sortField, TSortMarker marker)
{
    if (sortField.isEmpty())
        return QStringLiteral(" order by sku");
    const TField* field = q.FindField(sortField);
    if (!field)
        throw EDatabaseError(QStringLiteral("%1: Field '%2' not found").arg(q.Name(), sortField));
    // The name goes into the SQL text unquoted, so only a plain identifier may.
    static const QRegularExpression plain(QStringLiteral("^[a-z_][a-z0-9_]*$"));
    if (!plain.match(field->FieldName()).hasMatch())
        throw EDatabaseError(QStringLiteral("%1: Field '%2' cannot order the list").arg(q.Name(), sortField));
    return QStringLiteral("  order by ") + field->FieldName()
        + (marker == smDown ? QStringLiteral(" DESC") : QStringLiteral(" ASC"));
}

} // namespace inventory

void rewriteInventoryStatement(TDataSet& q, const QString& filterText, const QString& sortField,
                               TSortMarker marker)
{
    if (q.SQL().size() <= inventory::kOrderLine)
        throw EDatabaseError(QStringLiteral("%1: The statement has fewer than %2 lines")
                                 .arg(q.Name())
                                 .arg(inventory::kOrderLine + 1));
    // Both lines are worked out before either changes.
    const QString order = inventory::orderLine(q, sortField, marker);
    q.SQL()[inventory::kFilterLine] = inventory::filterLine();
    q.SQL()[inventory::kOrderLine] = order;
    // Even a null QString travels as the empty text (a Qt 6 QVariant holding
    // it is not null), so an empty box lists every named row.
    q.ParamByName(QLatin1String(inventory::kFilterParam)).setAsString(filterText);
}
