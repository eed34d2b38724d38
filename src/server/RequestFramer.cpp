/*
 * Cuts one HTTP request out of a byte stream, with its own checks placed around Beast's parser.
 * put() hands bytes to putHead() until the head is complete and accepted, then to putBody();
 * finish() moves the body into the request and sets DONE. Any failure goes through refuse(), which
 * records the answer to send. Once the state has left NEED_MORE, put() uses nothing until reset(),
 * so bytes of a following request stay with the caller.
 */
#include "server/RequestFramer.h"

#include <boost/asio/buffer.hpp>
#include <boost/beast/core/string.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>

#include <algorithm>
#include <limits>
#include <optional>

namespace server {

namespace beast = boost::beast;
namespace http = beast::http;

namespace {

// Strips spaces and tabs, the optional whitespace HTTP allows around a field value. The result is
// a view into the argument.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// Some clients send the game's path with its space unencoded ("GET /games/Velmora Keno/... HTTP/1.1").
// HTTP has no room for that, so the request line is mended before the parser sees it: every space
// between the method and the trailing " HTTP/x.y" becomes "%20".
// Nullopt when there is nothing to mend, which is nearly always: the head is then parsed where it lies.
std::optional<std::string> encodeSpacesInTarget(std::string_view head) {
    std::size_t lineEnd = head.find("\r\n");
    std::string_view line = head.substr(0, lineEnd);
    std::size_t first = line.find(' ');
    // In "GET /games/Velmora Keno/ HTTP/1.1" the first space follows the method and the last
    // precedes the version; whatever lies between is the target, spaces included.
    std::size_t last = line.rfind(' ');
    if (first == std::string_view::npos || first == last || line.substr(last + 1).substr(0, 5) != "HTTP/")
        return std::nullopt;
    std::string_view target = line.substr(first + 1, last - first - 1);
    if (target.find(' ') == std::string_view::npos) return std::nullopt;
    std::string mended;
    mended.reserve(head.size() + 16);
    mended.append(line.substr(0, first + 1));
    for (char c : target) {
        if (c == ' ')
            mended += "%20";
        else
            mended += c;
    }
    // Starts at the last space, so the version and all the header fields follow unchanged.
    mended.append(head.substr(last));
    return mended;
}

}  // namespace

// Defined here so that the header needs no Beast includes. The callback lives beside the parser so
// that both last equally long.
struct RequestFramer::Parser {
    http::request_parser<http::string_body> parser;
    // Beast keeps a reference to it.
    std::function<void(std::uint64_t, beast::string_view, beast::error_code&)> onChunkHeader;
};

RequestFramer::RequestFramer(FramingLimits limits, BodyLimit bodyLimit)
    : _limits(limits), _bodyLimit(std::move(bodyLimit)) {}

// Has to be defined where Parser is complete, since the unique_ptr deletes it.
RequestFramer::~RequestFramer() = default;

// A Beast parser reads a single message, so it is dropped here and putHead() makes a new one. The
// limits and the body limit callback stay.
void RequestFramer::reset() {
    _parser.reset();
    _state = State::NEED_MORE;
    _started = false;
    _headDone = false;
    _headBytes = 0;
    _extensionBytes = 0;
    _refusalStatus = 0;
    _refusalMessage.clear();
    _request = Request();
    _isHead = false;
    _version = 11;
    _keepAlive = true;
}

void RequestFramer::refuse(int status, std::string message) {
    _state = State::REFUSED;
    _refusalStatus = status;
    _refusalMessage = std::move(message);
}

// Remains true until the body is complete or refused, so the caller has to remember that it has
// already sent the interim reply. A head refused for its length gives false, and the client gets
// the refusal instead.
bool RequestFramer::wantsContinue() const {
    return _headDone && _state == State::NEED_MORE &&
           beast::iequals(_parser->parser.get()[http::field::expect], "100-continue");
}

// Keeps nothing between calls: each scan starts again at the first byte of the request, so `data`
// must hold the whole head received so far.
long RequestFramer::scanHead(std::string_view data, const FramingLimits& limits, int& status,
                             std::string& message) {
    auto tooLarge = [&] {
        status = 413;
        message = "head too large";
        return -1L;
    };
    auto bad = [&] {
        status = 400;
        message = "bad request";
        return -1L;
    };
    std::size_t at = 0;
    // Blank lines before a request are allowed, but they are bytes of this request's head.
    while (at < data.size() && (data[at] == '\r' || data[at] == '\n')) {
        if (data[at] == '\n' && (at == 0 || data[at - 1] != '\r')) return bad();
        if (data[at] == '\r' && at + 1 < data.size() && data[at + 1] != '\n') return bad();
        ++at;
    }
    std::size_t lines = 0;
    std::size_t lineStart = at;
    // The blank line must end within maxHeadBytes: with 8192, a head of exactly 8192 bytes passes
    // and one of 8193 is refused as too large.
    std::size_t limit = std::min(data.size(), limits.maxHeadBytes);
    for (std::size_t i = at; i < limit; ++i) {
        char c = data[i];
        if (c == '\0') return bad();
        if (c == '\r') {
            if (i + 1 < data.size() && data[i + 1] != '\n') return bad();
            continue;
        }
        if (c != '\n') continue;
        // i is at least 1 here, because the loop over blank lines has already consumed or refused
        // a line feed at the very start.
        if (data[i - 1] != '\r') return bad();
        if (i - 1 == lineStart) {
            if (lines == 0) return bad();
            return static_cast<long>(i + 1);
        }
        // Lines after the request line are fields.
        if (++lines > limits.maxFields + 1) {
            status = 431;
            message = "too many header fields";
            return -1L;
        }
        lineStart = i + 1;
    }
    // The limit is used up without a blank line, so no further byte could complete an acceptable
    // head.
    if (data.size() >= limits.maxHeadBytes) return tooLarge();
    return 0;
}

std::size_t RequestFramer::put(std::string_view data) {
    if (_state != State::NEED_MORE || data.empty()) return 0;
    _started = true;
    return _headDone ? putBody(data) : putHead(data);
}

std::size_t RequestFramer::putHead(std::string_view data) {
    int status = 0;
    std::string message;
    long end = scanHead(data, _limits, status, message);
    if (end < 0) {
        refuse(status, std::move(message));
        return 0;
    }
    if (end == 0) return 0;
    // Counts the leading blank lines and the unmended bytes, because the caller drops this many
    // from its own buffer.
    _headBytes = static_cast<std::size_t>(end);
    std::string_view raw = data.substr(0, _headBytes);
    while (!raw.empty() && (raw.front() == '\r' || raw.front() == '\n')) raw.remove_prefix(1);
    std::optional<std::string> mended = encodeSpacesInTarget(raw);
    // May point into `mended`, which therefore has to outlive the parser's put() below.
    std::string_view head = mended ? std::string_view(*mended) : raw;

    _parser = std::make_unique<Parser>();
    auto& parser = _parser->parser;
    // Without eager, the parser stops after the head, which leaves room to set the body limit
    // before it goes on.
    parser.eager(false);
    // Mending adds two bytes per space, so a head that passed scanHead() may now be longer than
    // maxHeadBytes; the larger bound keeps the parser from refusing it.
    parser.header_limit(static_cast<std::uint32_t>(std::max(head.size(), _limits.maxHeadBytes)));
    // The route's limit applies once the route is known; Beast's own default would answer a large
    // Content-Length with a parse error instead of 413.
    parser.body_limit(boost::none);
    beast::error_code ec;
    std::size_t used = parser.put(boost::asio::buffer(head.data(), head.size()), ec);
    if (ec || used != head.size() || !parser.is_header_done()) {
        refuse(400, "bad request");
        return 0;
    }
    _headDone = true;

    const auto& fields = parser.get();
    _version = fields.version();
    _isHead = fields.method() == http::verb::head;
    auto transferEncoding = fields.find(http::field::transfer_encoding);
    if (transferEncoding != fields.end()) {
        // Only plain chunked is understood. Anything else ("chunked, gzip", "gzip, chunked") would be
        // read as some other framing than the sender meant, and its body as the next request.
        if (!beast::iequals(trimmed(transferEncoding->value()), "chunked") ||
            fields.count(http::field::transfer_encoding) != 1 ||
            fields.find(http::field::content_length) != fields.end()) {
            refuse(400, "unsupported transfer encoding");
            return 0;
        }
    }

    StringMap headers;
    for (const auto& field : fields)
        headers.emplace(std::string(field.name_string()), std::string(field.value()));
    std::string method = _isHead ? std::string("GET") : std::string(fields.method_string());
    // The route's limit is asked for with this request, so it must be built first, with HEAD
    // already turned into GET.
    _request = Request::make(std::move(method), std::string(fields.target()), std::move(headers));

    std::size_t limit = _bodyLimit ? _bodyLimit(_request) : std::numeric_limits<std::size_t>::max();
    // A declared length is refused before any of the body is read. A chunked body declares none,
    // so it is caught in putBody() through the parser's own limit.
    if (auto length = parser.content_length(); length && *length > limit) {
        refuse(413, "body too large");
        return 0;
    }
    parser.body_limit(limit);
    // With a head of 7192 bytes and a limit of 8192, 1000 bytes are left, enough for 250 chunk
    // lines without extensions; the next one raises the error that putBody() answers with 413.
    _parser->onChunkHeader = [this](std::uint64_t, beast::string_view extensions, beast::error_code& error) {
        // Each chunk line costs a few bytes besides its extensions; both count against the head.
        _extensionBytes += extensions.size() + 4;
        if (_headBytes + _extensionBytes > _limits.maxHeadBytes) error = http::error::header_limit;
    };
    parser.on_chunk_header(_parser->onChunkHeader);
    parser.eager(true);
    // A request without a body is complete already, and no later put() may come to finish it.
    if (parser.is_done()) finish();
    return _headBytes;
}

std::size_t RequestFramer::putBody(std::string_view data) {
    auto& parser = _parser->parser;
    std::size_t used = 0;
    // Stops at the end of the message, so bytes of a following request are not counted as used.
    while (used < data.size() && !parser.is_done()) {
        beast::error_code ec;
        std::size_t n = parser.put(boost::asio::buffer(data.data() + used, data.size() - used), ec);
        used += n;
        // Not a failure: the bytes taken so far count as used, and the caller offers the rest
        // again with more data.
        if (ec == http::error::need_more) break;
        if (ec == http::error::body_limit) {
            refuse(413, "body too large");
            return used;
        }
        if (ec == http::error::header_limit) {
            refuse(413, "head too large");
            return used;
        }
        if (ec) {
            refuse(400, "bad request");
            return used;
        }
        // No progress and no error: leave rather than loop forever on the same bytes.
        if (n == 0) break;
    }
    if (parser.is_done()) finish();
    return used;
}

void RequestFramer::putEndOfStream() {
    // Closing before the first byte of a request is an ordinary end of the connection, and a
    // finished request is not affected.
    if (_state != State::NEED_MORE || !_started) return;
    refuse(400, "incomplete request");
}

void RequestFramer::finish() {
    auto& message = _parser->parser.get();
    // Trailers land among the fields.
    std::size_t count = static_cast<std::size_t>(std::distance(message.begin(), message.end()));
    // scanHead() counted the lines of the head alone; this check takes in the trailers as well.
    // They do not reach _request, whose headers were copied when the head was done.
    if (count > _limits.maxFields) {
        refuse(431, "too many header fields");
        return;
    }
    _keepAlive = message.keep_alive();
    // The body is moved, not copied, so from here on it is found in _request and no longer in the
    // parser.
    _request.body = std::move(message.body());
    _state = State::DONE;
}

}  // namespace server
