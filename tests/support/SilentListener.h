#pragma once
// A TCP port on 127.0.0.1 that takes connections and never answers: the
// kernel completes every handshake for the listening socket, nobody reads.
// What a hung server, a firewall or a half-open VPN looks like to a client.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

class SilentListener {
public:
    SilentListener()
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        socklen_t len = sizeof addr;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0
            || ::listen(fd_, 16) != 0 || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
            return;
        port_ = ntohs(addr.sin_port);
    }
    ~SilentListener()
    {
        for (const int c : taken_)
            ::close(c);
        if (fd_ >= 0)
            ::close(fd_);
    }
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;

    int port() const { return port_; } // 0 when the socket could not be set up

    // How many connections were made to the port so far. Each is taken off
    // the queue and kept open, silent as before.
    int connectionsMade()
    {
        pollfd p{fd_, POLLIN, 0};
        while (fd_ >= 0 && ::poll(&p, 1, 0) == 1) {
            const int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0)
                break;
            taken_.push_back(c);
        }
        return int(taken_.size());
    }

private:
    int fd_ = -1;
    int port_ = 0;
    std::vector<int> taken_;
};
