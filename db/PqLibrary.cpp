#include "db/PqLibrary.h"

#include "db/Errors.h"

#include <QLibrary>
#include <QMutex>
#include <map>
#include <memory>

QString defaultPqLibraryName()
{
#ifdef Q_OS_WIN
    return QStringLiteral("libpq.dll");
#else
    return QStringLiteral("libpq.so.5");
#endif
}

namespace {

struct LoadedLibrary {
    QLibrary library;
    PqApi api{};
};

template <typename F>
void resolve(QLibrary& lib, F& target, const char* name)
{
    target = reinterpret_cast<F>(lib.resolve(name));
    if (!target)
        throw EClientLibraryError(QStringLiteral("The client library %1 has no function %2")
                                      .arg(lib.fileName(), QString::fromLatin1(name)));
}

} // namespace

const PqApi& loadPqLibrary(const QString& location)
{
    // One program thread; the lock only keeps this honest should that change.
    static QMutex mutex;
    static std::map<QString, std::unique_ptr<LoadedLibrary>> loaded;
    QMutexLocker lock(&mutex);

    const QString file = location.isEmpty() ? defaultPqLibraryName() : location;
    if (auto it = loaded.find(file); it != loaded.end())
        return it->second->api;

    auto entry = std::make_unique<LoadedLibrary>();
    entry->library.setFileName(file);
    if (!entry->library.load())
        throw EClientLibraryError(QStringLiteral("Cannot load the database client library %1: %2")
                                      .arg(file, entry->library.errorString()));
    QLibrary& lib = entry->library;
    PqApi& a = entry->api;
    resolve(lib, a.connectdbParams, "PQconnectdbParams");
    resolve(lib, a.status, "PQstatus");
    resolve(lib, a.errorMessage, "PQerrorMessage");
    resolve(lib, a.finish, "PQfinish");
    resolve(lib, a.reset, "PQreset");
    resolve(lib, a.exec, "PQexec");
    resolve(lib, a.execParams, "PQexecParams");
    resolve(lib, a.resultStatus, "PQresultStatus");
    resolve(lib, a.resultErrorField, "PQresultErrorField");
    resolve(lib, a.resultErrorMessage, "PQresultErrorMessage");
    resolve(lib, a.clear, "PQclear");
    resolve(lib, a.ntuples, "PQntuples");
    resolve(lib, a.nfields, "PQnfields");
    resolve(lib, a.fname, "PQfname");
    resolve(lib, a.ftype, "PQftype");
    resolve(lib, a.fmod, "PQfmod");
    resolve(lib, a.getvalue, "PQgetvalue");
    resolve(lib, a.getisnull, "PQgetisnull");
    resolve(lib, a.getlength, "PQgetlength");
    resolve(lib, a.cmdTuples, "PQcmdTuples");
    resolve(lib, a.transactionStatus, "PQtransactionStatus");
    resolve(lib, a.parameterStatus, "PQparameterStatus");
    resolve(lib, a.putCopyData, "PQputCopyData");
    resolve(lib, a.putCopyEnd, "PQputCopyEnd");
    resolve(lib, a.getResult, "PQgetResult");
    resolve(lib, a.connectionNeedsPassword, "PQconnectionNeedsPassword");
    resolve(lib, a.connectionUsedPassword, "PQconnectionUsedPassword");
    return loaded.emplace(file, std::move(entry)).first->second->api;
}
