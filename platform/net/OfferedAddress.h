// Which of a machine's addresses the network view offers phones, the same
// rule on every platform.
#pragma once

#include <string>

namespace net {

// Neither loopback nor link-local (169.254.0.0/16, fe80::/10), nor
// unspecified, nor an IPv4 address mapped into IPv6; false for no address.
bool OfferedAddress(const std::string& text);

}  // namespace net
