// The network view's services on Linux: getrandom(2) for the token, the
// interfaces' addresses from getifaddrs(3), the shared Beast server with
// SO_REUSEADDR alone (so a restarted program binds past connections still
// closing, while another program's listening socket keeps it out; never
// SO_REUSEPORT, which would share the port), and qrcodegen's QR codes.
#pragma once

#include "platform/Network.h"

namespace lnx {

class LinuxNetwork final : public plat::Network {
public:
    bool SecureRandom(std::uint8_t* bytes, std::size_t count) override;
    std::vector<std::string> Addresses() override;
    std::unique_ptr<plat::ViewServer> CreateViewServer() override;
    plat::QrCode EncodeQr(const std::string& text) override;
};

}  // namespace lnx
