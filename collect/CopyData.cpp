/*
 * Copies the source's current row into the target field by field, matching field names
 * case-insensitively through named; the kod and _min_keszlet fields get their own rules before the
 * general value copy.
 */
#include "collect/CopyData.h"

#include "db/DataSet.h"

#include <QVariant>

namespace {

bool named(const TField& f, const char* name)
{
    return f.FieldName().compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

} // namespace

void CopyData(TDataSet& source, TDataSet& target, int copyKey)
{
    for (int i = 0; i < source.FieldCount(); ++i) {
        const TField& from = source.Fields(i);
        const bool isKey = named(from, "kod");
        if (isKey) {
            // This runs before the copyKey check, so the target's kod stops being required even
            // when the key itself is not copied.
            if (TField* targetKey = target.FindField(QStringLiteral("kod")))
                targetKey->setRequired(false);
        }
        if (named(from, "_min_keszlet"))
            continue;
        // Only copyKey 1 copies the key; 0, 2 or any other value leaves the target's kod as it
        // was.
        if (isKey && copyKey != 1)
            continue;
        TField* to = target.FindField(from.FieldName());
        if (!to)
            continue;
        const QVariant value = from.Value();
        // Only a real difference is written, so an unchanged field does not
        // mark the row modified.
        if (!sameValue(to->Value(), value))
            to->setValue(value);
    }
}
