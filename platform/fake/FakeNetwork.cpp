// The fake network.
#include "platform/fake/FakeNetwork.h"

namespace fake {

namespace {

class FakeViewServer final : public plat::ViewServer {
public:
    FakeViewServer(std::shared_ptr<ViewServerLog> log, plat::ListenResult result)
        : log_(std::move(log)), result_(result) {
        ++log_->created;
    }
    ~FakeViewServer() override {
        // Only a server whose Listen succeeded was added to live, so one that was refused or never
        // asked must not lower it.
        if (listening_) --log_->live;
    }
    plat::ListenResult Listen(std::uint16_t port, const std::string& token) override {
        // A refusal returns before the log is touched, so port and token keep what an earlier
        // server left there.
        if (result_ != plat::ListenResult::Listening) return result_;
        listening_ = true;
        ++log_->live;
        log_->port = port;
        log_->token = token;
        return result_;
    }
    void Publish(const std::string& json) override { log_->published.push_back(json); }

private:
    std::shared_ptr<ViewServerLog> log_;
    plat::ListenResult result_;
    bool listening_ = false;
};

}  // namespace

bool FakeNetwork::SecureRandom(std::uint8_t* bytes, std::size_t count) {
    ++randomCalls;
    if (randomFails) return false;
    // Bytes count up from nextRandom and wrap past 255; the next call starts one higher: from 5,
    // three bytes give 5, 6, 7, then 6, 7, 8.
    for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(nextRandom + i);
    nextRandom = static_cast<std::uint8_t>(nextRandom + 1);
    return true;
}

std::unique_ptr<plat::ViewServer> FakeNetwork::CreateViewServer() {
    // The result is copied now, so changing listenResult later affects only servers created
    // afterwards; the log is shared by them all.
    return std::make_unique<FakeViewServer>(servers, listenResult);
}

plat::QrCode FakeNetwork::EncodeQr(const std::string& text) {
    encoded.push_back(text);
    plat::QrCode code;
    code.size = static_cast<int>(text.size());
    code.dark.assign(text.size() * text.size(), false);
    // Row n holds byte n, lowest bit in column 0: in a text of eight bytes or more, 'A' (0x41)
    // darkens columns 0 and 6.
    for (std::size_t row = 0; row < text.size(); ++row)
        for (int bit = 0; bit < 8 && bit < code.size; ++bit)
            code.dark[row * text.size() + bit] = (static_cast<unsigned char>(text[row]) >> bit) & 1;
    return code;
}

// Reverses EncodeQr row by row; bits beyond the code's width read as zero.
std::string FakeQrText(const plat::QrCode& code) {
    std::string text;
    for (int row = 0; row < code.size; ++row) {
        unsigned char c = 0;
        for (int bit = 0; bit < 8 && bit < code.size; ++bit)
            if (code.dark[static_cast<std::size_t>(row * code.size + bit)]) c |= 1u << bit;
        text.push_back(static_cast<char>(c));
    }
    return text;
}

}  // namespace fake
