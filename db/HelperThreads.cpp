#include "db/HelperThreads.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

class Registry {
public:
    ~Registry()
    {
        // Exit: the threads that finish in time are joined, the rest (a call
        // blocked on the network for minutes) are let go with the process;
        // what they still touch is their own (shared_, done).
        waitForAll(helperThreads::kExitWaitMs);
        std::lock_guard lock(shared_->mutex);
        for (Entry& e : threads_) {
            if (*e.done)
                e.thread.join();
            else
                e.thread.detach();
        }
    }

    void start(std::function<void()> work)
    {
        std::lock_guard lock(shared_->mutex);
        reapFinished();
        auto done = std::make_shared<bool>(false);
        std::thread thread([shared = shared_, done, work = std::move(work)] {
            try {
                work();
            } catch (...) {
                // A helper reports through what it was given, never by throwing.
            }
            std::lock_guard lock(shared->mutex);
            *done = true;
            shared->changed.notify_all();
        });
        threads_.push_back(Entry{std::move(thread), std::move(done)});
    }

    bool waitForAll(int timeoutMs)
    {
        std::unique_lock lock(shared_->mutex);
        const bool allDone = shared_->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] {
            for (const Entry& e : threads_)
                if (!*e.done)
                    return false;
            return true;
        });
        reapFinished();
        return allDone;
    }

private:
    struct Shared {
        std::mutex mutex;
        std::condition_variable changed;
    };
    struct Entry {
        std::thread thread;
        std::shared_ptr<bool> done; // written under shared_->mutex
    };

    // With the mutex held. A thread marked done has let go of the mutex and
    // only returns, so joining it here does not wait on this lock.
    void reapFinished()
    {
        for (auto it = threads_.begin(); it != threads_.end();) {
            if (*it->done) {
                it->thread.join();
                it = threads_.erase(it);
            } else {
                ++it;
            }
        }
    }

    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
    std::vector<Entry> threads_;
};

Registry& registry()
{
    static Registry r;
    return r;
}

} // namespace

namespace helperThreads {

void start(std::function<void()> work) { registry().start(std::move(work)); }

bool waitForAll(int timeoutMs) { return registry().waitForAll(timeoutMs); }

} // namespace helperThreads
