#pragma once
// The hour-glass of the server check. The data layer knows no windows: the
// window installs a hook that shows the busy cursor (true) or sets the default
// cursor again (false). Without a hook (tests, benchmarks) nothing is shown.

#include <functional>

namespace busyCursor {

void setHook(std::function<void(bool busy)> hook);

// Shows the busy cursor for its life; every way out, an exception included,
// sets the default cursor again. release() does so early.
class Scope {
public:
    Scope();
    ~Scope();
    void release();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

private:
    bool active_ = false;
};

} // namespace busyCursor
