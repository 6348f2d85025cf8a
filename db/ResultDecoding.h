#pragma once
// Turning what the server sent into field values: every value arrives as
// text and is read locale-independently, a text cut to its field's width.

#include "db/Field.h"
#include "db/PgResult.h"

#include <QVariant>

// The value of one cell as a field of this type and width holds it; a NULL
// gives an invalid QVariant.
QVariant decodeValue(const PgResult& r, int row, int column, TFieldType type, int size);

// The field a result column makes when a dataset declares none: integers and
// floating-point numbers by the column's type, texts with their declared width.
FieldDef fieldDefFromColumn(const PgResult& r, int column);
