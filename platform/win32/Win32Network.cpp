// The network view's services on Windows.
#include "platform/win32/Win32Network.h"

// Asio's headers bring winsock2.h, which must come before windows.h, and
// windows.h, which the system headers after them need.
#include "platform/net/BeastViewServer.h"
// clang-format off
#include <bcrypt.h>
#include <iphlpapi.h>
// clang-format on

#include <algorithm>
#include <vector>

#include "platform/net/OfferedAddress.h"
#include "platform/net/QrcodegenQr.h"

namespace plat::win32 {

namespace {

namespace ip = boost::asio::ip;

// An adapter's address as text; empty for another family.
std::string AddressText(const SOCKADDR* address) {
    if (address->sa_family == AF_INET) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(address);
        ip::address_v4::bytes_type bytes;
        std::copy_n(reinterpret_cast<const unsigned char*>(&v4->sin_addr), 4, bytes.begin());
        return ip::address_v4(bytes).to_string();
    }
    if (address->sa_family == AF_INET6) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(address);
        ip::address_v6::bytes_type bytes;
        std::copy_n(reinterpret_cast<const unsigned char*>(&v6->sin6_addr), 16, bytes.begin());
        return ip::address_v6(bytes).to_string();
    }
    return {};
}

}  // namespace

bool Win32Network::SecureRandom(std::uint8_t* bytes, std::size_t count) {
    return BCRYPT_SUCCESS(::BCryptGenRandom(nullptr, bytes, static_cast<ULONG>(count),
                                            BCRYPT_USE_SYSTEM_PREFERRED_RNG));
}

std::vector<std::string> Win32Network::Addresses() {
    std::vector<std::string> v4;
    std::vector<std::string> v6;
    // The list's size is known only by asking; it may grow between two asks.
    ULONG size = 16 * 1024;
    std::vector<unsigned char> buffer;
    ULONG result = ERROR_BUFFER_OVERFLOW;
    for (int attempt = 0; attempt < 3 && result == ERROR_BUFFER_OVERFLOW; ++attempt) {
        buffer.resize(size);
        result = ::GetAdaptersAddresses(
            AF_UNSPEC, GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER,
            nullptr, reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
    }
    if (result != NO_ERROR) return {};
    for (auto* adapter = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()); adapter != nullptr;
         adapter = adapter->Next) {
        if (adapter->OperStatus != IfOperStatusUp || adapter->IfType == IF_TYPE_SOFTWARE_LOOPBACK)
            continue;
        for (auto* unicast = adapter->FirstUnicastAddress; unicast != nullptr;
             unicast = unicast->Next) {
            const std::string text = AddressText(unicast->Address.lpSockaddr);
            if (!net::OfferedAddress(text)) continue;
            std::vector<std::string>& into =
                unicast->Address.lpSockaddr->sa_family == AF_INET ? v4 : v6;
            if (std::find(into.begin(), into.end(), text) == into.end()) into.push_back(text);
        }
    }
    v4.insert(v4.end(), v6.begin(), v6.end());
    return v4;
}

std::unique_ptr<ViewServer> Win32Network::CreateViewServer() {
    return std::make_unique<net::BeastViewServer>(
        [](ip::tcp::acceptor& acceptor, boost::system::error_code& error) {
            const BOOL on = TRUE;
            if (::setsockopt(acceptor.native_handle(), SOL_SOCKET, SO_EXCLUSIVEADDRUSE,
                             reinterpret_cast<const char*>(&on), sizeof on) != 0)
                error = boost::system::error_code(::WSAGetLastError(),
                                                  boost::asio::error::get_system_category());
        });
}

QrCode Win32Network::EncodeQr(const std::string& text) {
    return net::QrCodeOf(text);
}

std::vector<std::u16string> Win32Network::ListenNotice() {
    return {u"Windows ファイアウォールが尋ねたら、",
            u"「プライベート ネットワーク」を許可してください。",
            u"（公共のネットワークの許可には管理者が要ります）"};
}

}  // namespace plat::win32
