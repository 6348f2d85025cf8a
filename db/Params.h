#pragma once
// Named statement parameters (":name") and their conversion to positional ones.

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

class TParam {
public:
    explicit TParam(QString name) : name_(std::move(name)) {}
    const QString& Name() const { return name_; }
    void setAsDate(const QDate& d) { value_ = d; }
    void setAsInteger(qint64 v) { value_ = v; }
    void setAsFloat(double v) { value_ = v; }
    void setAsString(const QString& s) { value_ = s; }
    void Clear() { value_ = QVariant(); }
    const QVariant& Value() const { return value_; }

private:
    QString name_;
    QVariant value_;
};

class TParams {
public:
    // Replaces the list with the names found in the text, keeping the values of
    // names that stay.
    void parse(const QString& sqlText);
    int count() const { return int(params_.size()); }
    TParam& at(int i) { return params_.at(size_t(i)); }
    TParam* find(const QString& name);
    // Throws EDatabaseError "Parameter 'x' not found" when unknown.
    TParam& byName(const QString& name);
    // The text with ":name" replaced by "$n" and the values in $n order.
    QString positionalText() const { return positional_; }
    QList<QVariant> values() const;

private:
    std::vector<TParam> params_;
    QString positional_;
};

// The scanner behind TParams: finds ":name" outside string literals, quoted
// identifiers, dollar-quoted bodies and comments, and skips "::" casts. The same
// name used twice gets the same number.
struct NamedParameterText {
    QString positional;   // the text with $1..$n
    QStringList names;    // in order of their numbers, lower case
};
NamedParameterText toPositionalParameters(const QString& sql);
