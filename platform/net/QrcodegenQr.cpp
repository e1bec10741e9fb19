// The QR code of a text at medium error correction.
#include "platform/net/QrcodegenQr.h"

#include <qrcodegen/qrcodegen.hpp>

namespace net {

plat::QrCode QrCodeOf(const std::string& text) {
    plat::QrCode code;
    // The library throws for a text longer than the largest code holds;
    // an address never is, and then there is no code.
    try {
        const qrcodegen::QrCode qr =
            qrcodegen::QrCode::encodeText(text.c_str(), qrcodegen::QrCode::Ecc::MEDIUM);
        code.size = qr.getSize();
        code.dark.resize(static_cast<std::size_t>(code.size) * static_cast<std::size_t>(code.size));
        for (int y = 0; y < code.size; ++y)
            for (int x = 0; x < code.size; ++x)
                code.dark[static_cast<std::size_t>(y * code.size + x)] = qr.getModule(x, y);
    } catch (...) {
        code = plat::QrCode{};
    }
    return code;
}

}  // namespace net
