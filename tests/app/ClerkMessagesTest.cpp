// The clerk's words for the errors that need more than their message, and the
// message itself for every other error.

#include "app/ClerkMessages.h"
#include "collect/CollectionRun.h"
#include "export/ExportLock.h"
#include "export/InOutError.h"
#include "export/ReportSet.h"
#include "export/ReportTextError.h"

#include <gtest/gtest.h>

namespace {

// Words every case through clerkMessage and compares the whole text, so any change of wording,
// punctuation or line break fails here. The expected Hungarian strings are the clerk's text
// itself.
TEST(ClerkMessages, WordTheFactsTheFloorsBelowRaise)
{
    struct Case {
        const char* what;
        // A lambda, so each error is built and worded only when the loop calls it, and a case can
        // keep locals such as the ini path below.
        std::function<QString()> message;
        QString expected;
    };
    const Case cases[] = {
        {"a file error about a report file",
         [] {
             // general(16) with a report file's name gives the plain "writing failed" wording with
             // "I/O error 16". The next case, built with the constructor and 32, gets the long
             // advice about a program holding the file open. The one after has no about() and
             // shows only the error's own message.
             return clerkMessage(EInOutError::general(16).about(QStringLiteral("7300048126_Inventory_2026_12.csv")));
         },
         QStringLiteral("A(z) 7300048126_Inventory_2026_12.csv fájl írása nem sikerült: I/O error 16")},
        {"a report file another program holds open (Windows)",
         [] { return clerkMessage(EInOutError(32).about(QStringLiteral("7300048126_Inventory_2026_12.csv"))); },
         QStringLiteral("A(z) 7300048126_Inventory_2026_12.csv fájlt egy másik program (például egy táblázatkezelő) "
                        "nyitva tartja, ezért a program nem cserélhette le, és egyik fájlt sem hozta létre; a "
                        "korábbiak változatlanok. Zárja be a fájlt abban a programban, majd hozza létre újra a "
                        "fájlokat.")},
        {"a file error about the folder", [] { return clerkMessage(EInOutError(3)); },
         QStringLiteral("Invalid filename")},
        {"a report name taken by a pipe",
         [] {
             // The second argument, the kind of thing found under the name, appears in Hungarian
             // in parentheses. The socket case differs only there, and the busy case after it puts
             // the given folder "/x/Export" into its text.
             return clerkMessage(EReportTargetError(QStringLiteral("a.csv"), QStringLiteral("a link to a named pipe")));
         },
         QStringLiteral("Az Export mappában a(z) a.csv néven nem közönséges fájl áll (hivatkozás erre: nevesített "
                        "csővezeték), ezért a program nem írt bele, és egyik fájlt sem hozta létre. Távolítsa el vagy "
                        "nevezze át, majd hozza létre újra a fájlokat.")},
        {"a report name taken by a socket",
         [] { return clerkMessage(EReportTargetError(QStringLiteral("a.csv"), QStringLiteral("a socket"))); },
         QStringLiteral("Az Export mappában a(z) a.csv néven nem közönséges fájl áll (hálózati kapcsolat), ezért a "
                        "program nem írt bele, és egyik fájlt sem hozta létre. Távolítsa el vagy nevezze át, majd "
                        "hozza létre újra a fájlokat.")},
        {"another export at work, a window's or an unattended run's",
         [] { return clerkMessage(EExportBusyError(QStringLiteral("/x/Export"))); },
         QStringLiteral("A program egy másik példánya (egy ablak vagy egy ütemezett futás) éppen most hozza létre a "
                        "fájlokat ugyanebbe a mappába (/x/Export). Várja meg, amíg végez, majd hozza létre újra a "
                        "fájlokat.")},
        {"the journal of an interrupted set",
         [] {
             // general(5) about the journal gives "I/O error 5". The next case, the constructor
             // with 5 about the lock file, gives "File access denied" and advice to check the
             // folder: the same number words differently by how the error is built and which file
             // it names.
             return clerkMessage(EInOutError::general(5).about(QStringLiteral("Quelmar2023.export-journal")));
         },
         QStringLiteral("A félbeszakadt fájllétrehozás naplóját (Quelmar2023.export-journal) a program nem tudta "
                        "kezelni: I/O error 5")},
        {"the folder's lock file",
         [] { return clerkMessage(EInOutError(5).about(QStringLiteral("Quelmar2023.export-lock"))); },
         QStringLiteral("A program nem tudta létrehozni a mappa zárolófájlját (Quelmar2023.export-lock): File access "
                        "denied. Ellenőrizze, hogy a mappa létezik-e, és hogy írhat-e bele")},
        {"a refused edit of the customer list",
         [] {
             // ZQuery5 is worded as the "Indirekt partner" list, and its refresh hint names the
             // navigator's refresh button. Typed values are listed as "name: value" joined by ",
             // ", and the empty value marked true shows as "(üres)".
             return clerkMessage(ERowChangedError(QStringLiteral("ZQuery5"), QStringLiteral("kod"), 7,
                                                  {{QStringLiteral("nev"), QStringLiteral("Bolt Bt"), false},
                                                   {QStringLiteral("adoszam"), QString(), true}}));
         },
         QStringLiteral("Az „Indirekt partner” lista szerkesztett sorát (azonosító: 7) a lista beolvasása óta valaki "
                        "más módosította vagy törölte, ezért a beírt értéket a program nem mentette el.\n"
                        "A beírt érték: nev: Bolt Bt, adoszam: (üres)\n"
                        "Az érték a szerkesztett sorban maradt. Az Esc billentyű elveti; utána a frissítés "
                        "(a navigátor frissítés gombja) megmutatja a sor jelenlegi értékét.")},
        {"a refused correction in the inventory list",
         [] {
             // ZQuery4 names the "Készlet" list, and Enter in the filter field as the refresh,
             // with "12,5" shown as typed. In the two text-error cases after it, the row, column
             // and character appear, the character also as U+00F1; a line break is named "LF,
             // U+000A" in a different sentence.
             return clerkMessage(ERowChangedError(QStringLiteral("ZQuery4"), QStringLiteral("kod"), 123,
                                                  {{QStringLiteral("qty"), QStringLiteral("12,5"), false}}));
         },
         QStringLiteral("A „Készlet” lista szerkesztett sorát (azonosító: 123) a lista beolvasása óta valaki más "
                        "módosította vagy törölte, ezért a beírt értéket a program nem mentette el.\n"
                        "A beírt érték: qty: 12,5\n"
                        "Az érték a szerkesztett sorban maradt. Az Esc billentyű elveti; utána a frissítés "
                        "(Enter a szűrőmezőben) megmutatja a sor jelenlegi értékét.")},
        {"a character Windows-1250 cannot carry",
         [] { return clerkMessage(EReportTextError(QStringLiteral("a.csv"), 3, QStringLiteral("SKU"), U'ñ')); },
         QStringLiteral("A(z) a.csv fájl 3. adatsorának SKU oszlopában álló „ñ” karakter (U+00F1) nem írható a "
                        "Windows-1250 kódlappal")},
        {"a line break inside a value",
         [] { return clerkMessage(EReportTextError(QStringLiteral("a.csv"), 1, QStringLiteral("UOM"), U'\n')); },
         QStringLiteral("A(z) a.csv fájl 1. adatsorának UOM oszlopában sortörés (LF, U+000A) áll, amely a fájl sorát "
                        "kettétörné")},
        {"a correction kept in the inventory list",
         [] {
             // The server's message stays as the first line, and a second says the change stayed
             // in the edited row and reaches the database at the next save, refresh or file
             // creation. For ZQuery5 in the next case, file creation is left out.
             return clerkMessage(EZSQLException(QStringLiteral("server closed the connection unexpectedly"))
                                     .markSessionLost()
                                     .markRowKept(QStringLiteral("ZQuery4")));
         },
         QStringLiteral("server closed the connection unexpectedly\nA módosítás megmaradt: a sor szerkesztés alatt "
                        "áll, és a következő mentéskor, frissítéskor vagy a fájlok létrehozásakor kerül az "
                        "adatbázisba, amint a szerver újra elérhető (Esc: a módosítás elvetése).")},
        {"a change kept in the customer list (the export does not save it)",
         [] {
             return clerkMessage(
                 EZSQLException(QStringLiteral("no connection")).markSessionLost().markRowKept(QStringLiteral("ZQuery5")));
         },
         QStringLiteral("no connection\nA módosítás megmaradt: a sor szerkesztés alatt áll, és a következő mentéskor "
                        "vagy frissítéskor kerül az adatbázisba, amint a szerver újra elérhető (Esc: a módosítás "
                        "elvetése).")},
        {"a statement past its limit",
         [] {
             // A lost session with a 600 limit replaces the message by a sentence naming 600
             // seconds. The next case, markTimedOut() with no number and no lost session, keeps
             // "timeout expired" as it is.
             return clerkMessage(EZSQLException(QStringLiteral("did not answer")).markSessionLost().markTimedOut(600));
         },
         QStringLiteral("Az adatbázis-szerver 600 másodpercen belül nem válaszolt, ezért a program megszakította az "
                        "utasítást.")},
        {"a connect past its limit reads as the client library says",
         [] { return clerkMessage(EZSQLException(QStringLiteral("timeout expired")).markTimedOut()); },
         QStringLiteral("timeout expired")},
        {"a connect past its limit names the server and the limit",
         [] {
             // With a 10 limit and a connect target, the text names host db1, port 65432 and the
             // ConnectTimeout setting; the user and the empty places in the target do not appear.
             return clerkMessage(EZSQLException(QStringLiteral("timeout expired"))
                                     .markTimedOut(10)
                                     .markConnectTarget({QStringLiteral("db1"), 65432, QStringLiteral("clerk"), true, {}, {}}));
         },
         QStringLiteral("Az adatbázis-szerver (gép: db1, port: 65432) 10 másodpercen belül nem válaszolt a "
                        "kapcsolódásra. Ellenőrizze, hogy a szerver fut-e, és hogy a gép neve és a port helyes-e; a "
                        "várakozás határa a ConnectTimeout beállítás.")},
        {"a login refused at start-up: both from the deployment file",
         [] {
             const QString ini = QStringLiteral("/opt/q/Quelmar2023.ini");
             // With markLoginRefused, the text quotes the server's words after host, port and
             // user. Each place, given as file, section and key, becomes its own sentence, user
             // first, ending in "Ott javítsa."
             return clerkMessage(EZSQLException(QStringLiteral("password authentication failed for user \"clerk\""),
                                                QStringLiteral("28P01"))
                                     .markLoginRefused()
                                     .markConnectTarget({QStringLiteral("db1"), 65432, QStringLiteral("clerk"), true,
                                                         {ini, QStringLiteral("Connection"), QStringLiteral("User")},
                                                         {ini, QStringLiteral("Connection"), QStringLiteral("Password")}}));
         },
         QStringLiteral("Az adatbázis-szerver (gép: db1, port: 65432) nem fogadta el a(z) „clerk” felhasználó "
                        "bejelentkezését: password authentication failed for user \"clerk\".\n"
                        "A felhasználó nevét a(z) /opt/q/Quelmar2023.ini fájl [Connection] szakaszának User kulcsa "
                        "adja. A jelszót a(z) /opt/q/Quelmar2023.ini fájl [Connection] szakaszának Password kulcsa "
                        "adja. Ott javítsa.")},
        {"a login refused in a collection: the user from the ERP's file, its default password from ours",
         [] {
             // User and password may come from different files; each sentence names its own file,
             // section and key.
             return clerkMessage(
                 EZSQLException(QStringLiteral("password authentication failed for user \"TavUser\""),
                                QStringLiteral("28P01"))
                     .markLoginRefused()
                     .markConnectTarget({QStringLiteral("erp"), 5432, QStringLiteral("TavUser"), true,
                                         {QStringLiteral("/opt/q/Tavolix.ini"), QStringLiteral("DataBase"),
                                          QStringLiteral("User")},
                                         {QStringLiteral("/opt/q/Quelmar2023.ini"), QStringLiteral("Settings"),
                                          QStringLiteral("DefaultPassword")}}));
         },
         QStringLiteral("Az adatbázis-szerver (gép: erp, port: 5432) nem fogadta el a(z) „TavUser” felhasználó "
                        "bejelentkezését: password authentication failed for user \"TavUser\".\n"
                        "A felhasználó nevét a(z) /opt/q/Tavolix.ini fájl [DataBase] szakaszának User kulcsa adja. A "
                        "jelszót a(z) /opt/q/Quelmar2023.ini fájl [Settings] szakaszának DefaultPassword kulcsa adja. "
                        "Ott javítsa.")},
        {"a login refused with an empty password: libpq's password file or PGPASSWORD gave it",
         [] {
             const QString ini = QStringLiteral("/opt/q/Quelmar2023.ini");
             // No SQL state here and the target's flag false. The password sentence says the
             // Password key is empty and that the password then comes from PostgreSQL's password
             // file or PGPASSWORD.
             return clerkMessage(EZSQLException(QStringLiteral("fe_sendauth: no password supplied"))
                                     .markLoginRefused()
                                     .markConnectTarget({QStringLiteral("db1"), 65432, QStringLiteral("clerk"), false,
                                                         {ini, QStringLiteral("Connection"), QStringLiteral("User")},
                                                         {ini, QStringLiteral("Connection"), QStringLiteral("Password")}}));
         },
         QStringLiteral("Az adatbázis-szerver (gép: db1, port: 65432) nem fogadta el a(z) „clerk” felhasználó "
                        "bejelentkezését: fe_sendauth: no password supplied.\n"
                        "A felhasználó nevét a(z) /opt/q/Quelmar2023.ini fájl [Connection] szakaszának User kulcsa "
                        "adja. A jelszó helye a(z) /opt/q/Quelmar2023.ini fájl [Connection] szakaszának Password "
                        "kulcsa, amely üres; ilyenkor a jelszót a PostgreSQL jelszófájljából vagy a PGPASSWORD "
                        "környezeti változóból veszi a program. Ott javítsa.")},
        {"a login refused on a connection made in code names no file",
         [] {
             // With no places, the text ends after the server's words, with no file sentence and
             // no "Ott javítsa."
             return clerkMessage(EZSQLException(QStringLiteral("password authentication failed for user \"x\""),
                                                QStringLiteral("28P01"))
                                     .markLoginRefused()
                                     .markConnectTarget({QStringLiteral("db1"), 5432, QStringLiteral("x"), true, {}, {}}));
         },
         QStringLiteral("Az adatbázis-szerver (gép: db1, port: 5432) nem fogadta el a(z) „x” felhasználó "
                        "bejelentkezését: password authentication failed for user \"x\".")},
        {"the working table held by another writer",
         [] {
             // true words the lock timeout as another collection or program writing the working
             // table, without the server's message.
             return clerkMessage(ERebuildFailed(EZSQLException(QStringLiteral("canceling statement due to lock timeout"),
                                                               QStringLiteral("55P03")),
                                                true));
         },
         QStringLiteral("A készlet táblát most egy másik adatgyűjtés vagy program írja; a tábla változatlan maradt. "
                        "Próbálja újra később.")},
        {"a table the stock statement reads held by another program",
         [] {
             // false blames a table the stock query reads, and appends the server's message on a
             // new line.
             return clerkMessage(ERebuildFailed(EZSQLException(QStringLiteral("canceling statement due to lock timeout"),
                                                               QStringLiteral("55P03")),
                                                false));
         },
         QStringLiteral("Egy tábla, amelyet a készlet lekérdezése olvas, most zárolva van (egy másik program írja); "
                        "a készlet tábla változatlan maradt. Próbálja újra később.\ncanceling statement due to lock "
                        "timeout")},
        {"the session lost during the rebuild",
         [] {
             // Only the lost-connection sentence; "terminating connection" is dropped.
             return clerkMessage(ERebuildFailed(EZSQLException(QStringLiteral("terminating connection")).markSessionLost(),
                                                false));
         },
         QStringLiteral("Megszakadt az adatbázis-kapcsolat a készlet tábla feltöltése közben; a tábla változatlan "
                        "maradt.")},
        {"the rebuild's statement past its limit",
         [] {
             // Adding a 30 limit switches to the seconds sentence followed by the table-unchanged
             // one.
             return clerkMessage(
                 ERebuildFailed(EZSQLException(QStringLiteral("x")).markSessionLost().markTimedOut(30), false));
         },
         QStringLiteral("Az adatbázis-szerver 30 másodpercen belül nem válaszolt, ezért a program megszakította az "
                        "utasítást. A készlet tábla változatlan maradt.")},
        {"the answer to the rebuild's COMMIT lost, the server said it rolled back",
         [] {
             // With RolledBack, the 30 limit set before it does not appear. The text says the
             // answer was lost, the program reconnected and asked, and the save did not happen.
             return clerkMessage(ERebuildFailed(EZSQLException(QStringLiteral("x"))
                                                    .markSessionLost()
                                                    .markTimedOut(30)
                                                    .markCommitFate(EZSQLException::CommitFate::RolledBack),
                                                false));
         },
         QStringLiteral("Az adatbázis-szerver válasza a készlet tábla mentésére elveszett. A program újra kapcsolódott "
                        "és megkérdezte a szervert: a mentés nem történt meg, a készlet tábla változatlan maradt.")},
        {"the answer to the rebuild's COMMIT lost, the server not to be asked",
         [] {
             // InDoubt says the server could not be asked and the table holds either the new or
             // the earlier data. The last two cases are the fallbacks: a rebuild error keeps its
             // message and adds the table-unchanged line, and any other error shows its message
             // alone.
             return clerkMessage(ERebuildFailed(EZSQLException(QStringLiteral("x"))
                                                    .markSessionLost()
                                                    .markCommitFate(EZSQLException::CommitFate::InDoubt),
                                                false));
         },
         QStringLiteral("Az adatbázis-szerver válasza a készlet tábla mentésére elveszett, és a program nem tudta "
                        "megkérdezni a szervert, hogy a mentés megtörtént-e: a készlet tábla az új adatokat vagy a "
                        "korábbiakat tartalmazza. A szerver elérhetősége után a Készlet lap frissítése megmutatja, "
                        "melyiket; szükség esetén gyűjtse le újra az adatokat.")},
        {"any other error of the rebuild",
         [] { return clerkMessage(ERebuildFailed(EZSQLException(QStringLiteral("column \"x\" does not exist")), false)); },
         QStringLiteral("column \"x\" does not exist\nA készlet tábla változatlan maradt.")},
        {"any other error", [] { return clerkMessage(EDatabaseError(QStringLiteral("ZQuery1: x"))); },
         QStringLiteral("ZQuery1: x")},
    };
    // EXPECT_EQ lets every case run after one fails, and the streamed what names the failing case.
    for (const Case& c : cases)
        EXPECT_EQ(c.message(), c.expected) << c.what;
}

} // namespace
