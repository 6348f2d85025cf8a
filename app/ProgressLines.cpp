/*
 * Turns the run's progress hooks into printed lines. setText opens a step and clears the bar's
 * maximum. The step closes, writing its text and a row count through writeLine_, when a watched
 * list emits opened, when duckInit gets zero, or when duckRepaint reaches the maximum.
 */
#include "app/ProgressLines.h"

#include "collect/CollectionRun.h"
#include "db/DataSet.h"

ProgressLines::ProgressLines(std::function<void(const QString&)> writeLine, QObject* parent)
    : QObject(parent), writeLine_(std::move(writeLine))
{
}

void ProgressLines::attach(CollectionHooks& hooks)
{
    hooks.setProgressText = [this](const QString& text) { setText(text); };
    hooks.duckInit = [this](int max) { duckInit(max); };
    hooks.duckRepaint = [this](int position) { duckRepaint(position); };
}

void ProgressLines::watch(TDataSet& list)
{
    connect(&list, &TDataSet::opened, this, [this, &list] {
        // Only an open step ends, so a list that opens after its step has already printed adds no
        // second line.
        if (stepOpen_)
            endStep(list.RecordCount());
    });
}

void ProgressLines::setText(const QString& text)
{
    text_ = text;
    stepOpen_ = true;
    max_ = 0;
}

void ProgressLines::duckInit(int max)
{
    max_ = max;
    // A bar of no steps is full from the start: an empty stock list.
    if (stepOpen_ && max == 0)
        endStep(0);
}

void ProgressLines::duckRepaint(int position)
{
    if (stepOpen_ && position >= max_)
        endStep(max_);
}

void ProgressLines::endStep(int rows)
{
    stepOpen_ = false;
    writeLine_(QStringLiteral("%1: %2 sor").arg(text_).arg(rows));
}
