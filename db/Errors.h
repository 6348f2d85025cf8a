#pragma once
// The data layer's errors, all derived from the program's one error root.

#include "platform/Exception.h"

// Dataset-level misuse: a closed dataset, an unknown field, a read-only dataset.
class EDatabaseError : public Exception {
public:
    using Exception::Exception;
    QString className() const override { return QStringLiteral("EDatabaseError"); }
};

// The server or the session refused something. Carries what a reader of the
// error needs besides the message:
//  - sessionLost: after the failure the session no longer works (the server
//    went away, the connection broke); whatever the statement did is unknown
//    to the program, and an open transaction is gone;
//  - permanent: a connect failure that no retry can mend (a refused login, a
//    protocol no driver serves).
class EZSQLException : public EDatabaseError {
public:
    explicit EZSQLException(const QString& message, QString sqlState = {}, QString statement = {})
        : EDatabaseError(message), sqlState_(std::move(sqlState)), statement_(std::move(statement)) {}
    QString className() const override { return QStringLiteral("EZSQLException"); }
    const QString& sqlState() const { return sqlState_; }
    const QString& statement() const { return statement_; }
    bool sessionLost() const { return sessionLost_; }
    bool permanent() const { return permanent_; }

    EZSQLException& markSessionLost()
    {
        sessionLost_ = true;
        return *this;
    }
    EZSQLException& markPermanent()
    {
        permanent_ = true;
        return *this;
    }

private:
    QString sqlState_;
    QString statement_;
    bool sessionLost_ = false;
    bool permanent_ = false;
};

// The PostgreSQL client library could not be loaded. Deliberately not an
// EZSQLException: the reconnect cycle retries those, but not this.
class EClientLibraryError : public Exception {
public:
    using Exception::Exception;
    QString className() const override { return QStringLiteral("EClientLibraryError"); }
};

// A text that should be a number is not one.
class EConvertError : public Exception {
public:
    using Exception::Exception;
    QString className() const override { return QStringLiteral("EConvertError"); }
};
