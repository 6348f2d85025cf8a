/*
 * Stores each sent set in a folder of its own under a per-month folder beneath the archive root,
 * and reads the newest whole set back. archiveSet makes a fresh folder, writes the three files
 * through write, and writes the manifest from manifestText last. wholeSetFolders lists only
 * folders holding a manifest, newest first by SetFolderName; lastSentSet and lastArchiveFolder
 * read through it. parseManifest restores names and rows, and lastSentSet then reads each file's
 * bytes. Because a failed write removes the folder, a manifest marks a folder as whole.
 */
#include "sent/SentArchive.h"

#include "platform/SpecialFolders.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>

namespace sent {
namespace {

// The manifest key of files[i]; manifestText and parseManifest both index by position, so this
// order decides which file is written under, and read from, which key.
const char* const kRoles[3] = {"sell-out", "indirect", "inventory"};
// parseManifest refuses text whose first line, trimmed, is anything else.
const char* const kFirstLine = "Quelmar2023 sent set";

// Year 2025, month 3 gives "2025-03"; parseManifest expects exactly two parts around '-'.
QString monthText(const Period& p) { return QStringLiteral("%1-%2").arg(p.year).arg(p.month, 2, 10, QLatin1Char('0')); }

QString sha256Hex(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// A set folder's name: its time, then "_N" for the N-th set of that second.
struct SetFolderName {
    QString time;
    int number = 1;
    static SetFolderName of(const QString& name)
    {
        // The search starts at index 11, past the '_' between date and time. "2025-04-02_143005_3"
        // cuts at 17, giving time "2025-04-02_143005" and number 3; without a later '_' the number
        // is 1.
        const qsizetype cut = name.indexOf(QLatin1Char('_'), 11); // after "yyyy-MM-dd_"
        if (cut < 0)
            return {name, 1};
        // A suffix that is not a number reads as 0.
        return {name.left(cut), name.mid(cut + 1).toInt()};
    }
    friend bool operator<(const SetFolderName& a, const SetFolderName& b)
    {
        // The time text has fixed-width digits, so text order is time order. Numbers compare as
        // integers, so "_10" sorts after "_9".
        return a.time != b.time ? a.time < b.time : a.number < b.number;
    }
};

// The whole set folders in monthDir, newest first.
QStringList wholeSetFolders(const QString& monthDir)
{
    QStringList names = QDir(monthDir).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    names.removeIf([&](const QString& n) {
        return !QFileInfo(monthDir + QLatin1Char('/') + n + QLatin1Char('/') + QLatin1String(kManifestName)).isFile();
    });
    // The arguments are swapped, giving descending order: newest first.
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return SetFolderName::of(b) < SetFolderName::of(a); });
    QStringList paths;
    for (const QString& n : names)
        paths << monthDir + QLatin1Char('/') + n;
    return paths;
}

// QSaveFile writes to a temporary file and commit puts it in place. A failed open, a short write
// or a failed commit raises ESentArchiveError naming the path.
void write(const QString& path, const QByteArray& bytes)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw ESentArchiveError(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), f.errorString()));
}

// An empty file also returns empty bytes, so callers must test ok rather than the bytes.
QByteArray readAll(const QString& path, bool& ok)
{
    QFile f(path);
    ok = f.open(QIODevice::ReadOnly);
    return ok ? f.readAll() : QByteArray();
}

} // namespace

// The environment variable wins; a relative value is resolved against the current folder. Callers
// treat an empty root as no archive: archiveSet throws and the readers return nothing.
QString archiveRoot()
{
    const QString configured = qEnvironmentVariable(kRootVariable);
    if (!configured.isEmpty())
        return QDir::toNativeSeparators(QDir::cleanPath(QDir::current().absoluteFilePath(configured)));
    const std::optional<QString> appData = platform::localAppDataFolder();
    if (!appData)
        return {};
    return *appData + QDir::separator() + QStringLiteral("Quelmar2023") + QDir::separator() + QStringLiteral("sent");
}

QString currentUserName()
{
#ifdef Q_OS_WIN
    return qEnvironmentVariable("USERNAME");
#else
    // A scheduled run or a service may start without USER set.
    for (const char* name : {"USER", "LOGNAME"})
        if (const QString user = qEnvironmentVariable(name); !user.isEmpty())
            return user;
    // Used only when both variables are empty.
    return QDir::home().dirName();
#endif
}

QByteArray manifestText(const SentSet& set)
{
    QString text = QLatin1String(kFirstLine) + QLatin1Char('\n');
    // Fixes the time to its own UTC offset so the ISO text carries that offset, as in "+02:00".
    text += QStringLiteral("time: %1\n").arg(set.time.toOffsetFromUtc(set.time.offsetFromUtc()).toString(Qt::ISODate));
    text += QStringLiteral("user: %1\n").arg(set.user);
    text += QStringLiteral("month: %1\n").arg(monthText(set.month));
    text += QStringLiteral("export folder: %1\n").arg(set.exportFolder);
    // parseManifest's toInt fails on "unknown", leaving correctedRows empty when read back.
    text += QStringLiteral("corrected rows: %1\n")
                .arg(set.correctedRows ? QString::number(*set.correctedRows) : QStringLiteral("unknown"));
    for (size_t i = 0; i < set.files.size(); ++i) {
        const SentFile& f = set.files[i];
        // parseManifest splits this line on "; " and wants exactly three parts ending "N rows";
        // the hash is written but never checked.
        text += QStringLiteral("%1: %2; %3 rows; sha256 %4\n")
                    .arg(QLatin1String(kRoles[i]), f.name)
                    .arg(f.rows)
                    .arg(sha256Hex(f.bytes));
    }
    return text.toUtf8();
}

std::optional<SentSet> parseManifest(const QByteArray& bytes)
{
    const QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (lines.isEmpty() || lines.first().trimmed() != QLatin1String(kFirstLine))
        return std::nullopt;
    QHash<QString, QString> values;
    for (const QString& line : lines.mid(1)) {
        // The split is at the first ": "; colon > 0 skips lines without a key. A repeated key
        // replaces the earlier value.
        const qsizetype colon = line.indexOf(QStringLiteral(": "));
        if (colon > 0)
            values.insert(line.left(colon), line.mid(colon + 2).trimmed());
    }
    SentSet set;
    set.time = QDateTime::fromString(values.value(QStringLiteral("time")), Qt::ISODate);
    set.user = values.value(QStringLiteral("user"));
    const QStringList month = values.value(QStringLiteral("month")).split(QLatin1Char('-'));
    // Only time and month are required; a missing user or export folder reads as empty.
    if (!set.time.isValid() || month.size() != 2)
        return std::nullopt;
    set.month = Period{month[0].toInt(), month[1].toInt()};
    set.exportFolder = values.value(QStringLiteral("export folder"));
    bool counted = false;
    const int corrected = values.value(QStringLiteral("corrected rows")).toInt(&counted);
    if (counted)
        set.correctedRows = corrected;
    for (size_t i = 0; i < set.files.size(); ++i) {
        const QStringList parts = values.value(QLatin1String(kRoles[i])).split(QStringLiteral("; "));
        if (parts.size() != 3 || !parts[1].endsWith(QLatin1String(" rows")))
            return std::nullopt;
        set.files[i].name = parts[0];
        // chopped(5) drops " rows", so "12 rows" gives 12. The bytes stay empty here.
        set.files[i].rows = parts[1].chopped(5).toInt();
    }
    return set;
}

QString archiveSet(const QString& root, const SentSet& set)
{
    if (root.isEmpty())
        throw ESentArchiveError(QStringLiteral("a helyi alkalmazásadatok mappája nem állapítható meg"));
    const QString monthDir = root + QDir::separator() + set.month.fileNamePart();
    if (!QDir().mkpath(monthDir))
        throw ESentArchiveError(QStringLiteral("%1: a mappa nem hozható létre").arg(monthDir));

    // A folder of its own: mkdir fails on a name already taken, so two sets
    // sent within one second (two windows, two runs) never share one.
    const QString time = set.time.toString(QStringLiteral("yyyy-MM-dd_HHmmss"));
    QString folder;
    // n=1 uses the bare time, then "_2", "_3" and so on. A failed mkdir whose folder does not
    // exist is a real error, not a taken name, and throws; so does the 1000th try.
    for (int n = 1;; ++n) {
        const QString name = n == 1 ? time : QStringLiteral("%1_%2").arg(time).arg(n);
        folder = monthDir + QDir::separator() + name;
        if (QDir(monthDir).mkdir(name))
            break;
        if (n == 1000 || !QFileInfo(folder).exists())
            throw ESentArchiveError(QStringLiteral("%1: a mappa nem hozható létre").arg(folder));
    }
    // Any exception, including one from write, removes the whole folder before rethrowing, so no
    // half-written folder stays.
    try {
        for (const SentFile& f : set.files)
            write(folder + QDir::separator() + f.name, f.bytes);
        write(folder + QDir::separator() + QLatin1String(kManifestName), manifestText(set));
    } catch (...) {
        QDir(folder).removeRecursively();
        throw;
    }
    return folder;
}

std::optional<SentSet> lastSentSet(const QString& root, const Period& month)
{
    if (root.isEmpty())
        return std::nullopt;
    // An unreadable manifest or any unreadable file skips to the next older folder, so a damaged
    // newest set falls back to an earlier one.
    for (const QString& folder : wholeSetFolders(root + QLatin1Char('/') + month.fileNamePart())) {
        bool ok = false;
        std::optional<SentSet> set = parseManifest(readAll(folder + QLatin1Char('/') + QLatin1String(kManifestName), ok));
        if (!ok || !set)
            continue;
        bool whole = true;
        for (SentFile& f : set->files) {
            bool read = false;
            f.bytes = readAll(folder + QLatin1Char('/') + f.name, read);
            whole = whole && read;
        }
        if (whole)
            return set;
    }
    return std::nullopt;
}

QString lastArchiveFolder(const QString& root)
{
    if (root.isEmpty())
        return {};
    QString newest;
    SetFolderName newestName;
    for (const QString& month : QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QStringList folders = wholeSetFolders(root + QLatin1Char('/') + month);
        if (folders.isEmpty())
            continue;
        const SetFolderName name = SetFolderName::of(QFileInfo(folders.first()).fileName());
        // Compares folder times, not month folder names. The most recently archived set wins even
        // when it was sent for an earlier month.
        if (newest.isEmpty() || newestName < name) {
            newest = folders.first();
            newestName = name;
        }
    }
    return QDir::toNativeSeparators(newest);
}

} // namespace sent
