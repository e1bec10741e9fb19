// The network view's services on Windows: BCryptGenRandom for the token,
// the adapters' addresses from GetAdaptersAddresses, the shared Beast server
// with SO_EXCLUSIVEADDRUSE on its socket (without it, Windows lets another
// program bind the same port with SO_REUSEADDR and take its connections),
// and qrcodegen's QR codes.
#pragma once

#include "platform/Network.h"

namespace plat::win32 {

class Win32Network final : public Network {
public:
    bool SecureRandom(std::uint8_t* bytes, std::size_t count) override;
    std::vector<std::string> Addresses() override;
    std::unique_ptr<ViewServer> CreateViewServer() override;
    QrCode EncodeQr(const std::string& text) override;
    // Windows Firewall's question as the program first listens.
    std::vector<std::u16string> ListenNotice() override;
};

}  // namespace plat::win32
