#pragma once
// Watches the user-interface thread: a timer of a short interval ticks on it,
// and each tick notes the time and a label of the moment (what the progress
// window says). A tick comes only when the thread processes events, so a gap
// between two ticks much longer than the interval is a stretch in which the
// thread processed none (measured to within the interval).

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <vector>

namespace bench {

struct Gap {
    qint64 startNs = 0, endNs = 0; // since the probe started
    QString startLabel, endLabel;
    double ms() const { return double(endNs - startNs) / 1e6; }
};

class StallProbe : public QObject {
public:
    // label names the moment of a tick (called at every tick).
    StallProbe(int intervalMs, std::function<QString()> label);

    void start();
    qint64 nowNs() const { return clock_.nsecsElapsed(); }
    int intervalMs() const { return intervalMs_; }

    // The gaps between consecutive ticks that cover the stretch from fromNs to
    // toNs: from the last tick at or before fromNs to toNs, which counts as a
    // tick of its own (the caller's moment, when the thread is free again).
    std::vector<Gap> gaps(qint64 fromNs, qint64 toNs, const QString& endLabel) const;

private:
    struct Tick {
        qint64 ns;
        QString label;
    };

    int intervalMs_;
    std::function<QString()> label_;
    QTimer timer_;
    QElapsedTimer clock_;
    std::vector<Tick> ticks_;
};

// The figures of the gaps of one stretch.
struct StallFigures {
    double longestMs = 0;
    Gap longest;
    double latenessMs = 0;    // each gap's excess over the interval, added up
    double over100Ms = 0;     // time in gaps longer than 100 ms
    int countOver100 = 0;
    double p50 = 0, p90 = 0, p99 = 0; // gap lengths, ms
};
StallFigures stallFigures(const std::vector<Gap>& gaps, int intervalMs);

} // namespace bench
