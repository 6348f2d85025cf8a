/*
 * Records the elapsed time and a label at each tick of a precise timer; gaps() cuts a stretch of
 * those ticks into gaps and stallFigures() sums and ranks them. start() clears the ticks and
 * restarts the clock, so gaps() only measures from the latest start().
 */
#include "bench/StallProbe.h"

#include <algorithm>
#include <cmath>

namespace bench {

StallProbe::StallProbe(int intervalMs, std::function<QString()> label)
    : intervalMs_(intervalMs), label_(std::move(label))
{
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(intervalMs_);
    connect(&timer_, &QTimer::timeout, this, [this] { ticks_.push_back({nowNs(), label_()}); });
}

void StallProbe::start()
{
    ticks_.clear();
    clock_.start();
    // The tick at 0 ensures a tick at or before any non-negative fromNs.
    ticks_.push_back({0, label_()});
    timer_.start();
}

std::vector<Gap> StallProbe::gaps(qint64 fromNs, qint64 toNs, const QString& endLabel) const
{
    std::vector<Gap> out;
    // The last tick at or before fromNs opens the first gap.
    auto it = std::upper_bound(ticks_.begin(), ticks_.end(), fromNs,
                               [](qint64 ns, const Tick& t) { return ns < t.ns; });
    if (it != ticks_.begin())
        --it;
    for (; it != ticks_.end() && it->ns < toNs; ++it) {
        const auto next = std::next(it);
        // A tick after toNs is not used: the gap ends at toNs with the caller's label.
        if (next != ticks_.end() && next->ns <= toNs)
            out.push_back({it->ns, next->ns, it->label, next->label});
        else
            out.push_back({it->ns, toNs, it->label, endLabel});
    }
    return out;
}

StallFigures stallFigures(const std::vector<Gap>& gaps, int intervalMs)
{
    StallFigures f;
    std::vector<double> lengths;
    for (const Gap& g : gaps) {
        const double ms = g.ms();
        lengths.push_back(ms);
        if (ms > f.longestMs) {
            f.longestMs = ms;
            f.longest = g;
        }
        // For example, a 35 ms gap at a 10 ms interval adds 25 ms.
        f.latenessMs += std::max(0.0, ms - intervalMs);
        if (ms > 100) {
            f.over100Ms += ms;
            ++f.countOver100;
        }
    }
    if (lengths.empty())
        return f;
    std::sort(lengths.begin(), lengths.end());
    const auto percentile = [&](double p) {
        // Nearest rank: with 10 lengths, p90 gives ceil(9)-1 = 8 (the ninth smallest) and p99
        // gives ceil(9.9)-1 = 9.
        const size_t i = size_t(std::ceil(p / 100 * double(lengths.size()))) - 1;
        return lengths[std::min(i, lengths.size() - 1)];
    };
    f.p50 = percentile(50);
    f.p90 = percentile(90);
    f.p99 = percentile(99);
    return f;
}

} // namespace bench
