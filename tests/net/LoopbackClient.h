// A blocking test client of the page's server over the loopback network,
// from a chosen address of 127.0.0.0/8, every call bounded in time.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace nettest {

class LoopbackClient {
public:
    // Connects from source (e.g. "127.0.0.2") to 127.0.0.1:port; receiveBuffer
    // > 0 asks the kernel for so small a receive buffer.
    LoopbackClient(const char* source, std::uint16_t port, int receiveBuffer = 0);
    ~LoopbackClient();
    LoopbackClient(const LoopbackClient&) = delete;
    LoopbackClient& operator=(const LoopbackClient&) = delete;
    LoopbackClient(LoopbackClient&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

    bool Connected() const { return fd_ >= 0; }
    bool Send(const std::string& bytes);
    // What arrives until text is among it, the peer closes, or within
    // elapses; "" when nothing came.
    std::string ReadUntil(const std::string& text, std::chrono::milliseconds within);
    // Whether the server closed (or reset) the connection within the time,
    // whatever it sent before.
    bool ClosedWithin(std::chrono::milliseconds within);
    void Close();

private:
    int fd_ = -1;
    std::string kept_;
};

// A GET of target with an Accept header, the answer's bytes up to its end or
// the time's; a whole page when served.
std::string Get(const char* source, std::uint16_t port, const std::string& target,
                const std::string& accept = "text/html",
                std::chrono::milliseconds within = std::chrono::milliseconds(3000));

// A port nobody listens on now.
std::uint16_t FreePort();

}  // namespace nettest
