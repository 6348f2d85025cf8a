#pragma once
// The root of every error the program raises. An error carries the message a
// clerk reads; the window's error box shows message(), and the start-up box
// also names className(), the error's own class. Everything below the window
// raises a class derived from this one, so one catch covers them all.

#include <QString>
#include <stdexcept>

class Exception : public std::runtime_error {
public:
    explicit Exception(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }
    virtual QString className() const { return QStringLiteral("Exception"); }

private:
    QString message_;
};
