// Any request reaching the game server, game routes and admin routes alike, is answered with a
// well-formed reply and never takes the process down.
//
// Input, either of two forms: raw HTTP/1.1 bytes exactly as a client sends them (the request line ends
// in " HTTP/1.x"), which go through the front's framing first: chunked bodies, chunk extensions,
// trailers, HEAD, broken line ends, pipelined requests; or "METHOD TARGET\n", header lines
// "name: value\n", an empty line, then the body, the way the HTTP front hands a request to the service. The admin token below is in the seed corpus, so the
// fuzzer gets past the token check and into the admin handlers.
#include "server/Log.h"
#include "server/RequestFramer.h"
#include "server/Router.h"
#include "server/Service.h"
#include "server/storage/Storage.h"

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

namespace {

constexpr const char* kAdminToken = "fuzz-admin-token";

server::Service& service() {
    static std::unique_ptr<server::Storage> storage = [] {
        server::Log::setSink([](server::LogLevel, std::string_view) {});
        std::string error;
        auto opened = server::openStorage("sqlite::memory:", error, server::StorageOptions{1});
        if (!opened) std::abort();
        return opened;
    }();
    static std::unique_ptr<server::Service> instance = [] {
        server::ServiceOptions options;
        options.adminToken = kAdminToken;
        // Time moves on with every call, so the rate limits refill instead of answering 429 forever.
        options.clock = [] {
            static double now = 0;
            return now += 10;
        };
        return std::make_unique<server::Service>(*storage, options);
    }();
    return *instance;
}

std::string_view nextLine(std::string_view& rest) {
    const std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

}  // namespace

void checkReply(const server::Response& response) {
    if (response.status < 200 || response.status > 599) std::abort();
    const std::string body = response.serializedBody();
    if (!response.text) {
        if (!response.body.is_object() || !response.body.contains("success") ||
            !response.body["success"].is_boolean()) {
            std::abort();
        }
    }
}

bool isRawHttp(std::string_view input) {
    std::string_view first = input.substr(0, input.find('\n'));
    if (!first.empty() && first.back() == '\r') first.remove_suffix(1);
    return first.size() >= 9 && first.substr(first.size() - 9, 7) == " HTTP/1";
}

// Feeds the bytes in uneven pieces, as a socket would deliver them, request after request.
void frameAndHandle(std::string_view input) {
    server::Service& s = service();
    const server::FramingLimits limits;
    server::RequestFramer framer(limits, [&s](const server::Request& head) { return s.bodyLimit(head); });
    std::string pending;
    std::size_t offset = 0;
    std::size_t piece = 1;
    for (int requests = 0; requests < 16;) {
        if (offset < input.size()) {
            std::size_t n = std::min(piece, input.size() - offset);
            pending.append(input.substr(offset, n));
            offset += n;
            piece = piece * 3 + 1;
        } else {
            framer.putEndOfStream();
        }
        // The front's buffer bound.
        if (pending.size() > limits.maxHeadBytes + 8 * 1024) return;
        for (std::size_t used = 1; used > 0 && !pending.empty() &&
                                   framer.state() == server::RequestFramer::State::NEED_MORE;) {
            used = framer.put(pending);
            pending.erase(0, used);
        }
        switch (framer.state()) {
            case server::RequestFramer::State::NEED_MORE:
                if (offset >= input.size()) return;
                continue;
            case server::RequestFramer::State::REFUSED:
                if (framer.refusalStatus() < 400 || framer.refusalStatus() > 499) std::abort();
                return;
            case server::RequestFramer::State::DONE:
                if (framer.request().body.size() > s.bodyLimit(framer.request())) std::abort();
                checkReply(s.handle(framer.request()));
                framer.reset();
                ++requests;
                break;
        }
    }
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    if (isRawHttp(rest)) {
        frameAndHandle(rest);
        return 0;
    }
    const std::string_view requestLine = nextLine(rest);
    const std::size_t space = requestLine.find(' ');
    const std::string method(requestLine.substr(0, space));
    const std::string target(space == std::string_view::npos ? "/" : requestLine.substr(space + 1));

    server::StringMap headers;
    while (!rest.empty()) {
        const std::string_view line = nextLine(rest);
        if (line.empty()) break;
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        std::string_view value = line.substr(colon + 1);
        while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
        headers.emplace(std::string(line.substr(0, colon)), std::string(value));
    }

    server::Service& s = service();
    const server::Request request = server::Request::make(method, target, headers, std::string(rest));
    // The front refuses oversized bodies by this limit before reading them.
    if (request.body.size() > s.bodyLimit(request)) return 0;
    checkReply(s.handle(request));
    return 0;
}
