// One request to the page's server, read as it arrives: the line and
// headers at most kViewHeaderLimit bytes, enforced while reading, no body,
// and the route it takes. Pure; the server and the fuzzer share it.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace net {

constexpr std::size_t kViewHeaderLimit = 8 * 1024;

enum class ViewRoute { Page, Events, NotFound };

// The page's path "/" + token, compared in constant time: the time taken
// depends on the lengths alone, never on where the first difference is.
bool SameSecret(std::string_view a, std::string_view b);

// The route of a request: GET of "/" + token is the page, or its event
// stream when the client accepts text/event-stream; everything else,
// another method, a query, a longer or shorter path, is NotFound.
ViewRoute RouteOf(std::string_view method, std::string_view target, std::string_view accept,
                  std::string_view token);

class ViewRequest {
public:
    enum class Status { More, Complete, Bad };
    ViewRequest();
    ~ViewRequest();
    ViewRequest(const ViewRequest&) = delete;
    ViewRequest& operator=(const ViewRequest&) = delete;

    // Takes the next bytes from the client. Bad once the line and headers
    // pass the limit, the request is no HTTP/1.x, or it carries a body.
    Status Feed(const char* data, std::size_t size);
    // Once Complete.
    ViewRoute Route(std::string_view token) const;

private:
    struct Parser;
    std::unique_ptr<Parser> parser_;
    std::string pending_;
    Status status_ = Status::More;
};

}  // namespace net
