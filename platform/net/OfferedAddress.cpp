// The addresses offered, judged by Boost.Asio's address classes.
#include "platform/net/OfferedAddress.h"

#include <boost/asio/ip/address.hpp>

namespace net {

bool OfferedAddress(const std::string& text) {
    boost::system::error_code error;
    const boost::asio::ip::address address = boost::asio::ip::make_address(text, error);
    if (error || address.is_loopback() || address.is_unspecified() || address.is_multicast())
        return false;
    if (address.is_v4()) return (address.to_v4().to_uint() >> 16) != 0xA9FE;
    const boost::asio::ip::address_v6 v6 = address.to_v6();
    // Only IPv6 gets here, as IPv4 has already returned.
    return !v6.is_link_local() && !v6.is_v4_mapped();
}

}  // namespace net
