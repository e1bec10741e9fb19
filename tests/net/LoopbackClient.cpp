// The loopback test client.
#include "tests/net/LoopbackClient.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>

namespace nettest {

namespace {

using Clock = std::chrono::steady_clock;

// Clamped at zero because poll takes a negative timeout as no limit and would wait for ever once
// the deadline had passed.
int Remaining(Clock::time_point end) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
    return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

}  // namespace

// Every failure leaves fd_ at -1 and throws nothing, so callers learn of it through Connected() or
// a false Send.
LoopbackClient::LoopbackClient(const char* source, std::uint16_t port, int receiveBuffer) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return;
    // A server that stops reading must not hold the test's thread for ever.
    timeval sendLimit{3, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &sendLimit, sizeof sendLimit);
    // Set before connect, so that the small buffer already holds when the connection is made.
    if (receiveBuffer > 0)
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    // The port stays 0 and the kernel picks one; only the address matters, as it is what the
    // server sees the client come from.
    sockaddr_in from{};
    from.sin_family = AF_INET;
    ::inet_pton(AF_INET, source, &from.sin_addr);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
        ::connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        Close();
    }
}

LoopbackClient::~LoopbackClient() {
    Close();
}

// Resetting fd_ makes a second call do nothing; closing the same number twice could hit a
// descriptor opened since. Bytes in kept_ survive and can still be read.
void LoopbackClient::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

// True once the kernel has taken all the bytes, which does not mean the server read them.
bool LoopbackClient::Send(const std::string& bytes) {
    std::size_t done = 0;
    while (fd_ >= 0 && done < bytes.size()) {
        // The kernel may take only a part, hence the loop. MSG_NOSIGNAL turns a write to a closed
        // peer into an error instead of a SIGPIPE that would end the test program.
        const ssize_t sent = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        // The send timeout also ends here, as -1 with EAGAIN.
        if (sent <= 0) return false;
        done += static_cast<std::size_t>(sent);
    }
    return fd_ >= 0;
}

std::string LoopbackClient::ReadUntil(const std::string& text, std::chrono::milliseconds within) {
    const auto end = Clock::now() + within;
    while (fd_ >= 0 && kept_.find(text) == std::string::npos) {
        pollfd waiting{fd_, POLLIN, 0};
        if (::poll(&waiting, 1, Remaining(end)) <= 0) break;
        char buffer[4096];
        const ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
        if (got <= 0) break;
        kept_.append(buffer, static_cast<std::size_t>(got));
    }
    std::string out;
    // Bytes past the text wait in kept_ for the next call: reading "HTTP/1.1 200 OK\r\n\r\nbody"
    // until the blank line returns 19 bytes and keeps "body".
    const std::size_t at = kept_.find(text);
    if (at == std::string::npos) {
        out.swap(kept_);
    } else {
        out = kept_.substr(0, at + text.size());
        kept_.erase(0, at + text.size());
    }
    return out;
}

// Reads and discards until the end of the stream; a reset counts as closed, and so does a client
// without a socket.
bool LoopbackClient::ClosedWithin(std::chrono::milliseconds within) {
    const auto end = Clock::now() + within;
    while (fd_ >= 0) {
        pollfd waiting{fd_, POLLIN, 0};
        if (::poll(&waiting, 1, Remaining(end)) <= 0) return false;
        char buffer[65536];
        const ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
        if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN)) return true;
    }
    return true;
}

// An answer without "</html>", such as a 404, is returned when the server closes or the time is
// up.
std::string Get(const char* source, std::uint16_t port, const std::string& target,
                const std::string& accept, std::chrono::milliseconds within) {
    LoopbackClient client(source, port);
    if (!client.Send("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: " + accept +
                     "\r\n\r\n"))
        return {};
    return client.ReadUntil("</html>\n", within);
}

// Binding to port 0 lets the kernel choose, and getsockname tells which. The port is not reserved
// after the close.
std::uint16_t FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    ::inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t size = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    ::close(fd);
    return ntohs(address.sin_port);
}

}  // namespace nettest
