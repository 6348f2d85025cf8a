// The clerk's words for what can go wrong around the export's folder: a value
// the file cannot carry, a folder that cannot take the files, a journal set
// aside, a month the working table does not hold.

#include "app/ClerkMessages.h"
#include "app/UnattendedRun.h"
#include "export/ExportFolderCheck.h"
#include "export/ReportSet.h"
#include "export/ReportTextError.h"

#include <gtest/gtest.h>

namespace {

// Each case builds one error value, passes it to clerkMessage and compares the whole text exactly,
// so any change of wording, punctuation or the order of the quoted values fails here.
TEST(ExportMessages, SayWhatIsWrongAndWhatToDo)
{
    using Folder = EExportFolderError::Problem;
    using Journal = EExportJournalError::Problem;
    // The path of the journal, shared by the two journal cases. Their lambdas capture it by
    // reference.
    const QString journal = QStringLiteral("/x/Export/Quelmar2023.export-journal");
    // The set-aside name is quoted as given, without the folder, as the expected texts show.
    const QString bad = QStringLiteral("Quelmar2023.export-journal.bad");
    struct Case {
        const char* what;
        // The error is built only when the case runs inside its SCOPED_TRACE, so a failure is
        // reported with the case's label.
        std::function<QString()> message;
        QString expected;
    };
    const Case cases[] = {
        {"a \";\" inside a value",
         [] {
             // The arguments are the file, data row 2, the column, the separator character and the
             // offending value. The expected text quotes each of them.
             return clerkMessage(
                 EReportTextError(QStringLiteral("a.csv"), 2, QStringLiteral("INV_NO"), U';', QStringLiteral("SZ;12")));
         },
         QStringLiteral("A(z) a.csv fájl 2. adatsorának INV_NO oszlopában álló „SZ;12” érték pontosvesszőt (;) "
                        "tartalmaz, amely a fájlban a mezőket választja el: a sor eggyel több mezőt kapna, mint a "
                        "fejléc. A program egyik fájlt sem hozta létre, a korábbiak változatlanok; javítsa az értéket, "
                        "és hozza létre újra a fájlokat")},
        {"a missing folder", [] { return clerkMessage(EExportFolderError(QStringLiteral("/x/Monthly"), Folder::Missing)); },
         QStringLiteral("A fájlok mappája, /x/Monthly, nem létezik (a program nem hozza létre). Hozza létre a mappát, "
                        "vagy adjon meg egy létezőt. Az adatgyűjtés nem kezdődött el: a készlet tábla és a fájlok "
                        "változatlanok.")},
        {"a file for a folder",
         [] { return clerkMessage(EExportFolderError(QStringLiteral("/x/notes"), Folder::NotAFolder)); },
         QStringLiteral("A fájlok mappája, /x/notes, nem mappa, hanem fájl. Adjon meg egy mappát. Az adatgyűjtés nem "
                        "kezdődött el: a készlet tábla és a fájlok változatlanok.")},
        {"a read-only folder",
         [] {
             // The third argument, the reason reported by the system, appears in parentheses after
             // the folder in the expected text.
             return clerkMessage(EExportFolderError(QStringLiteral("/x/Export"), Folder::NotWritable,
                                                    QStringLiteral("File access denied")));
         },
         QStringLiteral("A fájlok mappája, /x/Export, nem írható (File access denied). Adjon a mappára írási jogot "
                        "annak a felhasználónak, aki a programot futtatja, vagy adjon meg egy másik mappát. Az "
                        "adatgyűjtés nem kezdődött el: a készlet tábla és a fájlok változatlanok.")},
        {"a journal of another program's",
         [&] { return clerkMessage(EExportJournalError(journal, bad, Journal::Unreadable, {}, {})); },
         QStringLiteral("Egy félbeszakadt fájl-létrehozás naplója, /x/Export/Quelmar2023.export-journal, nem követhető: "
                        "nem a program által írt napló (a fejléce nem egyezik). A program a fájlokat úgy hagyta, ahogy "
                        "vannak, a naplót pedig Quelmar2023.export-journal.bad néven félretette.\n"
                        "Ellenőrizze a mappa jelentésfájljait.\n"
                        "A fájlok újbóli létrehozása teljes, új készletet ír.")},
        {"an earlier file that could not be put back",
         [&] {
             // NotRestored takes the files that could not be put back and the copies kept beside
             // them. The expected text names both lists.
             return clerkMessage(EExportJournalError(journal, bad, Journal::NotRestored, {QStringLiteral("a.csv")},
                                                     {QStringLiteral("a.csv.quelmar-kept")}));
         },
         QStringLiteral("Egy félbeszakadt fájl-létrehozás naplója, /x/Export/Quelmar2023.export-journal, nem követhető: "
                        "a korábbi fájlok közül nem mindegyiket lehetett visszaállítani. A program a fájlokat úgy "
                        "hagyta, ahogy vannak, a naplót pedig Quelmar2023.export-journal.bad néven félretette.\n"
                        "Ellenőrizze ezeket a fájlokat: a.csv. A program fájljai mellettük (a.csv.quelmar-kept) a "
                        "következő indításkor vagy fájl-létrehozáskor törlődnek.\n"
                        "A fájlok újbóli létrehozása teljes, új készletet ír.")},
    };
    for (const Case& c : cases) {
        // SCOPED_TRACE attaches the case label to any failing comparison in this pass of the loop.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.message(), c.expected);
    }
}

} // namespace
