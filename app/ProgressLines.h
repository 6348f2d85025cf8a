#pragma once
// The collection run's progress window as lines of text, for the run without
// a window: one line per step, in the progress window's words, with the rows
// the step brought, e.g. "\"Sell Out\" előkészítés: 12 sor".
//
// A step starts with its text and ends, printing its line, at the first of:
// a watched list opens (the line gives that list's rows), or the bar is full
// (the line gives the bar's maximum: while the working table is filled, the
// rows written). A step prints one line at most.

#include <QObject>
#include <QString>
#include <functional>

class TDataSet;
struct CollectionHooks;

class ProgressLines : public QObject {
    Q_OBJECT
public:
    explicit ProgressLines(std::function<void(const QString&)> writeLine, QObject* parent = nullptr);

    // Points the run's text and bar hooks here.
    void attach(CollectionHooks& hooks);
    // A list whose opening ends the step in progress.
    void watch(TDataSet& list);

    void setText(const QString& text);
    void duckInit(int max);
    void duckRepaint(int position);

private:
    void endStep(int rows);

    std::function<void(const QString&)> writeLine_;
    QString text_;
    bool stepOpen_ = false;
    int max_ = 0;
};
