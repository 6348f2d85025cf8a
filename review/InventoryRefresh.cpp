#include "review/InventoryRefresh.h"

#include "db/DataSet.h"

void refreshKeepingRow(TDataSet& q)
{
    q.ReopenKeepingRow(); // its key is kod
}
