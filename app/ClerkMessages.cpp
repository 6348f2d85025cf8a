/*
 * Builds the Hungarian text the clerk reads for an Exception. clerkMessage tests the exception's
 * dynamic type in a fixed order and hands each known kind to a helper in the anonymous namespace.
 * That helper fills a sentence from the exception's fields: list words for ZQuery4 and ZQuery5,
 * file names, setting origins or server coordinates. Any exception that matches no case, including
 * an EInOutError without a file name, reads as its own message().
 */
#include "app/ClerkMessages.h"

#include "app/Dialogs.h"
#include "collect/CollectionRun.h"
#include "db/Errors.h"
#include "export/ExportFolderCheck.h"
#include "export/ExportLock.h"
#include "export/InOutError.h"
#include "export/ReportFolder.h"
#include "export/ReportSet.h"
#include "export/ReportTextError.h"

#include <QDir>
#include <QStringList>

namespace {

// The list as the clerk knows it (its tab, with the article its name takes),
// and how a refresh is done there.
struct ListWords {
    // The Hungarian definite article placed before the tab name. It is "A" or "Az" for the known
    // lists, and "A(z)" when the name is not known in advance and the article cannot be chosen.
    QString article;
    QString tab;
    QString refresh;
};

// Only ZQuery4 and ZQuery5 have their own words. Any other data set uses its own name as the tab,
// with "A(z)" as the article and reopening the list as the refresh.
ListWords wordsFor(const QString& dataSet)
{
    if (dataSet == QLatin1String("ZQuery4"))
        return {QStringLiteral("A"), QStringLiteral("Készlet"), QStringLiteral("Enter a szűrőmezőben")};
    if (dataSet == QLatin1String("ZQuery5"))
        return {QStringLiteral("Az"), QStringLiteral("Indirekt partner"),
                QStringLiteral("a navigátor frissítés gombja")};
    return {QStringLiteral("A(z)"), dataSet, QStringLiteral("a lista újbóli megnyitása")};
}

// Each typed value becomes "field: text", and a null value shows as "(üres)". The parts are joined
// with ", ", so Qty typed as 5 plus a null Note gives "Qty: 5, Note: (üres)". The list words fill
// %1, %2 and %5.
QString rowChanged(const ERowChangedError& e)
{
    const ListWords list = wordsFor(e.dataSet());
    QStringList typed;
    for (const ERowChangedError::TypedValue& v : e.typed())
        typed << QStringLiteral("%1: %2").arg(v.field, v.null ? QStringLiteral("(üres)") : v.text);
    // The key is the row's number in the table; its column name means
    // nothing to the clerk.
    return QStringLiteral("%1 „%2” lista szerkesztett sorát (azonosító: %3) a lista beolvasása óta valaki más "
                          "módosította vagy törölte, ezért a beírt értéket a program nem mentette el.\n"
                          "A beírt érték: %4\n"
                          "Az érték a szerkesztett sorban maradt. Az Esc billentyű elveti; utána a frissítés (%5) "
                          "megmutatja a sor jelenlegi értékét.")
        .arg(list.article, list.tab, e.key().toString(), typed.join(QStringLiteral(", ")), list.refresh);
}

QString notRegularFile(const EReportTargetError& e)
{
    // found() arrives as an English phrase and is translated piece by piece. "a link to " is
    // replaced first, so "a link to a folder" becomes "hivatkozás erre: mappa". A phrase that
    // matches none of these replacements passes through in English.
    QString what = e.found();
    what.replace(QLatin1String("a link to "), QStringLiteral("hivatkozás erre: "));
    what.replace(QLatin1String("a folder"), QStringLiteral("mappa"));
    what.replace(QLatin1String("a named pipe"), QStringLiteral("nevesített csővezeték"));
    what.replace(QLatin1String("a device"), QStringLiteral("eszköz"));
    what.replace(QLatin1String("a socket"), QStringLiteral("hálózati kapcsolat"));
    what.replace(QLatin1String("a special file"), QStringLiteral("különleges fájl"));
    what.replace(QLatin1String("nothing"), QStringLiteral("nem létező cél"));
    return QStringLiteral("Az Export mappában a(z) %1 néven nem közönséges fájl áll (%2), ezért a program nem írt "
                          "bele, és egyik fájlt sem hozta létre. Távolítsa el vagy nevezze át, majd hozza létre "
                          "újra a fájlokat.")
        .arg(e.fileName(), what);
}

// Three cases are chosen by the offending code point: a semicolon, which is the field separator;
// CR or LF, which would split the line; and any other character, reported as not encodable in
// Windows-1250.
QString unwritableCharacter(const EReportTextError& e)
{
    const char32_t c = e.character();
    if (c == U';')
        return QStringLiteral("A(z) %1 fájl %2. adatsorának %3 oszlopában álló „%4” érték pontosvesszőt (;) "
                              "tartalmaz, amely a fájlban a mezőket választja el: a sor eggyel több mezőt kapna, "
                              "mint a fejléc. A program egyik fájlt sem hozta létre, a korábbiak változatlanok; "
                              "javítsa az értéket, és hozza létre újra a fájlokat")
            .arg(e.fileName(), QString::number(e.row()), e.column(), e.value());
    // CR and LF share one text. The character is named "CR" or "LF" beside its code point, because
    // it cannot be shown in the message itself.
    if (c == U'\r' || c == U'\n')
        return QStringLiteral("A(z) %1 fájl %2. adatsorának %3 oszlopában sortörés (%4, %5) áll, amely a fájl "
                              "sorát kettétörné")
            .arg(e.fileName(), QString::number(e.row()), e.column(),
                 c == U'\r' ? QStringLiteral("CR") : QStringLiteral("LF"), e.codePoint());
    // fromUcs4 on the single code point shows the character itself next to its code point.
    return QStringLiteral("A(z) %1 fájl %2. adatsorának %3 oszlopában álló „%4” karakter (%5) "
                          "nem írható a Windows-1250 kódlappal")
        .arg(e.fileName(), QString::number(e.row()), e.column(), QString::fromUcs4(&c, 1), e.codePoint());
}

// Windows' ERROR_SHARING_VIOLATION: another program holds the file open.
constexpr int kSharingViolation = 32;

// A report file is written; the journal and the lock are the program's own
// files beside them, which the clerk never asked for.
QString fileError(const EInOutError& e)
{
    // The program's own journal and lock names are checked before the error code, so a sharing
    // violation on either of them still gets its specific text.
    if (e.fileName() == reportfolder::kJournalName)
        return QStringLiteral("A félbeszakadt fájllétrehozás naplóját (%1) a program nem tudta kezelni: %2")
            .arg(e.fileName(), e.message());
    if (e.fileName() == reportfolder::kLockName)
        return QStringLiteral("A program nem tudta létrehozni a mappa zárolófájlját (%1): %2. Ellenőrizze, hogy a "
                              "mappa létezik-e, és hogy írhat-e bele")
            .arg(e.fileName(), e.message());
    // Only a report file gets the "open in another program" advice. It tells the clerk that no
    // file was written and the earlier ones are unchanged.
    if (e.code() == kSharingViolation)
        return QStringLiteral("A(z) %1 fájlt egy másik program (például egy táblázatkezelő) nyitva tartja, ezért a "
                              "program nem cserélhette le, és egyik fájlt sem hozta létre; a korábbiak változatlanok. "
                              "Zárja be a fájlt abban a programban, majd hozza létre újra a fájlokat.")
            .arg(e.fileName());
    // Any other write failure names the file and passes on the system message.
    return QStringLiteral("A(z) %1 fájl írása nem sikerült: %2").arg(e.fileName(), e.message());
}

// What the program did with a journal it could not follow, and what the
// clerk should look at.
QString journalSetAside(const EExportJournalError& e)
{
    // Unreadable means the header did not match. Every other problem value gets the "could not
    // restore all earlier files" reason.
    const QString why = e.problem() == EExportJournalError::Problem::Unreadable
        ? QStringLiteral("nem a program által írt napló (a fejléce nem egyezik)")
        : QStringLiteral("a korábbi fájlok közül nem mindegyiket lehetett visszaállítani");
    QString text = QStringLiteral("Egy félbeszakadt fájl-létrehozás naplója, %1, nem követhető: %2. A program a "
                                  "fájlokat úgy hagyta, ahogy vannak, a naplót pedig %3 néven félretette.\n")
                       .arg(e.journal(), why, e.setAsideAs());
    // With no files named, the clerk is pointed at all the report files in the folder.
    if (e.filesToCheck().isEmpty())
        text += QStringLiteral("Ellenőrizze a mappa jelentésfájljait.");
    else
        text += QStringLiteral("Ellenőrizze ezeket a fájlokat: %1.").arg(e.filesToCheck().join(QStringLiteral(", ")));
    // The sentence about the program's leftover files is added only when there are any.
    if (!e.leftovers().isEmpty())
        text += QStringLiteral(" A program fájljai mellettük (%1) a következő indításkor vagy fájl-létrehozáskor "
                               "törlődnek.")
                    .arg(e.leftovers().join(QStringLiteral(", ")));
    return text + QStringLiteral("\nA fájlok újbóli létrehozása teljes, új készletet ír.");
}

// Found before anything was written: by the export, or by a run without a
// window before it collected, where --export-dir can name another folder.
QString exportFolderUnusable(const EExportFolderError& e)
{
    // Before a run, --export-dir can name a different folder, so the Missing and NotWritable
    // advice also offers "give another one". NotAFolder gets different advice entirely.
    const bool beforeRun = e.when() == EExportFolderError::When::BeforeRun;
    QString what;
    switch (e.problem()) {
    case EExportFolderError::Problem::Missing:
        what = QStringLiteral("nem létezik (a program nem hozza létre). Hozza létre a mappát");
        if (beforeRun)
            what += QStringLiteral(", vagy adjon meg egy létezőt");
        break;
    case EExportFolderError::Problem::NotAFolder:
        what = beforeRun ? QStringLiteral("nem mappa, hanem fájl. Adjon meg egy mappát")
                         : QStringLiteral("nem mappa, hanem fájl. Nevezze át vagy helyezze át a fájlt, és hozzon "
                                          "létre a helyén egy mappát");
        break;
    case EExportFolderError::Problem::NotWritable:
        what = QStringLiteral("nem írható (%1). Adjon a mappára írási jogot annak a felhasználónak, aki a programot "
                              "futtatja")
                   .arg(e.systemText());
        if (beforeRun)
            what += QStringLiteral(", vagy adjon meg egy másik mappát");
        break;
    }
    // The closing sentence says what stayed untouched. Before a run, that is the inventory table
    // and the files; during the export, it is the earlier files.
    const QString unchanged = beforeRun
        ? QStringLiteral("Az adatgyűjtés nem kezdődött el: a készlet tábla és a fájlok változatlanok.")
        : QStringLiteral("A program egyik fájlt sem hozta létre, a korábbiak változatlanok.");
    return QStringLiteral("A fájlok mappája, %1, %2. %3").arg(e.folder(), what, unchanged);
}

// What the clerk can do about a row kept in edit, for the list it is in: the
// inventory list's pending correction is also saved by a refresh and by the
// export, the customer list's by a refresh of its navigator.
QString keptRowNote(const QString& dataSet)
{
    // Every list saves on the next save. ZQuery4 also saves on refresh and on export, and ZQuery5
    // also saves on refresh.
    QString when = QStringLiteral("a következő mentéskor");
    if (dataSet == QLatin1String("ZQuery4"))
        when = QStringLiteral("a következő mentéskor, frissítéskor vagy a fájlok létrehozásakor");
    else if (dataSet == QLatin1String("ZQuery5"))
        when = QStringLiteral("a következő mentéskor vagy frissítéskor");
    return QStringLiteral("A módosítás megmaradt: a sor szerkesztés alatt áll, és %1 kerül az adatbázisba, "
                          "amint a szerver újra elérhető (Esc: a módosítás elvetése).")
        .arg(when);
}

// Where a setting was read, as the user finds it: file, section, key.
QString origin(const SettingOrigin& o)
{
    // The file path is shown with native separators, so on Windows the clerk sees backslashes.
    return QStringLiteral("a(z) %1 fájl [%2] szakaszának %3 kulcsa")
        .arg(QDir::toNativeSeparators(o.file), o.section, o.key);
}

QString server(const ConnectTarget& t)
{
    // The port is filled by a separate arg() call because it is a number, not a string.
    return QStringLiteral("gép: %1, port: %2").arg(t.host).arg(t.port);
}

// The server refused the login: which one, and where the user name and the
// password were read, so the user knows which file to correct.
QString loginRefused(const EZSQLException& e, const ConnectTarget& t)
{
    // The server's message goes through dialogs::withFinalPeriod before it is placed into the
    // sentence.
    QString text = QStringLiteral("Az adatbázis-szerver (%1) nem fogadta el a(z) „%2” felhasználó bejelentkezését: %3")
                       .arg(server(t), t.user, dialogs::withFinalPeriod(e.message()));
    QStringList where;
    // An origin with an empty file means the value was not read from a setting, so no line is
    // written about it.
    if (!t.userFrom.file.isEmpty())
        where << QStringLiteral("A felhasználó nevét %1 adja").arg(origin(t.userFrom));
    // When passwordGiven is false, the setting exists but is empty. The text then explains that
    // the password is taken from the PostgreSQL password file or PGPASSWORD.
    if (!t.passwordFrom.file.isEmpty()) {
        // libpq then takes it from its password file or PGPASSWORD.
        where << (t.passwordGiven ? QStringLiteral("A jelszót %1 adja").arg(origin(t.passwordFrom))
                                  : QStringLiteral("A jelszó helye %1, amely üres; ilyenkor a jelszót a PostgreSQL "
                                                   "jelszófájljából vagy a PGPASSWORD környezeti változóból veszi "
                                                   "a program")
                                        .arg(origin(t.passwordFrom)));
    }
    // The parts are joined with ". " and the text ends with ". Ott javítsa.", for example "A
    // felhasználó nevét … adja. A jelszót … adja. Ott javítsa." With no parts, only the first
    // sentence is returned.
    if (!where.isEmpty())
        text += QLatin1Char('\n') + where.join(QStringLiteral(". ")) + QStringLiteral(". Ott javítsa.");
    return text;
}

QString connectNotAnswered(const ConnectTarget& t, int seconds)
{
    return QStringLiteral("Az adatbázis-szerver (%1) %2 másodpercen belül nem válaszolt a kapcsolódásra. "
                          "Ellenőrizze, hogy a szerver fut-e, és hogy a gép neve és a port helyes-e; a várakozás "
                          "határa a ConnectTimeout beállítás.")
        .arg(server(t))
        .arg(seconds);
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
    // In doubt, the clerk is told the table holds either the old or the new data, and that a
    // refresh of the Készlet tab will show which.
    if (e.commitFate() == EZSQLException::CommitFate::InDoubt)
        return QStringLiteral("Az adatbázis-szerver válasza a készlet tábla mentésére elveszett, és a program nem "
                              "tudta megkérdezni a szervert, hogy a mentés megtörtént-e: a készlet tábla az új "
                              "adatokat vagy a korábbiakat tartalmazza. A szerver elérhetősége után a Készlet lap "
                              "frissítése megmutatja, melyiket; szükség esetén gyűjtse le újra az adatokat.");
    // The checks run in this order, and the first one that holds decides the text: commit fate,
    // working table locked, timeout, lost session, SQL state, and finally the plain message.
    if (e.workingTableLocked())
        return QStringLiteral("A készlet táblát most egy másik adatgyűjtés vagy program írja; a tábla változatlan "
                              "maradt. Próbálja újra később.");
    // A timeout whose limit is zero or less does not get the "no answer within N seconds" text. It
    // falls through to the later checks.
    if (e.timedOut() && e.timeoutSeconds() > 0)
        return noAnswerWithin(e.timeoutSeconds()) + QStringLiteral(" A készlet tábla változatlan maradt.");
    if (e.sessionLost())
        return QStringLiteral("Megszakadt az adatbázis-kapcsolat a készlet tábla feltöltése közben; a tábla "
                              "változatlan maradt.");
    // For this SQL state, the text about a locked source table comes first, followed by the
    // server's own message on a new line.
    if (e.sqlState() == QLatin1String("55P03"))
        return QStringLiteral("Egy tábla, amelyet a készlet lekérdezése olvas, most zárolva van (egy másik program "
                              "írja); a készlet tábla változatlan maradt. Próbálja újra később.\n")
            + e.message();
    // Every rebuild failure ends by saying that the inventory table is unchanged.
    return e.message() + QStringLiteral("\nA készlet tábla változatlan maradt.");
}

} // namespace

// ERebuildFailed is tested before EZSQLException. A rebuild failure therefore gets its rolled-back
// wording even if it would also match the general SQL case.
QString clerkMessage(const Exception& e)
{
    if (const auto* rebuild = dynamic_cast<const ERebuildFailed*>(&e))
        return rebuildFailed(*rebuild);
    if (const auto* sql = dynamic_cast<const EZSQLException*>(&e)) {
        // Only a failure that carries a connect target is treated as a connection problem, either
        // a refused login or a connect timeout. Any other SQL error goes on to the statement text
        // below.
        if (const auto& target = sql->connectTarget()) {
            if (sql->loginRefused())
                return loginRefused(*sql, *target);
            if (sql->timedOut() && sql->timeoutSeconds() > 0)
                return connectNotAnswered(*target, sql->timeoutSeconds());
        }
        // A statement or a check past its limit.
        QString text = sql->timedOut() && sql->timeoutSeconds() > 0 ? noAnswerWithin(sql->timeoutSeconds())
                                                                     : sql->message();
        // When the edited row was kept in edit, a note for that row's list is added on a new line.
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
    // An EInOutError without a file name is not handled here. It goes on to the later checks and,
    // if nothing else matches, reads as its message.
    if (const auto* io = dynamic_cast<const EInOutError*>(&e); io && !io->fileName().isEmpty())
        return fileError(*io);
    if (const auto* journal = dynamic_cast<const EExportJournalError*>(&e))
        return journalSetAside(*journal);
    if (const auto* folder = dynamic_cast<const EExportFolderError*>(&e))
        return exportFolderUnusable(*folder);
    if (const auto* busy = dynamic_cast<const EExportBusyError*>(&e))
        // The lock does not say whose it is: a window or an unattended run.
        return QStringLiteral("A program egy másik példánya (egy ablak vagy egy ütemezett futás) éppen most hozza "
                              "létre a fájlokat ugyanebbe a mappába (%1). Várja meg, amíg végez, majd hozza létre "
                              "újra a fájlokat.")
            .arg(busy->folder());
    // Every exception that matches no case above reads as its own message.
    return e.message();
}
