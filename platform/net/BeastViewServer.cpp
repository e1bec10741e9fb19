// The network view's server: one io_context run by one thread; every
// session, the acceptor and the heartbeat are touched only there. The
// caller's thread binds, then only posts.
#include "platform/net/BeastViewServer.h"

#include <algorithm>
#include <array>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/v6_only.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <chrono>
#include <map>
#include <thread>
#include <vector>

#include "platform/net/ViewPage.h"
#include "platform/net/ViewRequest.h"

namespace net {

namespace asio = boost::asio;
namespace beast = boost::beast;
using tcp = asio::ip::tcp;

namespace {

constexpr int kStreamSendBuffer = 16 * 1024;

// Headers every answer carries: the page may run only its own script and
// style, sends no referrer, and nothing is sniffed into another type.
std::string CommonHeaders() {
    return std::string("Content-Security-Policy: ") + kViewPolicy +
           "\r\nReferrer-Policy: no-referrer\r\nX-Content-Type-Options: nosniff\r\n"
           "Cache-Control: no-store\r\n";
}

std::string Answer(const char* status, const char* type, const std::string& body) {
    return std::string("HTTP/1.1 ") + status + "\r\n" + CommonHeaders() + "Content-Type: " + type +
           "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" +
           body;
}

const std::string& BusyAnswer() {
    static const std::string answer = Answer("503 Service Unavailable", "text/plain", "busy\n");
    return answer;
}

std::string EventMessage(const std::string& state) {
    return "data: " + state + "\n\n";
}

}  // namespace

class Session;

struct BeastViewServer::Core {
    Core(asio::io_context& context, ServerTimes t)
        : ioc(context), acceptor(context), heartbeat(context), times(t) {}

    asio::io_context& ioc;
    tcp::acceptor acceptor;
    asio::steady_timer heartbeat;
    ServerTimes times;
    std::string token;
    std::string state;
    bool stopping = false;
    bool heartbeatArmed = false;
    int clients = 0;
    std::map<asio::ip::address, int> perAddress;
    // Every session, for the shutdown; the streams are held here, as no
    // operation of theirs waits while nothing is being sent.
    std::vector<std::weak_ptr<Session>> sessions;
    std::vector<std::shared_ptr<Session>> streams;

    void Accept(const std::shared_ptr<Core>& self);
    void Broadcast(const std::string& message, bool onlyIdle);
    // Drops the sessions that are gone from the list.
    void Forget();
    void ArmHeartbeat(const std::shared_ptr<Core>& self);
    void Shutdown();
};

class Session : public std::enable_shared_from_this<Session> {
public:
    Session(std::shared_ptr<BeastViewServer::Core> core, tcp::socket socket,
            asio::ip::address address)
        : core_(std::move(core)), stream_(std::move(socket)), address_(address) {
        ++core_->clients;
        ++core_->perAddress[address_];
    }
    ~Session() {
        --core_->clients;
        auto found = core_->perAddress.find(address_);
        if (found != core_->perAddress.end() && --found->second <= 0)
            core_->perAddress.erase(found);
    }

    void Start() {
        stream_.expires_after(std::chrono::milliseconds(core_->times.requestMs));
        Read();
    }
    bool IsStream() const { return isStream_; }
    bool Idle() const { return isStream_ && !writing_; }
    void Send(const std::string& message) {
        if (!isStream_) return;
        if (writing_) {
            // A client that reads slowly gets the latest state, not a queue.
            pending_ = message;
            hasPending_ = true;
            return;
        }
        out_ = message;
        Write();
    }
    void Close() {
        beast::error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
        stream_.close();
        if (isStream_) {
            isStream_ = false;
            auto& streams = core_->streams;
            const auto self = shared_from_this();
            streams.erase(std::remove(streams.begin(), streams.end(), self), streams.end());
        }
    }

private:
    void Read() {
        stream_.async_read_some(
            asio::buffer(buffer_),
            [self = shared_from_this()](beast::error_code error, std::size_t size) {
                self->OnRead(error, size);
            });
    }

    void OnRead(beast::error_code error, std::size_t size) {
        if (error || core_->stopping) return;
        switch (request_.Feed(buffer_.data(), size)) {
            case ViewRequest::Status::More:
                Read();
                return;
            case ViewRequest::Status::Bad:
                Reply(Answer("400 Bad Request", "text/plain", "bad request\n"));
                return;
            case ViewRequest::Status::Complete:
                break;
        }
        switch (request_.Route(core_->token)) {
            case ViewRoute::Page:
                Reply(Answer("200 OK", "text/html; charset=utf-8", kViewPage));
                return;
            case ViewRoute::NotFound:
                Reply(Answer("404 Not Found", "text/plain", "not found\n"));
                return;
            case ViewRoute::Events:
                break;
        }
        isStream_ = true;
        // States are a hundred bytes: a small send buffer lets a client
        // that stopped reading stall a write, and be dropped, in seconds
        // rather than once megabytes have piled up for it.
        beast::error_code ignored;
        stream_.socket().set_option(asio::socket_base::send_buffer_size(kStreamSendBuffer),
                                    ignored);
        core_->streams.push_back(shared_from_this());
        core_->ArmHeartbeat(core_);
        out_ = "HTTP/1.1 200 OK\r\n" + CommonHeaders() +
               "Content-Type: text/event-stream\r\nConnection: keep-alive\r\n\r\nretry: 1000\n\n";
        if (!core_->state.empty()) out_ += EventMessage(core_->state);
        Write();
    }

    void Reply(std::string answer) {
        out_ = std::move(answer);
        stream_.expires_after(std::chrono::milliseconds(core_->times.writeMs));
        asio::async_write(
            stream_, asio::buffer(out_),
            [self = shared_from_this()](beast::error_code, std::size_t) { self->Close(); });
    }

    void Write() {
        writing_ = true;
        stream_.expires_after(std::chrono::milliseconds(core_->times.writeMs));
        asio::async_write(stream_, asio::buffer(out_),
                          [self = shared_from_this()](beast::error_code error, std::size_t) {
                              self->OnWritten(error);
                          });
    }

    void OnWritten(beast::error_code error) {
        writing_ = false;
        // A write that did not finish in time: the client stopped reading.
        if (error || core_->stopping) {
            Close();
            return;
        }
        if (hasPending_) {
            hasPending_ = false;
            out_ = std::move(pending_);
            Write();
            return;
        }
        stream_.expires_never();
    }

    std::shared_ptr<BeastViewServer::Core> core_;
    beast::tcp_stream stream_;
    asio::ip::address address_;
    std::array<char, 2048> buffer_{};
    ViewRequest request_;
    std::string out_;
    std::string pending_;
    bool hasPending_ = false;
    bool writing_ = false;
    bool isStream_ = false;
};

void BeastViewServer::Core::Accept(const std::shared_ptr<Core>& self) {
    acceptor.async_accept([self](beast::error_code error, tcp::socket socket) {
        if (self->stopping) return;
        if (!error) {
            beast::error_code ignored;
            const tcp::endpoint peer = socket.remote_endpoint(ignored);
            asio::ip::address address = peer.address();
            // A v4 client of the dual-stack socket counts as its v4 address.
            if (address.is_v6() && address.to_v6().is_v4_mapped())
                address = asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6());
            const auto found = self->perAddress.find(address);
            const int fromAddress = found == self->perAddress.end() ? 0 : found->second;
            if (ignored || self->clients >= kMaxClients || fromAddress >= kMaxClientsPerAddress) {
                // Answered without waiting: a short answer fits the empty
                // send buffer, and nothing is kept of the connection.
                socket.non_blocking(true, ignored);
                socket.write_some(asio::buffer(BusyAnswer()), ignored);
                socket.shutdown(tcp::socket::shutdown_both, ignored);
                socket.close(ignored);
            } else {
                auto session = std::make_shared<Session>(self, std::move(socket), address);
                self->Forget();
                self->sessions.push_back(session);
                session->Start();
            }
        }
        self->Accept(self);
    });
}

void BeastViewServer::Core::Broadcast(const std::string& message, bool onlyIdle) {
    // A send may drop its stream from the list.
    const std::vector<std::shared_ptr<Session>> now = streams;
    for (const auto& session : now)
        if (!onlyIdle || session->Idle()) session->Send(message);
}

void BeastViewServer::Core::Forget() {
    sessions.erase(
        std::remove_if(sessions.begin(), sessions.end(),
                       [](const std::weak_ptr<Session>& weak) { return weak.expired(); }),
        sessions.end());
}

void BeastViewServer::Core::ArmHeartbeat(const std::shared_ptr<Core>& self) {
    // Only while a client is there: an idle server does not wake.
    if (heartbeatArmed || stopping) return;
    heartbeatArmed = true;
    heartbeat.expires_after(std::chrono::milliseconds(times.heartbeatMs));
    heartbeat.async_wait([self](beast::error_code error) {
        self->heartbeatArmed = false;
        if (error || self->stopping) return;
        // The state again rather than a comment, which a page never sees:
        // a page that hears nothing for long knows its stream is dead.
        self->Broadcast(EventMessage(self->state), true);
        if (!self->streams.empty()) self->ArmHeartbeat(self);
    });
}

void BeastViewServer::Core::Shutdown() {
    stopping = true;
    beast::error_code ignored;
    acceptor.close(ignored);
    heartbeat.cancel();
    for (const auto& weak : sessions)
        if (const auto session = weak.lock()) session->Close();
    sessions.clear();
    streams.clear();
}

BeastViewServer::BeastViewServer(PrepareAcceptor prepare, ServerTimes times)
    : ioc_(std::make_unique<asio::io_context>(1)),
      prepare_(std::move(prepare)),
      core_(std::make_shared<Core>(*ioc_, times)) {}

BeastViewServer::~BeastViewServer() {
    if (thread_.joinable()) {
        asio::post(*ioc_, [core = core_, context = ioc_.get()] {
            core->Shutdown();
            context->stop();
        });
        thread_.join();
    }
    // The sessions still queued go with the context, the core last.
    core_.reset();
    ioc_.reset();
}

plat::ListenResult BeastViewServer::Listen(std::uint16_t port, const std::string& token) {
    if (thread_.joinable() || token.empty()) return plat::ListenResult::Failed;
    beast::error_code error;
    tcp::acceptor& acceptor = core_->acceptor;
    // Every address of the machine, both families through one socket where
    // the system has IPv6, else IPv4's.
    tcp::endpoint endpoint(asio::ip::address_v6::any(), port);
    acceptor.open(endpoint.protocol(), error);
    if (!error) acceptor.set_option(asio::ip::v6_only(false), error);
    if (error) {
        beast::error_code ignored;
        acceptor.close(ignored);
        endpoint = tcp::endpoint(asio::ip::address_v4::any(), port);
        error.clear();
        acceptor.open(endpoint.protocol(), error);
    }
    if (!error && prepare_) prepare_(acceptor, error);
    if (!error) acceptor.bind(endpoint, error);
    const bool inUse = error == asio::error::address_in_use || error == asio::error::access_denied;
    if (!error) acceptor.listen(asio::socket_base::max_listen_connections, error);
    if (error) {
        beast::error_code ignored;
        acceptor.close(ignored);
        return inUse ? plat::ListenResult::PortInUse : plat::ListenResult::Failed;
    }
    core_->token = token;
    core_->Accept(core_);
    thread_ = std::thread([context = ioc_.get()] {
        // Handlers report errors by their codes; an exception here would
        // come from memory running out, and ends this thread's work alone.
        try {
            context->run();
        } catch (...) {
        }
    });
    return plat::ListenResult::Listening;
}

void BeastViewServer::Publish(const std::string& json) {
    asio::post(*ioc_, [core = core_, json] {
        core->state = json;
        core->Broadcast(EventMessage(json), false);
    });
}

}  // namespace net
