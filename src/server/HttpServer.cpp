#include "server/HttpServer.h"

#include "server/Log.h"
#include "server/Router.h"
#include "server/Service.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/string.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace server {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

constexpr auto use_tuple = asio::as_tuple(asio::use_awaitable);
// Bytes of an unread request body drained before closing, so the client gets to read our refusal
// instead of a connection reset.
constexpr std::size_t LINGER_BYTES = 256 * 1024;
constexpr std::chrono::milliseconds LINGER_TIME{1000};

struct Connection {
    explicit Connection(tcp::socket socket) : stream(std::move(socket)) {}

    beast::tcp_stream stream;
    // Only touched on the connection's strand: between a complete request head and the reply being
    // written. stop() leaves such a connection alone until the reply is out.
    bool busy = false;
};

enum class LineResult { READY, CLOSED, TOO_LARGE };

void logSpawnFailure(std::exception_ptr failure) {
    if (!failure) return;
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        Log::error("connection task failed: {}", e.what());
    } catch (...) {
        Log::error("connection task failed");
    }
}

// Some clients send the game's path with its space unencoded ("GET /games/Velmora Keno/... HTTP/1.1").
// HTTP has no room for that, so the request line is mended before the parser sees it: every space
// between the method and the trailing " HTTP/x.y" becomes "%20".
void encodeSpacesInTarget(beast::flat_buffer& buffer, std::size_t lineEnd) {
    std::string_view data(static_cast<const char*>(buffer.data().data()), buffer.size());
    std::string_view line = data.substr(0, lineEnd);
    std::size_t first = line.find(' ');
    std::size_t last = line.rfind(' ');
    if (first == std::string_view::npos || first == last || line.substr(last + 1).substr(0, 5) != "HTTP/")
        return;
    std::string_view target = line.substr(first + 1, last - first - 1);
    if (target.find(' ') == std::string_view::npos) return;

    std::string mended;
    mended.reserve(data.size() + 16);
    mended.append(line.substr(0, first + 1));
    for (char c : target) {
        if (c == ' ')
            mended += "%20";
        else
            mended += c;
    }
    mended.append(data.substr(last));
    buffer.consume(buffer.size());
    auto space = buffer.prepare(mended.size());
    std::memcpy(space.data(), mended.data(), mended.size());
    buffer.commit(mended.size());
}

}  // namespace

struct HttpServer::Impl {
    Impl(Service& s, HttpServerOptions o)
        : service(s),
          options(std::move(o)),
          workers(static_cast<std::size_t>(std::max(1, options.workerThreads))),
          ioc(std::max(1, options.threads)) {}

    asio::awaitable<void> acceptLoop();
    asio::awaitable<void> session(std::shared_ptr<Connection> connection);
    asio::awaitable<LineResult> readRequestLine(beast::tcp_stream& stream, beast::flat_buffer& buffer);
    asio::awaitable<void> refuse(beast::tcp_stream& stream, int status, std::string_view message,
                                 unsigned version);
    asio::awaitable<void> lingerClose(beast::tcp_stream& stream);
    bool track(const std::shared_ptr<Connection>& connection);
    void untrack(const std::shared_ptr<Connection>& connection);
    void closeConnections(bool evenBusy);

    Service& service;
    HttpServerOptions options;
    // Declared before the io_context: destroyed after it, once every socket task is gone.
    asio::thread_pool workers;

    std::mutex mutex;
    std::condition_variable connectionsChanged;
    std::set<std::shared_ptr<Connection>> connections;
    bool stopping = false;

    asio::io_context ioc;
    // The acceptor is not thread-safe: accepting and closing it both run on this strand.
    asio::strand<asio::io_context::executor_type> acceptStrand{ioc.get_executor()};
    std::optional<tcp::acceptor> acceptor;
    tcp::endpoint bound;
    std::vector<std::thread> threads;

    std::mutex lifecycle;
    bool started = false;
    bool stopped = false;
};

bool HttpServer::Impl::track(const std::shared_ptr<Connection>& connection) {
    std::lock_guard lock(mutex);
    if (stopping || connections.size() >= options.maxConnections) return false;
    connections.insert(connection);
    service.metrics().setOpenConnections(static_cast<std::int64_t>(connections.size()));
    return true;
}

void HttpServer::Impl::untrack(const std::shared_ptr<Connection>& connection) {
    std::lock_guard lock(mutex);
    connections.erase(connection);
    service.metrics().setOpenConnections(static_cast<std::int64_t>(connections.size()));
    connectionsChanged.notify_all();
}

void HttpServer::Impl::closeConnections(bool evenBusy) {
    std::lock_guard lock(mutex);
    for (const auto& connection : connections) {
        asio::post(connection->stream.get_executor(), [connection, evenBusy] {
            if (connection->busy && !evenBusy) return;
            beast::error_code ignored;
            connection->stream.socket().close(ignored);
        });
    }
}

asio::awaitable<void> HttpServer::Impl::acceptLoop() {
    for (;;) {
        auto [ec, socket] = co_await acceptor->async_accept(asio::make_strand(ioc), use_tuple);
        if (ec) {
            {
                std::lock_guard lock(mutex);
                if (stopping) co_return;
            }
            if (ec == asio::error::operation_aborted) co_return;
            // Out of descriptors and the like: back off instead of spinning on the error.
            Log::warn("accept failed: {}", ec.message());
            asio::steady_timer pause(ioc, std::chrono::milliseconds(100));
            co_await pause.async_wait(use_tuple);
            continue;
        }
        beast::error_code ignored;
        socket.set_option(tcp::no_delay(true), ignored);
        auto connection = std::make_shared<Connection>(std::move(socket));
        if (!track(connection)) {
            connection->stream.socket().close(ignored);
            continue;
        }
        asio::co_spawn(connection->stream.get_executor(), session(connection), logSpawnFailure);
    }
}

asio::awaitable<LineResult> HttpServer::Impl::readRequestLine(beast::tcp_stream& stream,
                                                              beast::flat_buffer& buffer) {
    for (;;) {
        std::string_view data(static_cast<const char*>(buffer.data().data()), buffer.size());
        // Blank lines before a request are allowed and ignored.
        std::size_t skip = 0;
        while (skip < data.size() && (data[skip] == '\r' || data[skip] == '\n')) ++skip;
        if (skip > 0) {
            buffer.consume(skip);
            continue;
        }
        std::size_t lineEnd = data.find("\r\n");
        if (lineEnd != std::string_view::npos) {
            encodeSpacesInTarget(buffer, lineEnd);
            co_return LineResult::READY;
        }
        if (data.size() >= options.maxHeadBytes) co_return LineResult::TOO_LARGE;
        auto [ec, n] = co_await stream.async_read_some(buffer.prepare(4096), use_tuple);
        if (ec) co_return LineResult::CLOSED;
        buffer.commit(n);
        // The rest of the request has its own, shorter deadline once it has started.
        stream.expires_after(options.ioTimeout);
    }
}

asio::awaitable<void> HttpServer::Impl::lingerClose(beast::tcp_stream& stream) {
    beast::error_code ignored;
    stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
    stream.expires_after(LINGER_TIME);
    std::vector<char> sink(16 * 1024);
    std::size_t drained = 0;
    while (drained < LINGER_BYTES) {
        auto [ec, n] = co_await stream.async_read_some(asio::buffer(sink), use_tuple);
        if (ec) break;
        drained += n;
    }
    stream.socket().close(ignored);
}

asio::awaitable<void> HttpServer::Impl::refuse(beast::tcp_stream& stream, int status,
                                               std::string_view message, unsigned version) {
    Response refusal = Response::error(status, message);
    http::response<http::string_body> reply{static_cast<http::status>(status), version};
    reply.set(http::field::server, "keno-server");
    reply.set(http::field::content_type, refusal.contentType);
    reply.body() = refusal.serializedBody();
    reply.keep_alive(false);
    reply.prepare_payload();
    stream.expires_after(options.ioTimeout);
    co_await http::async_write(stream, reply, use_tuple);
    service.metrics().observe("http", "other", status, 0.0);
    co_await lingerClose(stream);
}

asio::awaitable<void> HttpServer::Impl::session(std::shared_ptr<Connection> connection) {
    struct Untrack {
        Impl& impl;
        std::shared_ptr<Connection> connection;
        ~Untrack() { impl.untrack(connection); }
    } untrack{*this, connection};

    beast::tcp_stream& stream = connection->stream;
    beast::error_code ec;
    std::string clientAddress = stream.socket().remote_endpoint(ec).address().to_string();
    if (ec) co_return;
    beast::flat_buffer buffer;

    for (;;) {
        stream.expires_after(options.idleTimeout);
        LineResult line = co_await readRequestLine(stream, buffer);
        if (line == LineResult::CLOSED) break;
        if (line == LineResult::TOO_LARGE) {
            co_await refuse(stream, 413, "head too large", 11);
            co_return;
        }

        http::request_parser<http::string_body> parser;
        parser.header_limit(static_cast<std::uint32_t>(options.maxHeadBytes));
        stream.expires_after(options.ioTimeout);
        auto [headError, headBytes] = co_await http::async_read_header(stream, buffer, parser, use_tuple);
        if (headError == http::error::header_limit) {
            co_await refuse(stream, 413, "head too large", 11);
            co_return;
        }
        if (headError == http::error::end_of_stream || headError == beast::error::timeout ||
            headError == asio::error::operation_aborted || headError == asio::error::eof ||
            headError == asio::error::connection_reset) {
            break;
        }
        if (headError) {
            co_await refuse(stream, 400, "bad request", 11);
            co_return;
        }
        connection->busy = true;

        const auto& head = parser.get();
        StringMap headers;
        for (const auto& field : head)
            headers.emplace(std::string(field.name_string()), std::string(field.value()));
        Request request = Request::make(std::string(head.method_string()), std::string(head.target()),
                                        std::move(headers), {}, clientAddress);
        unsigned version = head.version();

        std::size_t limit = service.bodyLimit(request);
        if (auto length = parser.content_length(); length && *length > limit) {
            co_await refuse(stream, 413, "body too large", version);
            co_return;
        }
        parser.body_limit(limit);
        if (!parser.is_done()) {
            if (beast::iequals(head[http::field::expect], "100-continue")) {
                http::response<http::empty_body> proceed{http::status::continue_, version};
                auto [continueError, continueBytes] = co_await http::async_write(stream, proceed, use_tuple);
                if (continueError) break;
            }
            auto [bodyError, bodyBytes] = co_await http::async_read(stream, buffer, parser, use_tuple);
            if (bodyError == http::error::body_limit) {
                co_await refuse(stream, 413, "body too large", version);
                co_return;
            }
            if (bodyError == beast::error::timeout || bodyError == http::error::end_of_stream ||
                bodyError == http::error::partial_message || bodyError == asio::error::eof ||
                bodyError == asio::error::connection_reset || bodyError == asio::error::operation_aborted) {
                break;
            }
            if (bodyError) {
                co_await refuse(stream, 400, "bad request", version);
                co_return;
            }
        }
        request.body = std::move(parser.get().body());
        bool clientKeepsAlive = parser.get().keep_alive();

        Response response;
        try {
            // Storage calls block; they run on the worker pool so socket threads keep serving.
            response = co_await asio::co_spawn(
                workers,
                [this, &request]() -> asio::awaitable<Response> { co_return service.handle(request); },
                asio::use_awaitable);
        } catch (const std::exception& e) {
            Log::error("request handling failed: {}", e.what());
            response = Response::error(500, "internal error");
        }

        bool keepAlive = clientKeepsAlive;
        {
            std::lock_guard lock(mutex);
            if (stopping) keepAlive = false;
        }
        http::response<http::string_body> reply{static_cast<http::status>(response.status), version};
        reply.set(http::field::server, "keno-server");
        reply.set(http::field::content_type, response.contentType);
        for (const auto& [name, value] : response.headers) reply.set(name, value);
        reply.body() = response.serializedBody();
        reply.keep_alive(keepAlive);
        reply.prepare_payload();
        // A HEAD reply carries the length a GET would get, and no body.
        if (request.method == "HEAD") {
            reply.content_length(reply.body().size());
            reply.body().clear();
        }
        stream.expires_after(options.ioTimeout);
        auto [writeError, written] = co_await http::async_write(stream, reply, use_tuple);
        connection->busy = false;
        if (writeError) break;
        if (!keepAlive) {
            beast::error_code ignored;
            stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
            break;
        }
    }
    beast::error_code ignored;
    stream.socket().close(ignored);
}

HttpServer::HttpServer(Service& service, HttpServerOptions options)
    : _impl(std::make_unique<Impl>(service, std::move(options))) {}

HttpServer::~HttpServer() {
    stop();
}

void HttpServer::start() {
    Impl& impl = *_impl;
    std::lock_guard lifecycle(impl.lifecycle);
    if (impl.started) throw std::logic_error("HttpServer::start called twice");

    std::string host = impl.options.host == "localhost" ? "127.0.0.1" : impl.options.host;
    beast::error_code ec;
    auto address = asio::ip::make_address(host, ec);
    if (ec) throw std::runtime_error("not a numeric address: " + impl.options.host);
    tcp::endpoint endpoint(address, impl.options.port);
    try {
        impl.acceptor.emplace(impl.acceptStrand);
        impl.acceptor->open(endpoint.protocol());
        impl.acceptor->set_option(asio::socket_base::reuse_address(true));
        impl.acceptor->bind(endpoint);
        impl.acceptor->listen(asio::socket_base::max_listen_connections);
        impl.bound = impl.acceptor->local_endpoint();
    } catch (const boost::system::system_error& e) {
        impl.acceptor.reset();
        throw std::runtime_error("cannot listen on " + impl.options.host + ":" +
                                 std::to_string(impl.options.port) + ": " + e.code().message());
    }

    asio::co_spawn(impl.acceptStrand, impl.acceptLoop(), logSpawnFailure);
    impl.started = true;
    for (int i = 0; i < std::max(1, impl.options.threads); ++i) {
        impl.threads.emplace_back([&impl] {
            for (;;) {
                try {
                    impl.ioc.run();
                    return;
                } catch (const std::exception& e) {
                    Log::error("socket thread: {}", e.what());
                }
            }
        });
    }
}

void HttpServer::stop() {
    Impl& impl = *_impl;
    std::lock_guard lifecycle(impl.lifecycle);
    if (!impl.started || impl.stopped) return;
    impl.stopped = true;

    {
        std::lock_guard lock(impl.mutex);
        impl.stopping = true;
    }
    asio::post(impl.acceptStrand, [&impl] {
        beast::error_code ignored;
        impl.acceptor->close(ignored);
    });
    impl.closeConnections(false);
    {
        std::unique_lock lock(impl.mutex);
        if (!impl.connectionsChanged.wait_for(lock, impl.options.drainTimeout,
                                              [&] { return impl.connections.empty(); })) {
            Log::warn("{} connections still busy after the drain time; closing them",
                      impl.connections.size());
        }
    }
    impl.closeConnections(true);
    {
        // Cut connections unwind in a moment; the io_context is stopped regardless afterwards.
        std::unique_lock lock(impl.mutex);
        impl.connectionsChanged.wait_for(lock, std::chrono::milliseconds(500),
                                         [&] { return impl.connections.empty(); });
    }
    impl.ioc.stop();
    for (std::thread& thread : impl.threads) thread.join();
    impl.threads.clear();
    impl.workers.join();
}

std::string HttpServer::host() const {
    return _impl->bound.address().to_string();
}

std::uint16_t HttpServer::port() const {
    return _impl->bound.port();
}

}  // namespace server
