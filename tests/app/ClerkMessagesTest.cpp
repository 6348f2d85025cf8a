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

TEST(ClerkMessages, WordTheFactsTheFloorsBelowRaise)
{
    struct Case {
        const char* what;
        std::function<QString()> message;
        QString expected;
    };
    const Case cases[] = {
        {"a file error about a report file",
         [] {
             return clerkMessage(EInOutError::general(16).about(QStringLiteral("7300048126_Inventory_2026_12.csv")));
         },
         QStringLiteral("A(z) 7300048126_Inventory_2026_12.csv fájl írása nem sikerült: I/O error 16")},
        {"a file error about the folder", [] { return clerkMessage(EInOutError(3)); },
         QStringLiteral("Invalid filename")},
        {"a report name taken by a pipe",
         [] {
             return clerkMessage(EReportTargetError(QStringLiteral("a.csv"), QStringLiteral("a link to a named pipe")));
         },
         QStringLiteral("Az Export mappában a(z) a.csv néven nem közönséges fájl áll (hivatkozás erre: elnevezett "
                        "cső), ezért a program nem írt bele, és egyik fájlt sem hozta létre. Távolítsa el vagy "
                        "nevezze át, majd hozza létre újra a fájlokat.")},
        {"another export at work", [] { return clerkMessage(EExportBusyError(QStringLiteral("/x/Export"))); },
         QStringLiteral("Egy másik ablak éppen most hozza létre a fájlokat ugyanebbe az Export mappába. Várja meg, "
                        "amíg végez, majd hozza létre újra a fájlokat.")},
        {"a refused edit of the customer list",
         [] {
             return clerkMessage(ERowChangedError(QStringLiteral("ZQuery5"), QStringLiteral("kod"), 7,
                                                  {{QStringLiteral("nev"), QStringLiteral("Bolt Bt"), false},
                                                   {QStringLiteral("adoszam"), QString(), true}}));
         },
         QStringLiteral("A(z) „Indirekt partner” lista szerkesztett sorát (kod 7) a lista beolvasása óta valaki más "
                        "módosította vagy törölte, ezért a beírt érték nem került mentésre.\n"
                        "A beírt érték: nev: Bolt Bt, adoszam: (üres)\n"
                        "Az érték a szerkesztett sorban maradt. Az Esc billentyű elveti; utána a frissítés "
                        "(a navigátor frissítés gombja) megmutatja a sor jelenlegi értékét.")},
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
             return clerkMessage(EZSQLException(QStringLiteral("did not answer")).markSessionLost().markTimedOut(600));
         },
         QStringLiteral("Az adatbázis-szerver 600 másodpercen belül nem válaszolt, ezért a program megszakította az "
                        "utasítást.")},
        {"a connect past its limit reads as the client library says",
         [] { return clerkMessage(EZSQLException(QStringLiteral("timeout expired")).markTimedOut()); },
         QStringLiteral("timeout expired")},
        {"the working table held by another writer",
         [] {
             return clerkMessage(ERebuildFailed(EZSQLException(QStringLiteral("canceling statement due to lock timeout"),
                                                               QStringLiteral("55P03")),
                                                true));
         },
         QStringLiteral("A készlet táblát most egy másik adatgyűjtés vagy program írja; a tábla változatlan maradt. "
                        "Próbálja újra később.")},
        {"a table the stock statement reads held by another program",
         [] {
             return clerkMessage(ERebuildFailed(EZSQLException(QStringLiteral("canceling statement due to lock timeout"),
                                                               QStringLiteral("55P03")),
                                                false));
         },
         QStringLiteral("Egy tábla, amelyet a készlet lekérdezése olvas, most zárolva van (egy másik program írja); "
                        "a készlet tábla változatlan maradt. Próbálja újra később.\ncanceling statement due to lock "
                        "timeout")},
        {"the session lost during the rebuild",
         [] {
             return clerkMessage(ERebuildFailed(EZSQLException(QStringLiteral("terminating connection")).markSessionLost(),
                                                false));
         },
         QStringLiteral("Megszakadt az adatbázis-kapcsolat a készlet tábla feltöltése közben; a tábla változatlan "
                        "maradt.")},
        {"the rebuild's statement past its limit",
         [] {
             return clerkMessage(
                 ERebuildFailed(EZSQLException(QStringLiteral("x")).markSessionLost().markTimedOut(30), false));
         },
         QStringLiteral("Az adatbázis-szerver 30 másodpercen belül nem válaszolt, ezért a program megszakította az "
                        "utasítást. A készlet tábla változatlan maradt.")},
        {"the answer to the rebuild's COMMIT lost, the server said it rolled back",
         [] {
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
    for (const Case& c : cases)
        EXPECT_EQ(c.message(), c.expected) << c.what;
}

} // namespace
