// The clerk's words for the errors that need more than their message, and the
// message itself for every other error.

#include "app/ClerkMessages.h"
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
        {"any other error", [] { return clerkMessage(EDatabaseError(QStringLiteral("ZQuery1: x"))); },
         QStringLiteral("ZQuery1: x")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.message(), c.expected) << c.what;
}

} // namespace
