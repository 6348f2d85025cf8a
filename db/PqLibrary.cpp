/*
 * Loads libpq from a file at run time and fills a PqApi table with one function pointer per libpq
 * function used. Each file name is loaded once and cached in a static map for the life of the
 * process; a repeat call returns the cached table. A file that cannot be loaded, or one that lacks
 * any listed function, throws EClientLibraryError. Nothing is cached in that case, so a later call
 * tries again.
 */
#include "db/PqLibrary.h"

#include "db/Errors.h"

#include <QLibrary>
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
    // Value-initialised, so every pointer is null until it is resolved.
    PqApi api{};
};

template <typename F>
void resolve(QLibrary& lib, F& target, const char* name)
{
    // The target type comes from the field's decltype of the libpq declaration, so the header
    // fixes each function's signature. A null pointer throws, so no table with a missing function
    // is ever returned.
    target = reinterpret_cast<F>(lib.resolve(name));
    if (!target)
        throw EClientLibraryError(QStringLiteral("The client library %1 has no function %2")
                                      .arg(lib.fileName(), QString::fromLatin1(name)));
}

} // namespace

const PqApi& loadPqLibrary(const QString& location)
{
    // Loaded libraries stay for the life of the process: sessions and results
    // hold pointers into them.
    static std::map<QString, std::unique_ptr<LoadedLibrary>> loaded;

    // An empty location and the platform default name share one cache entry; other spellings of
    // the same file are keyed as separate entries.
    const QString file = location.isEmpty() ? defaultPqLibraryName() : location;
    if (auto it = loaded.find(file); it != loaded.end())
        return it->second->api;

    // The entry is built on its own and inserted only after every function has resolved; if a
    // throw happens first, the unique_ptr destroys it.
    auto entry = std::make_unique<LoadedLibrary>();
    entry->library.setFileName(file);
    if (!entry->library.load())
        throw EClientLibraryError(QStringLiteral("Cannot load the database client library %1: %2")
                                      .arg(file, entry->library.errorString()));
    QLibrary& lib = entry->library;
    PqApi& a = entry->api;
    resolve(lib, a.connectStartParams, "PQconnectStartParams");
    resolve(lib, a.connectPoll, "PQconnectPoll");
    resolve(lib, a.resetStart, "PQresetStart");
    resolve(lib, a.resetPoll, "PQresetPoll");
    resolve(lib, a.status, "PQstatus");
    resolve(lib, a.errorMessage, "PQerrorMessage");
    resolve(lib, a.setErrorVerbosity, "PQsetErrorVerbosity");
    resolve(lib, a.socket, "PQsocket");
    resolve(lib, a.setnonblocking, "PQsetnonblocking");
    resolve(lib, a.connectionNeedsPassword, "PQconnectionNeedsPassword");
    resolve(lib, a.serverVersion, "PQserverVersion");
    resolve(lib, a.finish, "PQfinish");
    resolve(lib, a.sendQuery, "PQsendQuery");
    resolve(lib, a.sendQueryParams, "PQsendQueryParams");
    resolve(lib, a.flush, "PQflush");
    resolve(lib, a.consumeInput, "PQconsumeInput");
    resolve(lib, a.isBusy, "PQisBusy");
    resolve(lib, a.getResult, "PQgetResult");
    resolve(lib, a.makeEmptyResult, "PQmakeEmptyPGresult");
    resolve(lib, a.putCopyData, "PQputCopyData");
    resolve(lib, a.putCopyEnd, "PQputCopyEnd");
    resolve(lib, a.getCancel, "PQgetCancel");
    resolve(lib, a.cancel, "PQcancel");
    resolve(lib, a.freeCancel, "PQfreeCancel");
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
    resolve(lib, a.connectdbParams, "PQconnectdbParams");
    resolve(lib, a.execParams, "PQexecParams");
    // The map holds each entry behind a unique_ptr, so the returned reference stays valid as later
    // libraries are added.
    return loaded.emplace(file, std::move(entry)).first->second->api;
}
