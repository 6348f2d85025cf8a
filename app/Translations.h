#pragma once
// Qt's own texts (the standard buttons "Igen", "Nem", "OK", the grid's and
// the dialogs' words) in the system's language. The catalogues come from
// Qt's translations folder (on Debian the qt6-translations-l10n package), or
// from the folder "translations" beside the executable, where windeployqt
// puts them on Windows.

#include <QLocale>

class QCoreApplication;
class QTranslator;

// Installs the catalogue for locale's languages into app, which owns it.
// Returns it, or null when none was found (Qt's English texts stay).
QTranslator* installQtTranslations(QCoreApplication& app, const QLocale& locale = QLocale::system());
