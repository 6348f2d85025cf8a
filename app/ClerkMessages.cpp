#include "app/ClerkMessages.h"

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
    const QString code = QString::number(uint(c), 16).toUpper().rightJustified(4, QLatin1Char('0'));
    if (c == U'\r' || c == U'\n')
        return QStringLiteral("A(z) %1 fájl %2. adatsorának %3 oszlopában sortörés (%4, U+%5) áll, amely a fájl "
                              "sorát kettétörné")
            .arg(e.fileName(), QString::number(e.row()), e.column(),
                 c == U'\r' ? QStringLiteral("CR") : QStringLiteral("LF"), code);
    return QStringLiteral("A(z) %1 fájl %2. adatsorának %3 oszlopában álló „%4” karakter (U+%5) "
                          "nem írható a Windows-1250 kódlappal")
        .arg(e.fileName(), QString::number(e.row()), e.column(), QString::fromUcs4(&c, 1), code);
}

} // namespace

QString clerkMessage(const Exception& e)
{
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
