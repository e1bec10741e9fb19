// The page server's request reader, on Boost.Beast's parser.
#include "platform/net/ViewRequest.h"

#include <boost/beast/http.hpp>

namespace net {

namespace http = boost::beast::http;

struct ViewRequest::Parser {
    http::request_parser<http::empty_body> parser;
};

bool SameSecret(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    unsigned char differ = 0;
    for (std::size_t i = 0; i < a.size(); ++i) differ |= static_cast<unsigned char>(a[i] ^ b[i]);
    // Read through a volatile so the loop is not cut short at the first
    // difference by the optimiser.
    volatile unsigned char result = differ;
    return result == 0;
}

ViewRoute RouteOf(std::string_view method, std::string_view target, std::string_view accept,
                  std::string_view token) {
    if (token.empty() || method != "GET") return ViewRoute::NotFound;
    if (target.size() != token.size() + 1 || target[0] != '/' ||
        !SameSecret(target.substr(1), token))
        return ViewRoute::NotFound;
    return accept.find("text/event-stream") != std::string_view::npos ? ViewRoute::Events
                                                                      : ViewRoute::Page;
}

ViewRequest::ViewRequest() : parser_(std::make_unique<Parser>()) {
    parser_->parser.header_limit(static_cast<std::uint32_t>(kViewHeaderLimit));
    parser_->parser.body_limit(0);
}

ViewRequest::~ViewRequest() = default;

ViewRequest::Status ViewRequest::Feed(const char* data, std::size_t size) {
    if (status_ != Status::More) return status_;
    // The parser wants the whole header in one piece: the bytes it has not
    // taken yet stay here, never more than the limit allows.
    pending_.append(data, size);
    if (pending_.size() > kViewHeaderLimit) return status_ = Status::Bad;
    boost::beast::error_code error;
    // The header alone is parsed: a request with a body is refused, and
    // no byte after the header is ever handed to the parser.
    while (!pending_.empty() && !parser_->parser.is_header_done()) {
        const std::size_t used =
            parser_->parser.put(boost::asio::buffer(pending_.data(), pending_.size()), error);
        pending_.erase(0, used);
        if (error == http::error::need_more) return Status::More;
        if (error) return status_ = Status::Bad;
        if (used == 0) return Status::More;
    }
    if (!parser_->parser.is_header_done()) return Status::More;
    const auto length = parser_->parser.content_length();
    if (parser_->parser.chunked() || (length && *length > 0)) return status_ = Status::Bad;
    const auto& request = parser_->parser.get();
    if (request.version() != 10 && request.version() != 11) return status_ = Status::Bad;
    return status_ = Status::Complete;
}

ViewRoute ViewRequest::Route(std::string_view token) const {
    if (status_ != Status::Complete) return ViewRoute::NotFound;
    const auto& request = parser_->parser.get();
    const auto method = request.method_string();
    const auto target = request.target();
    const auto accept = request[http::field::accept];
    return RouteOf(std::string_view(method.data(), method.size()),
                   std::string_view(target.data(), target.size()),
                   std::string_view(accept.data(), accept.size()), token);
}

}  // namespace net
