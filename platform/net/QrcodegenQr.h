// The QR code of a text, from the qrcodegen library (Nayuki's, MIT).
#pragma once

#include <string>

#include "platform/Network.h"

namespace net {

plat::QrCode QrCodeOf(const std::string& text);

}  // namespace net
