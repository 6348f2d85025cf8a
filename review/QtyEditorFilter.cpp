#include "review/QtyEditorFilter.h"

bool qtyEditorAccepts(QChar c, QChar decimalSeparator)
{
    // ASCII digits only: QChar::isDigit would also let other scripts' digits in,
    // which no number conversion here reads.
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || u == u'+' || u == u'-' || u == u'E' || u == u'e'
        || c == decimalSeparator;
}
