// The network view's server over the loopback network: its routes and
// answers' headers, its port held alone, and hostile clients from 127.0.0.1
// while a good one from 127.0.0.2 is served and a stream from 127.0.0.3
// keeps coming. Every client is bounded in count and time.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/LinuxNetwork.h"
#include "platform/net/BeastViewServer.h"
#include "tests/net/LoopbackClient.h"

namespace {

using nettest::Get;
using nettest::LoopbackClient;
using std::chrono::milliseconds;

// The route cases depend on its form: 32 lowercase digits ending in "f", so that cutting the last,
// changing it to "e" or using capitals each gives a different path.
constexpr char kToken[] = "0123456789abcdef0123456789abcdef";
// Longer than the hang guards below: a server that served the good client
// only once the hostile ones were cut off would fail them.
constexpr int kRequestMs = 8000;
// The stalled stream's case waits this long plus a margin before it expects the connection to be
// gone.
constexpr int kWriteMs = 1500;

// Without a line end, find gives npos and the whole text comes back, so an empty or cut answer
// shows as it is in the failure.
std::string StatusLine(const std::string& answer) {
    return answer.substr(0, answer.find("\r\n"));
}

// Each test gets its own server on a fresh port with one state already published, so a stream has
// something to send as soon as it opens. The members are public because the hostile cases are
// lambdas outside the class.
class ViewServerTest : public ::testing::Test {
public:
    void SetUp() override {
        lnx::LinuxNetwork network;
        port = nettest::FreePort();
        server = std::make_unique<net::BeastViewServer>(
            [](boost::asio::ip::tcp::acceptor& acceptor, boost::system::error_code& error) {
                // On Linux this lets a port be bound again while old connections linger in
                // TIME_WAIT, but not while another socket listens on it, so ThePortIsHeldAlone
                // still holds.
                acceptor.set_option(boost::asio::socket_base::reuse_address(true), error);
            },
            net::ServerTimes{kRequestMs, kWriteMs, 15000});
        // A fatal failure in SetUp keeps the test's body from running against a server that does
        // not listen.
        ASSERT_EQ(server->Listen(port, kToken), plat::ListenResult::Listening);
        Publish("00:00");
    }
    // The text goes into the JSON unescaped, so callers must pass none with quotes or backslashes.
    void Publish(const std::string& text) {
        server->Publish("{\"text\":\"" + text + "\",\"color\":\"#1e7800\",\"phase\":0}");
    }
    std::string Page() { return "/" + std::string(kToken); }
    // The good client's page, and how long it took, printed.
    void ExpectGoodClientServed(const char* after) {
        // The time is printed only. The limit comes from Get's 3000 ms: a page still incomplete by
        // then lacks "</html>" and fails the second check even if its status line came.
        const auto start = std::chrono::steady_clock::now();
        const std::string answer = Get("127.0.0.2", port, Page(), "text/html", milliseconds(3000));
        const auto took =
            std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - start);
        std::printf("good client after %s: %lld ms\n", after, static_cast<long long>(took.count()));
        EXPECT_EQ(StatusLine(answer), "HTTP/1.1 200 OK") << after;
        EXPECT_NE(answer.find("</html>"), std::string::npos) << after;
    }
    // A stream the good client holds, and a state it must see next.
    void ExpectStreamKeepsComing(LoopbackClient& stream, const std::string& text) {
        // Pass a text the stream has not been sent before, since an older unread state with the
        // same text would match and hide a stopped stream.
        Publish(text);
        const std::string got = stream.ReadUntil("\"text\":\"" + text + "\"", milliseconds(3000));
        EXPECT_NE(got.find(text), std::string::npos) << "the good stream stopped";
    }
    // Moving a client carries its socket but not the bytes it has kept. Nothing has been read yet
    // at this point, so returning it by value loses nothing.
    LoopbackClient OpenStream(const char* source, int receiveBuffer = 0) {
        LoopbackClient stream(source, port, receiveBuffer);
        stream.Send("GET " + Page() +
                    " HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: text/event-stream\r\n\r\n");
        return stream;
    }

    std::uint16_t port = 0;
    std::unique_ptr<net::BeastViewServer> server;
};

// The request holds the request line and perhaps a header, without the final line end: the loop
// adds that, a Host header and the blank line.
struct RouteCase {
    const char* name;
    std::string request;
    const char* status;
};

TEST_F(ViewServerTest, EveryPathButTheTokensAnswers404) {
    const std::string t = kToken;
    // "a body" only announces five bytes and sends none, so the 400 has to come from the header
    // alone. The other wrong paths and methods all get the same 404.
    const RouteCase cases[] = {
        {"the page", "GET /" + t + " HTTP/1.1", "HTTP/1.1 200 OK"},
        {"HTTP/1.0", "GET /" + t + " HTTP/1.0", "HTTP/1.1 200 OK"},
        {"the root", "GET / HTTP/1.1", "HTTP/1.1 404 Not Found"},
        {"a slash after", "GET /" + t + "/ HTTP/1.1", "HTTP/1.1 404 Not Found"},
        {"a query", "GET /" + t + "?a HTTP/1.1", "HTTP/1.1 404 Not Found"},
        {"one digit short", "GET /" + t.substr(0, 31) + " HTTP/1.1", "HTTP/1.1 404 Not Found"},
        {"one digit more", "GET /" + t + "0 HTTP/1.1", "HTTP/1.1 404 Not Found"},
        {"one digit wrong", "GET /" + t.substr(0, 31) + "e HTTP/1.1", "HTTP/1.1 404 Not Found"},
        {"uppercase", "GET /0123456789ABCDEF0123456789ABCDEF HTTP/1.1", "HTTP/1.1 404 Not Found"},
        {"a file's path", "GET /../../etc/passwd HTTP/1.1", "HTTP/1.1 404 Not Found"},
        {"an absolute target", "GET http://127.0.0.1/" + t + " HTTP/1.1", "HTTP/1.1 404 Not Found"},
        {"POST", "POST /" + t + " HTTP/1.1", "HTTP/1.1 404 Not Found"},
        {"HEAD", "HEAD /" + t + " HTTP/1.1", "HTTP/1.1 404 Not Found"},
        {"a body", "POST /" + t + " HTTP/1.1\r\nContent-Length: 5", "HTTP/1.1 400 Bad Request"},
        {"not HTTP", "HELLO", "HTTP/1.1 400 Bad Request"},
    };
    for (const RouteCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new connection for each case, so that one answer, or a close after it, cannot affect
        // the next.
        LoopbackClient client("127.0.0.2", port);
        ASSERT_TRUE(client.Send(c.request + "\r\nHost: x\r\n\r\n"));
        // Stops at the blank line; a body that arrived with the headers stays in the client for
        // the read below.
        const std::string answer = client.ReadUntil("\r\n\r\n", milliseconds(3000));
        EXPECT_EQ(StatusLine(answer), c.status);
        // These headers are wanted on the refusals as well as on the page. The match ends at
        // "sha256-" because the hash itself changes with the script.
        EXPECT_NE(answer.find("Content-Security-Policy: default-src 'none'; script-src 'sha256-"),
                  std::string::npos);
        EXPECT_NE(answer.find("Referrer-Policy: no-referrer\r\n"), std::string::npos);
        EXPECT_NE(answer.find("X-Content-Type-Options: nosniff\r\n"), std::string::npos);
        if (std::string(c.status).find("404") != std::string::npos) {
            const std::string body = client.ReadUntil("\n", milliseconds(3000));
            EXPECT_EQ(body, "not found\n") << "says nothing of why";
        }
    }
}

TEST_F(ViewServerTest, TheStreamSendsTheLatestStateAndEachNewOne) {
    // SetUp published "00:00" before this stream opened, so its arrival shows that a newcomer gets
    // the latest state without waiting for a new one.
    LoopbackClient stream = OpenStream("127.0.0.3");
    const std::string head = stream.ReadUntil("\r\n\r\n", milliseconds(3000));
    EXPECT_EQ(StatusLine(head), "HTTP/1.1 200 OK");
    EXPECT_NE(head.find("Content-Type: text/event-stream\r\n"), std::string::npos);
    EXPECT_NE(stream.ReadUntil("\"00:00\"", milliseconds(3000)).find("data: {"), std::string::npos);
    ExpectStreamKeepsComing(stream, "00:01");
    ExpectStreamKeepsComing(stream, "+01:30");
}

// Another program cannot bind the port while the view listens, not even
// asking to share it.
TEST_F(ViewServerTest, ThePortIsHeldAlone) {
    // A second server in the same process, with no callback to set options on its acceptor.
    net::BeastViewServer second(nullptr);
    EXPECT_EQ(second.Listen(port, kToken), plat::ListenResult::PortInUse);
    // Both families, because on Linux an IPv6 socket on the wildcard address takes the IPv4 port
    // too unless it is limited to IPv6.
    for (const int family : {AF_INET, AF_INET6}) {
        const int fd = ::socket(family, SOCK_STREAM, 0);
        ASSERT_GE(fd, 0);
        // Both ways of sharing are asked for. SO_REUSEPORT works only when every socket on the
        // port has set it, so the bind fails as long as the server's has not.
        const int on = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on);
        int bound = 0;
        if (family == AF_INET) {
            // The address stays zero, the wildcard, which overlaps any IPv4 address the server may
            // listen on.
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(port);
            bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        } else {
            sockaddr_in6 address{};
            address.sin6_family = AF_INET6;
            address.sin6_port = htons(port);
            bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        }
        EXPECT_NE(bound, 0) << "family " << family << " shared the port";
        ::close(fd);
    }
}

// One kind of misbehaviour in two steps, with the good client and the good stream checked between
// them while the held connections are still open.
struct HostileCase {
    const char* name;
    // Starts the hostile clients; they stay in held until the case ends.
    std::function<void(ViewServerTest&, std::vector<LoopbackClient>& held)> start;
    // Checks on them once the good client was served; may be null.
    std::function<void(ViewServerTest&, std::vector<LoopbackClient>& held)> after;
};

const HostileCase kHostile[] = {
    {"a wrong token",
     [](ViewServerTest& t, std::vector<LoopbackClient>&) {
         // One after another, as each Get closes its connection on return. The token has the right
         // length and only the wrong digits.
         for (int i = 0; i < 20; ++i)
             EXPECT_EQ(StatusLine(Get("127.0.0.1", t.port, "/ffffffffffffffffffffffffffffffff")),
                       "HTTP/1.1 404 Not Found");
     },
     nullptr},
    {"40 connections at once",
     [](ViewServerTest& t, std::vector<LoopbackClient>& held) {
         for (int i = 0; i < 40; ++i) held.emplace_back("127.0.0.1", t.port);
     },
     [](ViewServerTest&, std::vector<LoopbackClient>& held) {
         // 40 less the four admitted makes 36. The admitted ones sent no request and stay silent,
         // so each costs the full 200 ms, about 0.8 s in all.
         int refused = 0;
         for (auto& client : held)
             refused +=
                 client.ReadUntil("\r\n", milliseconds(200)).find("503") != std::string::npos;
         EXPECT_EQ(refused, 36) << "four from one address, the rest told the server is busy";
     }},
    {"40 clients trickling a byte every 3 s",
     [](ViewServerTest& t, std::vector<LoopbackClient>& held) {
         for (int i = 0; i < 40; ++i) {
             held.emplace_back("127.0.0.1", t.port);
             held.back().Send("G");
         }
     },
     [](ViewServerTest& t, std::vector<LoopbackClient>& held) {
         // Two rounds of 3 s stay below the 8 s of kRequestMs, so the good client is served while
         // the slow requests are still pending, not after they were cut off.
         for (int round = 0; round < 2; ++round) {
             std::this_thread::sleep_for(milliseconds(3000));
             // The result is ignored, since connections over the limit may already have been
             // closed by the server.
             for (auto& client : held) client.Send("E");
             t.ExpectGoodClientServed("another trickled byte");
         }
     }},
    {"a request line of 1 MB",
     [](ViewServerTest& t, std::vector<LoopbackClient>& held) {
         held.emplace_back("127.0.0.1", t.port);
         // 1,048,576 letters and no line end, so the server has to refuse before the request line
         // is complete. Send may fail halfway when it does, hence no check.
         held.back().Send("GET /" + std::string(1 << 20, 'a'));
     },
     [](ViewServerTest&, std::vector<LoopbackClient>& held) {
         const std::string answer = held.back().ReadUntil("\r\n", milliseconds(3000));
         EXPECT_EQ(StatusLine(answer), "HTTP/1.1 400 Bad Request");
         EXPECT_TRUE(held.back().ClosedWithin(milliseconds(3000)));
     }},
    {"a stream client that never reads",
     [](ViewServerTest& t, std::vector<LoopbackClient>& held) {
         // The 1024 byte receive buffer fills quickly, so less data is needed before the server's
         // writes stall.
         held.push_back(t.OpenStream("127.0.0.1", 1024));
         // Large states pile up in its socket until the server's writes
         // stall; each has time to be written before the next comes.
         const std::string filler(4096, '0');
         // About 800 KB in all. The good stream may have to read through these states before it
         // finds the one ExpectStreamKeepsComing publishes next.
         for (int i = 0; i < 200; ++i) {
             t.server->Publish("{\"text\":\"00:00\",\"pad\":\"" + filler + std::to_string(i) +
                               "\"}");
             std::this_thread::sleep_for(milliseconds(2));
         }
     },
     [](ViewServerTest&, std::vector<LoopbackClient>& held) {
         // Sleeps 3 s without reading, because reading would make room and let the stalled write
         // go on. ClosedWithin then drains what was buffered until it meets the end.
         std::this_thread::sleep_for(milliseconds(kWriteMs + 1500));
         EXPECT_TRUE(held.back().ClosedWithin(milliseconds(3000))) << "a stalled stream is dropped";
     }},
    {"half-open connections",
     [](ViewServerTest& t, std::vector<LoopbackClient>& held) {
         // Four is as many as one address may hold, so none is turned away with a 503 and each has
         // to be ended by the deadline.
         for (int i = 0; i < 4; ++i) held.emplace_back("127.0.0.1", t.port);
     },
     [](ViewServerTest&, std::vector<LoopbackClient>& held) {
         for (auto& client : held)
             EXPECT_TRUE(client.ClosedWithin(milliseconds(kRequestMs + 3000)))
                 << "cut off at the request's deadline";
     }},
};

TEST_F(ViewServerTest, HostileClientsLeaveTheGoodOneServed) {
    LoopbackClient stream = OpenStream("127.0.0.3");
    // Proves the stream works before the first hostile client, so a later failure points to the
    // case named in the trace.
    ASSERT_NE(stream.ReadUntil("\"00:00\"", milliseconds(3000)).find("00:00"), std::string::npos);
    // Counts the cases so that each publishes a new text, "00:01", "00:02" and so on; the
    // remainder keeps it to one digit, and texts would repeat after ten cases.
    int second = 0;
    for (const HostileCase& c : kHostile) {
        SCOPED_TRACE(c.name);
        std::vector<LoopbackClient> held;
        // More than the 40 clients of the largest case, so the vector does not grow and move
        // clients, which would drop their kept bytes.
        held.reserve(64);
        c.start(*this, held);
        ExpectGoodClientServed(c.name);
        ExpectStreamKeepsComing(stream, "00:0" + std::to_string(++second % 10));
        // Runs while the held clients are still connected; they close at the end of this round,
        // after the good client has been served once more.
        if (c.after) c.after(*this, held);
        ExpectGoodClientServed(c.name);
    }
}

// 32 connections from eight addresses fill the server: the next one is told
// it is busy, and served once they go.
TEST_F(ViewServerTest, AtMost32ConnectionsThen503) {
    std::vector<LoopbackClient> held;
    held.reserve(32);
    for (int i = 0; i < 32; ++i) {
        const std::string source = "127.0.1." + std::to_string(10 + i / 4);
        held.emplace_back(source.c_str(), port);
        // Connected means that the kernel finished the handshake, which can happen before the
        // server accepts; hence the pause after the loop.
        ASSERT_TRUE(held.back().Connected());
    }
    // Let the server's thread take them all before the next one comes.
    std::this_thread::sleep_for(milliseconds(300));
    // An address with no connection yet, so the 503 can only come from the total.
    LoopbackClient late("127.0.0.2", port);
    late.Send("GET " + Page() + " HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_EQ(StatusLine(late.ReadUntil("\r\n", milliseconds(3000))),
              "HTTP/1.1 503 Service Unavailable");
    // Destroying the clients closes their sockets; the pause gives the server time to notice and
    // free the places.
    held.clear();
    std::this_thread::sleep_for(milliseconds(300));
    ExpectGoodClientServed("the 32 closed");
}

}  // namespace
