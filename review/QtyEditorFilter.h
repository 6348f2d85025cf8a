#pragma once
// What the qty cell editor lets the clerk type: the characters of a number in
// the user's notation, nothing else. The grid applies the test to each typed
// character and to every character of a pasted text.

#include <QChar>

// True for '0'..'9', '+', '-', 'E', 'e' and the decimal separator. Only for
// typed characters: editing keys (Backspace, Delete, arrows, clipboard
// shortcuts) are not characters and must not be passed through this test.
bool qtyEditorAccepts(QChar c, QChar decimalSeparator);
