#pragma once
// The program's helper threads: each runs one blocking call that the window
// must not wait on (libpq's cancel request, a host name lookup), with what it
// needs copied into it by value, so that it refers to nothing of the caller.
//
// None is left running while the process ends: when the statics are
// destroyed at exit, the registry (made at the first helper, after the client
// library was loaded, so destroyed before it) waits for every one, up to
// kExitWaitMs. A call still blocked then (a cancel request to a host that
// never answers, which the system gives up on only after minutes) is left to
// end with the process; it holds nothing the exit destroys.

#include <functional>

namespace helperThreads {

// How long the process's exit waits for helper threads still running.
inline constexpr int kExitWaitMs = 10000;

// Runs work on a thread of its own, registered until it has finished.
void start(std::function<void()> work);

// Waits up to timeoutMs for every running helper thread; true when none runs.
bool waitForAll(int timeoutMs);

} // namespace helperThreads
