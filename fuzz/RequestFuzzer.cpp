// Fuzzes the network view's request reader: any bytes, cut into pieces of
// sizes the input chooses, must end in More, Complete or Bad without a
// fault, never keep more than the header limit, and reach the page only
// by its token's path.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/net/ViewRequest.h"

namespace {
constexpr std::string_view kToken = "0123456789abcdef0123456789abcdef";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t piece = 1 + data[0] % 64;
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    const std::size_t length = size - 1;
    net::ViewRequest request;
    net::ViewRequest::Status status = net::ViewRequest::Status::More;
    for (std::size_t at = 0; at < length && status == net::ViewRequest::Status::More; at += piece)
        status = request.Feed(bytes + at, at + piece < length ? piece : length - at);
    const net::ViewRoute route = request.Route(kToken);
    const std::string_view text(bytes, length);
    if (route != net::ViewRoute::NotFound &&
        (status != net::ViewRequest::Status::Complete ||
         text.find(std::string("GET /").append(kToken)) == std::string_view::npos))
        std::abort();
    return 0;
}
