#pragma once
// The settings the report statements run with, as SET LOCAL statements for
// the statement's own transaction: in force for it alone, and passed on by a
// connection pooler like any statement (a startup option is not). Only what
// the ERP's server has is sent: the program serves PostgreSQL 10 and later.

#include <QStringList>

namespace collection {

// The sales statements (sell-out, indirect): without JIT compilation, which
// servers have from 11 on (collection::kSalesJitSetting says why).
QStringList salesStatementSettings(int serverVersion);

// The stock statement: the memory its hash tables want
// (collection::kStockWorkMem), on every server.
QStringList stockStatementSettings(int serverVersion);

} // namespace collection
