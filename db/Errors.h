#pragma once
// The data layer's errors, all derived from the program's one error root.

#include "platform/Exception.h"

#include <QList>
#include <QVariant>
#include <optional>

// Dataset-level misuse: a closed dataset, an unknown field, a read-only dataset.
class EDatabaseError : public Exception {
public:
    using Exception::Exception;
    QString className() const override { return QStringLiteral("EDatabaseError"); }
};

// Where a connection setting was read: a settings file, its section and key
// (empty when it was not read from a file), so that a message can say where
// to fix it.
struct SettingOrigin {
    QString file, section, key;
};

// The server a connect went to, and where its login came from.
struct ConnectTarget {
    QString host;
    int port = 0; // as the connect used it (5432 for none)
    QString user;
    bool passwordGiven = false;
    SettingOrigin userFrom, passwordFrom;
};

// The server or the session refused something. Carries what a reader of the
// error needs besides the message:
//  - sessionLost: after the failure the session no longer works (the server
//    went away, the connection broke, a wait was cut short); whatever the
//    statement did is unknown to the program, and an open transaction is gone;
//  - permanent: a connect failure that no retry can mend (a refused login, a
//    protocol no driver serves); loginRefused for the login;
//  - connectTarget: for a failed connect, the server and the login's origin;
//  - timedOut: the server did not answer within the wait's limit (the
//    statement was cancelled and the session closed); timeoutSeconds says
//    which limit;
//  - abandoned: the clerk stopped the wait (the same consequences);
//  - rowKept: a posted row could not reach the server and stays in edit, with
//    what was typed, in the list named by dataSetName;
//  - commitFate: for a COMMIT whose answer was lost, what the server said of
//    the transaction afterwards: RolledBack, or InDoubt when it could not be
//    asked or could not tell yet (NotInDoubt for every other error).
class EZSQLException : public EDatabaseError {
public:
    enum class CommitFate { NotInDoubt, RolledBack, InDoubt };

    explicit EZSQLException(const QString& message, QString sqlState = {}, QString statement = {})
        : EDatabaseError(message), sqlState_(std::move(sqlState)), statement_(std::move(statement)) {}
    QString className() const override { return QStringLiteral("EZSQLException"); }
    const QString& sqlState() const { return sqlState_; }
    const QString& statement() const { return statement_; }
    bool sessionLost() const { return sessionLost_; }
    bool permanent() const { return permanent_; }
    bool loginRefused() const { return loginRefused_; }
    const std::optional<ConnectTarget>& connectTarget() const { return connectTarget_; }
    bool timedOut() const { return timedOut_; }
    int timeoutSeconds() const { return timeoutSeconds_; }
    bool abandoned() const { return abandoned_; }
    bool rowKept() const { return rowKept_; }
    const QString& dataSetName() const { return dataSetName_; }
    CommitFate commitFate() const { return commitFate_; }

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
    // The server refused the credentials, or asked for a password none was
    // given for.
    EZSQLException& markLoginRefused()
    {
        loginRefused_ = true;
        permanent_ = true;
        return *this;
    }
    EZSQLException& markConnectTarget(ConnectTarget target)
    {
        connectTarget_ = std::move(target);
        return *this;
    }
    EZSQLException& markTimedOut(int seconds = 0)
    {
        timedOut_ = true;
        timeoutSeconds_ = seconds;
        return *this;
    }
    EZSQLException& markAbandoned()
    {
        abandoned_ = true;
        return *this;
    }
    EZSQLException& markRowKept(const QString& dataSetName)
    {
        rowKept_ = true;
        dataSetName_ = dataSetName;
        return *this;
    }

    EZSQLException& markCommitFate(CommitFate fate)
    {
        commitFate_ = fate;
        return *this;
    }

private:
    QString sqlState_;
    QString statement_;
    QString dataSetName_;
    std::optional<ConnectTarget> connectTarget_;
    CommitFate commitFate_ = CommitFate::NotInDoubt;
    int timeoutSeconds_ = 0;
    bool sessionLost_ = false;
    bool permanent_ = false;
    bool loginRefused_ = false;
    bool timedOut_ = false;
    bool abandoned_ = false;
    bool rowKept_ = false;
};

// A statement was asked for on a session that is still waiting for the
// server's answer to another one (a timer or a repaint during the wait):
// a session carries one statement at a time, so the second is refused.
// Deliberately not an EZSQLException: nothing about the session is wrong.
class ESessionBusy : public EDatabaseError {
public:
    using EDatabaseError::EDatabaseError;
    QString className() const override { return QStringLiteral("ESessionBusy"); }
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

// A posted edit was refused because its row is no longer as the list read it:
// another session changed one of the edited fields, or deleted the row, since
// then. Nothing was written; the edit stays in the row. Carries the list, the
// row's key and what was typed, for the window to word.
class ERowChangedError : public EDatabaseError {
public:
    struct TypedValue {
        QString field;
        QString text; // as the grid shows it; empty for NULL
        bool null = false;
    };

    ERowChangedError(QString dataSet, QString keyField, QVariant key, QList<TypedValue> typed)
        : EDatabaseError(englishMessage(dataSet, keyField, key))
        , dataSet_(std::move(dataSet))
        , keyField_(std::move(keyField))
        , key_(std::move(key))
        , typed_(std::move(typed))
    {
    }
    QString className() const override { return QStringLiteral("ERowChangedError"); }

    const QString& dataSet() const { return dataSet_; }
    const QString& keyField() const { return keyField_; }
    const QVariant& key() const { return key_; }
    const QList<TypedValue>& typed() const { return typed_; }

private:
    static QString englishMessage(const QString& dataSet, const QString& keyField, const QVariant& key)
    {
        return QStringLiteral("%1: The row to update (%2 %3) was changed or deleted by another session since it "
                              "was read; the change was not saved")
            .arg(dataSet, keyField, key.toString());
    }

    QString dataSet_;
    QString keyField_;
    QVariant key_;
    QList<TypedValue> typed_;
};
