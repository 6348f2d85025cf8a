#pragma once
// Stops a server process for its life (SIGSTOP), as a paused machine or a
// stuck backend would: its kernel still takes the connection's packets.

#include <csignal>
#include <sys/types.h>

class StoppedProcess {
public:
    explicit StoppedProcess(int pid) : pid_(pid) { stopped_ = ::kill(pid_, SIGSTOP) == 0; }
    ~StoppedProcess() { resume(); }
    StoppedProcess(const StoppedProcess&) = delete;
    StoppedProcess& operator=(const StoppedProcess&) = delete;
    bool stopped() const { return stopped_; }
    void resume()
    {
        if (stopped_)
            ::kill(pid_, SIGCONT);
        stopped_ = false;
    }

private:
    int pid_;
    bool stopped_ = false;
};
