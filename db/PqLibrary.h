#pragma once
// libpq, loaded at run time so that the connection's client-library setting is
// real: from the named file alone when one is set, else from the platform's
// default name. The header gives the types; the functions come from the file.

#include <QString>
#include <libpq-fe.h>

struct PqApi {
    // Sessions, opened and reset without blocking (PQconnectPoll, PQresetPoll).
    decltype(&::PQconnectStartParams) connectStartParams;
    decltype(&::PQconnectPoll) connectPoll;
    decltype(&::PQresetStart) resetStart;
    decltype(&::PQresetPoll) resetPoll;
    decltype(&::PQstatus) status;
    decltype(&::PQerrorMessage) errorMessage;
    decltype(&::PQsetErrorVerbosity) setErrorVerbosity;
    decltype(&::PQsocket) socket;
    decltype(&::PQsetnonblocking) setnonblocking;
    decltype(&::PQconnectionNeedsPassword) connectionNeedsPassword;
    decltype(&::PQserverVersion) serverVersion;
    decltype(&::PQfinish) finish;
    // Statements, sent and read without blocking.
    decltype(&::PQsendQuery) sendQuery;
    decltype(&::PQsendQueryParams) sendQueryParams;
    decltype(&::PQflush) flush;
    decltype(&::PQconsumeInput) consumeInput;
    decltype(&::PQisBusy) isBusy;
    decltype(&::PQgetResult) getResult;
    decltype(&::PQmakeEmptyPGresult) makeEmptyResult;
    decltype(&::PQputCopyData) putCopyData;
    decltype(&::PQputCopyEnd) putCopyEnd;
    // Cancelling a statement the server works on.
    decltype(&::PQgetCancel) getCancel;
    decltype(&::PQcancel) cancel;
    decltype(&::PQfreeCancel) freeCancel;
    // Results.
    decltype(&::PQresultStatus) resultStatus;
    decltype(&::PQresultErrorField) resultErrorField;
    decltype(&::PQresultErrorMessage) resultErrorMessage;
    decltype(&::PQclear) clear;
    decltype(&::PQntuples) ntuples;
    decltype(&::PQnfields) nfields;
    decltype(&::PQfname) fname;
    decltype(&::PQftype) ftype;
    decltype(&::PQfmod) fmod;
    decltype(&::PQgetvalue) getvalue;
    decltype(&::PQgetisnull) getisnull;
    decltype(&::PQgetlength) getlength;
    decltype(&::PQcmdTuples) cmdTuples;
    // Blocking calls, used only by the benchmarks' bare-libpq reference.
    decltype(&::PQconnectdbParams) connectdbParams;
    decltype(&::PQexecParams) execParams;
};

// The default file name of the client library on this platform.
QString defaultPqLibraryName();

// Loads (once per file, kept for the life of the process) and returns the API.
// Called from the user-interface thread only.
// Throws EClientLibraryError when the file cannot be loaded or lacks a function.
const PqApi& loadPqLibrary(const QString& location);
