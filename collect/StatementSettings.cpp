#include "collect/StatementSettings.h"

#include "collect/CollectionRun.h"

namespace collection {

namespace {
// PQserverVersion's number of the first server with the setting "jit".
constexpr int kFirstServerWithJit = 110000;
} // namespace

QStringList salesStatementSettings(int serverVersion)
{
    if (serverVersion >= kFirstServerWithJit)
        return {QStringLiteral("SET LOCAL jit = off")};
    return {};
}

QStringList stockStatementSettings(int /*serverVersion*/)
{
    return {QStringLiteral("SET LOCAL work_mem = '%1'").arg(QLatin1String(kStockWorkMem))};
}

} // namespace collection
