// The fake network: addresses, random bytes and the server's answer to
// Listen a test sets; every server made, what it was asked to listen on and
// every state published to it, recorded in a log the test reads.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Network.h"

namespace fake {

struct ViewServerLog {
    int created = 0;
    int live = 0;
    std::uint16_t port = 0;
    std::string token;
    std::vector<std::string> published;
};

class FakeNetwork final : public plat::Network {
public:
    bool SecureRandom(std::uint8_t* bytes, std::size_t count) override;
    std::vector<std::string> Addresses() override { return addresses; }
    std::unique_ptr<plat::ViewServer> CreateViewServer() override;
    // A code whose size is the text's length and whose modules spell its
    // bytes, so a test can tell which text was encoded.
    plat::QrCode EncodeQr(const std::string& text) override;
    std::vector<std::u16string> ListenNotice() override { return notice; }
    std::vector<std::u16string> notice;

    std::vector<std::string> addresses{"192.168.1.20", "fd00::20"};
    plat::ListenResult listenResult = plat::ListenResult::Listening;
    bool randomFails = false;
    // Each call's bytes start here and count up.
    std::uint8_t nextRandom = 0xA0;
    int randomCalls = 0;
    std::vector<std::string> encoded;
    std::shared_ptr<ViewServerLog> servers = std::make_shared<ViewServerLog>();
};

// The text a fake QR code was made from.
std::string FakeQrText(const plat::QrCode& code);

}  // namespace fake
