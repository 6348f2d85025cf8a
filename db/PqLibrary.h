#pragma once
// libpq, loaded at run time so that the connection's client-library setting is
// real: from the named file alone when one is set, else from the platform's
// default name. The header gives the types; the functions come from the file.

#include <QString>
#include <libpq-fe.h>

struct PqApi {
    decltype(&::PQconnectdbParams) connectdbParams;
    decltype(&::PQstatus) status;
    decltype(&::PQerrorMessage) errorMessage;
    decltype(&::PQfinish) finish;
    decltype(&::PQreset) reset;
    decltype(&::PQexec) exec;
    decltype(&::PQexecParams) execParams;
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
    decltype(&::PQtransactionStatus) transactionStatus;
    decltype(&::PQparameterStatus) parameterStatus;
    decltype(&::PQputCopyData) putCopyData;
    decltype(&::PQputCopyEnd) putCopyEnd;
    decltype(&::PQgetResult) getResult;
    decltype(&::PQconnectionNeedsPassword) connectionNeedsPassword;
    decltype(&::PQconnectionUsedPassword) connectionUsedPassword;
};

// The default file name of the client library on this platform.
QString defaultPqLibraryName();

// Loads (once per file, kept for the life of the process) and returns the API.
// Throws EClientLibraryError when the file cannot be loaded or lacks a function.
const PqApi& loadPqLibrary(const QString& location);
