#include "app/ClerkMessages.h"

#include "collect/CollectionRun.h"
#include "db/Errors.h"
#include "export/ExportLock.h"
#include "export/InOutError.h"
#include "export/ReportSet.h"
#include "export/ReportTextError.h"

#include <QStringList>

namespace {

// The list as the clerk knows it (its tab), and how a refresh is done there.
struct ListWords {
    QString tab;
    QString refresh;
};

ListWords wordsFor(const QString& dataSet)
{
    if (dataSet == QLatin1String("ZQuery4"))
        return {QStringLiteral("Készlet"), QStringLiteral("Enter a szűrőmezőben")};
    if (dataSet == QLatin1String("ZQuery5"))
        return {QStringLiteral("Indirekt partner"), QStringLiteral("a navigátor frissítés gombja")};
    return {dataSet, QStringLiteral("a lista újbóli megnyitása")};
}

QString rowChanged(const ERowChangedError& e)
{
    const ListWords list = wordsFor(e.dataSet());
    QStringList typed;
    for (const ERowChangedError::TypedValue& v : e.typed())
        typed << QStringLiteral("%1: %2").arg(v.field, v.null ? QStringLiteral("(üres)") : v.text);
    return QStringLiteral("A(z) „%1” lista szerkesztett sorát (%2 %3) a lista beolvasása óta valaki más módosította "
                          "vagy törölte, ezért a beírt érték nem került mentésre.\n"
                          "A beírt érték: %4\n"
                          "Az érték a szerkesztett sorban maradt. Az Esc billentyű elveti; utána a frissítés (%5) "
                          "megmutatja a sor jelenlegi értékét.")
        .arg(list.tab, e.keyField(), e.key().toString(), typed.join(QStringLiteral(", ")), list.refresh);
}

QString notRegularFile(const EReportTargetError& e)
{
    QString what = e.found();
    what.replace(QLatin1String("a link to "), QStringLiteral("hivatkozás erre: "));
    what.replace(QLatin1String("a folder"), QStringLiteral("mappa"));
    what.replace(QLatin1String("a named pipe"), QStringLiteral("elnevezett cső"));
    what.replace(QLatin1String("a device"), QStringLiteral("eszköz"));
    what.replace(QLatin1String("a socket"), QStringLiteral("socket"));
    what.replace(QLatin1String("a special file"), QStringLiteral("különleges fájl"));
    what.replace(QLatin1String("nothing"), QStringLiteral("nem létező cél"));
    return QStringLiteral("Az Export mappában a(z) %1 néven nem közönséges fájl áll (%2), ezért a program nem írt "
                          "bele, és egyik fájlt sem hozta létre. Távolítsa el vagy nevezze át, majd hozza létre "
                          "újra a fájlokat.")
        .arg(e.fileName(), what);
}

QString unwritableCharacter(const EReportTextError& e)
{
    const char32_t c = e.character();
    if (c == U'\r' || c == U'\n')
        return QStringLiteral("A(z) %1 fájl %2. adatsorának %3 oszlopában sortörés (%4, %5) áll, amely a fájl "
                              "sorát kettétörné")
            .arg(e.fileName(), QString::number(e.row()), e.column(),
                 c == U'\r' ? QStringLiteral("CR") : QStringLiteral("LF"), e.codePoint());
    return QStringLiteral("A(z) %1 fájl %2. adatsorának %3 oszlopában álló „%4” karakter (%5) "
                          "nem írható a Windows-1250 kódlappal")
        .arg(e.fileName(), QString::number(e.row()), e.column(), QString::fromUcs4(&c, 1), e.codePoint());
}

// What the clerk can do about a row kept in edit, for the list it is in: the
// inventory list's pending correction is also saved by a refresh and by the
// export, the customer list's by a refresh of its navigator.
QString keptRowNote(const QString& dataSet)
{
    QString when = QStringLiteral("a következő mentéskor");
    if (dataSet == QLatin1String("ZQuery4"))
        when = QStringLiteral("a következő mentéskor, frissítéskor vagy a fájlok létrehozásakor");
    else if (dataSet == QLatin1String("ZQuery5"))
        when = QStringLiteral("a következő mentéskor vagy frissítéskor");
    return QStringLiteral("A módosítás megmaradt: a sor szerkesztés alatt áll, és %1 kerül az adatbázisba, "
                          "amint a szerver újra elérhető (Esc: a módosítás elvetése).")
        .arg(when);
}

QString noAnswerWithin(int seconds)
{
    return QStringLiteral("Az adatbázis-szerver %1 másodpercen belül nem válaszolt, ezért a program megszakította "
                          "az utasítást.")
        .arg(seconds);
}

// The rebuild rolled back: the table is as it was; why, in the clerk's words.
QString rebuildFailed(const ERebuildFailed& e)
{
    // The answer to the COMMIT was lost: what the server said of it afterwards.
    if (e.commitFate() == EZSQLException::CommitFate::RolledBack)
        return QStringLiteral("Az adatbázis-szerver válasza a készlet tábla mentésére elveszett. A program újra "
                              "kapcsolódott és megkérdezte a szervert: a mentés nem történt meg, a készlet tábla "
                              "változatlan maradt.");
    if (e.commitFate() == EZSQLException::CommitFate::InDoubt)
        return QStringLiteral("Az adatbázis-szerver válasza a készlet tábla mentésére elveszett, és a program nem "
                              "tudta megkérdezni a szervert, hogy a mentés megtörtént-e: a készlet tábla az új "
                              "adatokat vagy a korábbiakat tartalmazza. A szerver elérhetősége után a Készlet lap "
                              "frissítése megmutatja, melyiket; szükség esetén gyűjtse le újra az adatokat.");
    if (e.workingTableLocked())
        return QStringLiteral("A készlet táblát most egy másik adatgyűjtés vagy program írja; a tábla változatlan "
                              "maradt. Próbálja újra később.");
    if (e.timedOut() && e.timeoutSeconds() > 0)
        return noAnswerWithin(e.timeoutSeconds()) + QStringLiteral(" A készlet tábla változatlan maradt.");
    if (e.sessionLost())
        return QStringLiteral("Megszakadt az adatbázis-kapcsolat a készlet tábla feltöltése közben; a tábla "
                              "változatlan maradt.");
    if (e.sqlState() == QLatin1String("55P03"))
        return QStringLiteral("Egy tábla, amelyet a készlet lekérdezése olvas, most zárolva van (egy másik program "
                              "írja); a készlet tábla változatlan maradt. Próbálja újra később.\n")
            + e.message();
    return e.message() + QStringLiteral("\nA készlet tábla változatlan maradt.");
}

} // namespace

QString clerkMessage(const Exception& e)
{
    if (const auto* rebuild = dynamic_cast<const ERebuildFailed*>(&e))
        return rebuildFailed(*rebuild);
    if (const auto* sql = dynamic_cast<const EZSQLException*>(&e)) {
        // A statement or a check past its limit; a connect that ran out of
        // time reads as the client library words it.
        QString text = sql->timedOut() && sql->timeoutSeconds() > 0 ? noAnswerWithin(sql->timeoutSeconds())
                                                                     : sql->message();
        if (sql->rowKept())
            text += QLatin1Char('\n') + keptRowNote(sql->dataSetName());
        return text;
    }
    if (const auto* changed = dynamic_cast<const ERowChangedError*>(&e))
        return rowChanged(*changed);
    if (const auto* text = dynamic_cast<const EReportTextError*>(&e))
        return unwritableCharacter(*text);
    if (const auto* target = dynamic_cast<const EReportTargetError*>(&e))
        return notRegularFile(*target);
    if (const auto* io = dynamic_cast<const EInOutError*>(&e); io && !io->fileName().isEmpty())
        return QStringLiteral("A(z) %1 fájl írása nem sikerült: %2")
            .arg(io->fileName(), io->message());
    if (dynamic_cast<const EExportBusyError*>(&e))
        return QStringLiteral("Egy másik ablak éppen most hozza létre a fájlokat ugyanebbe az Export mappába. "
                              "Várja meg, amíg végez, majd hozza létre újra a fájlokat.");
    return e.message();
}
