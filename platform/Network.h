// What the network view asks of the system: secret random bytes for its
// token, the machine's addresses to offer phones, a server for its page and
// the QR code of the page's address. A backend without a network returns
// null from Platform::network(), and the program offers no network view.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace plat {

enum class ListenResult { Listening, PortInUse, Failed };

// Serves the page and its event stream on a thread of its own; destroying
// it stops listening and drops every client before it returns.
class ViewServer {
public:
    virtual ~ViewServer() = default;
    // Listens on every address of the machine at port, the page at
    // "/" + token; the caller's thread binds the port and returns at once.
    // A port another program holds is PortInUse, never shared with it.
    virtual ListenResult Listen(std::uint16_t port, const std::string& token) = 0;
    // The state the page shows, a JSON object, for every stream now and
    // for every client that comes later. Never waits for the server's
    // thread or for a client.
    virtual void Publish(const std::string& json) = 0;
};

// The dots of a QR code, row by row: size x size, true for a dark module.
struct QrCode {
    int size = 0;
    std::vector<bool> dark;
};

class Network {
public:
    virtual ~Network() = default;
    // count bytes from the system's secure random source; false when it
    // could not give them, and then nothing in bytes is to be used.
    virtual bool SecureRandom(std::uint8_t* bytes, std::size_t count) = 0;
    // The machine's IPv4 and IPv6 addresses as text, loopback and
    // link-local ones left out, IPv4 first; empty when it has none.
    virtual std::vector<std::string> Addresses() = 0;
    // A new server, not yet listening; null when none can be made.
    virtual std::unique_ptr<ViewServer> CreateViewServer() = 0;
    // The QR code of text at medium error correction; size 0 when it does
    // not fit one.
    virtual QrCode EncodeQr(const std::string& text) = 0;
    // Lines for the small window on what the system asks the user the
    // first time the program listens, and what to answer; none where it
    // asks nothing.
    virtual std::vector<std::u16string> ListenNotice() { return {}; }
};

}  // namespace plat
