/*
 * Loads Qt's own catalogue for a locale and installs it into the application, trying Qt's
 * translations folder first and the folder beside the executable second.
 */
#include "app/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

QTranslator* installQtTranslations(QCoreApplication& app, const QLocale& locale)
{
    auto* translator = new QTranslator(&app);
    // "qt" names the catalogue that gathers Qt's modules (qtbase among them).
    const QString folders[] = {QLibraryInfo::path(QLibraryInfo::TranslationsPath),
                               QCoreApplication::applicationDirPath() + QStringLiteral("/translations")};
    // The first folder whose catalogue both loads and installs wins. When neither does, the
    // translator is deleted so that the application keeps no unused child.
    for (const QString& folder : folders) {
        if (translator->load(locale, QStringLiteral("qt"), QStringLiteral("_"), folder)
            && QCoreApplication::installTranslator(translator))
            return translator;
    }
    delete translator;
    return nullptr;
}
