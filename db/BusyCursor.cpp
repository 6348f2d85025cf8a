#include "db/BusyCursor.h"

namespace busyCursor {
namespace {
std::function<void(bool)>& hook()
{
    static std::function<void(bool)> h;
    return h;
}
} // namespace

void setHook(std::function<void(bool busy)> h) { hook() = std::move(h); }

Scope::Scope()
{
    if (hook()) {
        hook()(true);
        active_ = true;
    }
}

Scope::~Scope()
{
    try {
        release();
    } catch (...) {
        // A cursor is never worth an error of its own.
    }
}

void Scope::release()
{
    if (!active_)
        return;
    active_ = false;
    if (hook())
        hook()(false);
}

} // namespace busyCursor
