#pragma once

#include "server/Router.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace server {

struct FramingLimits {
    // Everything before the body: blank lines before the request line, the request line, the header
    // fields; chunk extensions and trailers of a chunked body count against it as well.
    std::size_t maxHeadBytes = 8 * 1024;
    // Header fields, trailers included.
    std::size_t maxFields = 100;
};

// Turns the bytes of one HTTP/1.1 request into a Request, without any socket: the HTTP front feeds it
// what it reads, the fuzzer feeds it whole inputs. Every way a client can make the server hold more
// than the head limit plus the route's body limit, or read one request as two, is refused here.
//
// Use: put() the unread bytes until state() leaves NEED_MORE; the return value is how many of them
// were used (the rest belongs to the next call or the next request). During the head nothing is used
// until the head is complete, so the caller keeps at most maxHeadBytes of it.
class RequestFramer {
public:
    enum class State : int { NEED_MORE = 0, DONE, REFUSED };

    // The body limit of the route a head reaches (only method and path are looked at; the callee may
    // note the route in the request).
    using BodyLimit = std::function<std::size_t(Request&)>;

    RequestFramer(FramingLimits limits, BodyLimit bodyLimit);
    ~RequestFramer();
    RequestFramer(const RequestFramer&) = delete;
    RequestFramer& operator=(const RequestFramer&) = delete;

    std::size_t put(std::string_view data);
    // The peer closed its side: a request cut short is refused (400) rather than dropped.
    void putEndOfStream();

    State state() const { return _state; }
    // At least one byte of this request has arrived; the request's deadline runs from then.
    bool started() const { return _started; }
    bool headDone() const { return _headDone; }
    // The client waits for "100 Continue" before sending its body.
    bool wantsContinue() const;

    // REFUSED: the status and message to answer before closing.
    int refusalStatus() const { return _refusalStatus; }
    const std::string& refusalMessage() const { return _refusalMessage; }

    // DONE (the head fields are there from headDone()): the request, its method already "GET" for HEAD.
    Request& request() { return _request; }
    bool isHead() const { return _isHead; }
    unsigned version() const { return _version; }
    bool keepAlive() const { return _keepAlive; }

    // Ready for the next request on the same connection.
    void reset();

    // Scans a head for the refusals the parser does not make: the byte and field bounds, bare LF line
    // ends, stray CR and NUL. Returns the offset just past the blank line ending the head, 0 while it
    // is incomplete, or -1 with `status`/`message` set.
    static long scanHead(std::string_view data, const FramingLimits& limits, int& status,
                         std::string& message);

private:
    void refuse(int status, std::string message);
    std::size_t putHead(std::string_view data);
    std::size_t putBody(std::string_view data);
    void finish();

    struct Parser;

    FramingLimits _limits;
    BodyLimit _bodyLimit;
    std::unique_ptr<Parser> _parser;
    State _state = State::NEED_MORE;
    bool _started = false;
    bool _headDone = false;
    std::size_t _headBytes = 0;
    std::size_t _extensionBytes = 0;
    int _refusalStatus = 0;
    std::string _refusalMessage;
    Request _request;
    bool _isHead = false;
    unsigned _version = 11;
    bool _keepAlive = true;
};

}  // namespace server
