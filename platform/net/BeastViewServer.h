// The network view's server on Boost.Beast over Boost.Asio, the same on
// every platform: one thread of its own serves every connection, each with
// a deadline for its request and its line and headers read to at most 8 KB;
// at most kMaxClients connections and kMaxClientsPerAddress from one
// address, the rest answered 503 at once and closed; an event stream whose
// client stops reading is dropped. Every path but "/" + token answers 404.
// The caller's thread only binds the port and posts states.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/Network.h"

namespace net {

constexpr int kMaxClients = 32;
constexpr int kMaxClientsPerAddress = 4;

// Sets what the platform needs on the listening socket before it is bound
// (exclusive use of the port); an error there fails Listen.
using PrepareAcceptor =
    std::function<void(boost::asio::ip::tcp::acceptor&, boost::system::error_code&)>;

struct ServerTimes {
    int requestMs = 5000;     // from the connection to the request's last header
    int writeMs = 10000;      // for each write to a client
    int heartbeatMs = 15000;  // the state again on idle streams, so a dead one is found
};

class BeastViewServer final : public plat::ViewServer {
public:
    explicit BeastViewServer(PrepareAcceptor prepare, ServerTimes times = {});
    ~BeastViewServer() override;
    BeastViewServer(const BeastViewServer&) = delete;
    BeastViewServer& operator=(const BeastViewServer&) = delete;

    plat::ListenResult Listen(std::uint16_t port, const std::string& token) override;
    void Publish(const std::string& json) override;

    struct Core;

private:
    // The context first: the sessions still queued in it go with it, and
    // with them their hold on the core.
    std::unique_ptr<boost::asio::io_context> ioc_;
    PrepareAcceptor prepare_;
    std::shared_ptr<Core> core_;
    std::thread thread_;
};

}  // namespace net
