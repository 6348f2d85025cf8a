#include "review/InventoryRefresh.h"

#include "db/DataSet.h"

void refreshKeepingRow(TDataSet& q)
{
    qint64 kod = 0;
    if (q.Active()) {
        q.CheckBrowseMode();
        if (!q.IsEmpty() && q.RecNo() > 0)
            kod = q.FieldByName(QStringLiteral("kod")).AsInteger(); // a null reads as 0
    }
    q.Close();
    q.Open();
    q.Locate(QStringLiteral("kod"), kod);
}
