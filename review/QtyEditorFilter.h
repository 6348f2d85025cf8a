#pragma once
// What the qty cell editor lets the clerk type: the characters of a number in
// the user's notation, nothing else.

#include <QChar>
#include <QString>

// True for '0'..'9', '+', '-', 'E', 'e' and the decimal separator. Only for
// typed characters: editing keys (Backspace, Delete, arrows, clipboard
// shortcuts) are not characters and must not be passed through this test.
bool qtyEditorAccepts(QChar c, QChar decimalSeparator);
// True when every character of the text passes (pasted text; an empty text,
// which stores NULL, passes too).
bool qtyEditorAcceptsText(const QString& text, QChar decimalSeparator);
