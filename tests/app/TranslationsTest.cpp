// Qt's own texts follow the system's language: the question's buttons read
// "Igen" and "Nem" under Hungarian settings.

#include "app/Translations.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>
#include <gtest/gtest.h>

namespace {

QString buttonText(QMessageBox& box, QMessageBox::StandardButton which)
{
    // The '&' mnemonic markers are dropped, so a label such as "&Yes" compares as "Yes".
    return box.button(which)->text().remove(QLatin1Char('&'));
}

TEST(Translations, StandardButtonsReadInTheSystemsLanguage)
{
    struct Case {
        const char* locale;
        const char* yes;
        const char* no;
        const char* ok;
    };
    // OK is the same in both languages, so it also shows that untranslated texts stay intact.
    const Case cases[] = {{"hu_HU", "Igen", "Nem", "OK"}, {"en_US", "Yes", "No", "OK"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        // The returned translator is deleted at the end of each case. Without that, the Hungarian
        // texts would still be installed when the en_US case builds its box.
        QTranslator* translator =
            installQtTranslations(*QCoreApplication::instance(), QLocale(QLatin1String(c.locale)));
        QMessageBox box(QMessageBox::Question, QStringLiteral("t"), QStringLiteral("?"),
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Ok);
        EXPECT_EQ(buttonText(box, QMessageBox::Yes), QLatin1String(c.yes));
        EXPECT_EQ(buttonText(box, QMessageBox::No), QLatin1String(c.no));
        EXPECT_EQ(buttonText(box, QMessageBox::Ok), QLatin1String(c.ok));
        delete translator; // removes itself from the application
    }
}

} // namespace
