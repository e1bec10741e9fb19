// The network view's services on Linux.
#include "platform/linux/LinuxNetwork.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/random.h>

#include <algorithm>
#include <cerrno>

#include "platform/net/BeastViewServer.h"
#include "platform/net/OfferedAddress.h"
#include "platform/net/QrcodegenQr.h"

namespace lnx {

// getrandom may deliver fewer bytes than asked, so the loop goes on from where it stopped. After
// false the buffer may be partly filled and must not be used.
bool LinuxNetwork::SecureRandom(std::uint8_t* bytes, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
        const ssize_t got = ::getrandom(bytes + done, count - done, 0);
        // A signal before any byte arrived is no failure; the same request is made again.
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        done += static_cast<std::size_t>(got);
    }
    return true;
}

// Gives the addresses as text without duplicates, in the order the system lists them within each
// family; an empty list also stands for a failed query.
std::vector<std::string> LinuxNetwork::Addresses() {
    std::vector<std::string> v4;
    std::vector<std::string> v6;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return {};
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        // An interface without an address has a null ifa_addr, so this test must come before
        // sa_family is read.
        if (entry->ifa_addr == nullptr || (entry->ifa_flags & IFF_UP) == 0 ||
            (entry->ifa_flags & IFF_LOOPBACK) != 0)
            continue;
        char text[INET6_ADDRSTRLEN] = {};
        const int family = entry->ifa_addr->sa_family;
        if (family == AF_INET) {
            const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
            if (::inet_ntop(AF_INET, &address->sin_addr, text, sizeof text) == nullptr) continue;
        } else if (family == AF_INET6) {
            const auto* address = reinterpret_cast<const sockaddr_in6*>(entry->ifa_addr);
            if (::inet_ntop(AF_INET6, &address->sin6_addr, text, sizeof text) == nullptr) continue;
        } else {
            continue;
        }
        if (!net::OfferedAddress(text)) continue;
        std::vector<std::string>& into = family == AF_INET ? v4 : v6;
        // The same address can appear on more than one interface; the first one found keeps its
        // place.
        if (std::find(into.begin(), into.end(), text) == into.end()) into.push_back(text);
    }
    ::freeifaddrs(list);
    // IPv4 addresses come before all IPv6 ones, whatever order the interfaces had.
    v4.insert(v4.end(), v6.begin(), v6.end());
    return v4;
}

std::unique_ptr<plat::ViewServer> LinuxNetwork::CreateViewServer() {
    // The server is handed this step for its listening socket; a failure is passed back through
    // error, not thrown.
    return std::make_unique<net::BeastViewServer>(
        [](boost::asio::ip::tcp::acceptor& acceptor, boost::system::error_code& error) {
            acceptor.set_option(boost::asio::socket_base::reuse_address(true), error);
        });
}

plat::QrCode LinuxNetwork::EncodeQr(const std::string& text) {
    return net::QrCodeOf(text);
}

}  // namespace lnx
