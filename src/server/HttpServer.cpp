#include "server/HttpServer.h"

#include "server/Log.h"
#include "server/ReplyHead.h"
#include "server/RequestFramer.h"
#include "server/Router.h"
#include "server/Service.h"

#include <boost/asio/any_completion_handler.hpp>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/string.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/serializer.hpp>
#include <boost/beast/http/write.hpp>

#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <limits>
#include <map>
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
// After a refusal the unread rest of the request is drained for a moment before closing, so the client
// gets to read the refusal instead of a connection reset.
constexpr std::size_t LINGER_BYTES = 16 * 1024 * 1024;
constexpr std::chrono::milliseconds LINGER_TIME{2000};
// Room in the read buffer past the head limit: the reads that complete a head, or the chunk line that
// follows a body part.
constexpr std::size_t BUFFER_SLACK = 8 * 1024;
// Descriptors kept back from the connection ceiling: the listener, database files and connections,
// logs.
constexpr std::size_t DESCRIPTOR_RESERVE = 64;
// Clients accepted in one go once the listener reports one ready.
constexpr std::size_t ACCEPT_BURST = 256;

class ReplySlot;

struct Connection {
    Connection(tcp::socket socket, std::string peerAddress) : stream(std::move(socket)), peer(std::move(peerAddress)) {}

    beast::tcp_stream stream;
    std::string peer;
    // Let in past a limit: operator probes only.
    bool reserved = false;
    // Counted against its address's share.
    bool counted = false;
    // Only touched on the connection's thread: between a complete request head and the reply being
    // written. stop() leaves such a connection alone until the reply is out.
    bool busy = false;
    // The reply storage still owes this connection, if any; set and cleared on its thread. stop() looks
    // at it only once every socket thread has ended.
    std::shared_ptr<ReplySlot> waiting;
};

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

bool isOperatorProbe(const Request& request) {
    std::size_t size = request.path.size();
    if (size > 1 && request.path.back().empty()) --size;
    return size == 1 && (request.path[0] == "healthz" || request.path[0] == "metrics");
}

// Raises the soft descriptor limit to the hard one; returns what connections may use.
std::size_t descriptorBudget() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return std::numeric_limits<std::size_t>::max();
    if (limit.rlim_cur < limit.rlim_max) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
    }
    if (limit.rlim_cur == RLIM_INFINITY) return std::numeric_limits<std::size_t>::max();
    auto usable = static_cast<std::size_t>(limit.rlim_cur);
    return usable > DESCRIPTOR_RESERVE ? usable - DESCRIPTOR_RESERVE : 1;
}

// A reply that comes later, from any thread, handed to the coroutine waiting for it on its connection's
// thread. It may come before the wait has begun.
class ReplySlot {
public:
    void deliver(Response response) {
        std::unique_lock lock(_mutex);
        if (_abandoned) return;
        if (!_handler) {
            _response = std::move(response);
            return;
        }
        Handler handler = std::move(*_handler);
        _handler.reset();
        lock.unlock();
        resume(std::move(handler), std::move(response));
    }

    template <class CompletionHandler>
    void await(CompletionHandler&& completion) {
        Handler handler(std::forward<CompletionHandler>(completion));
        std::unique_lock lock(_mutex);
        if (_abandoned) return;
        if (!_response) {
            _handler.emplace(std::move(handler));
            return;
        }
        Response response = std::move(*_response);
        _response.reset();
        lock.unlock();
        resume(std::move(handler), std::move(response));
    }

    // The server is stopping with this reply still out: the waiting coroutine goes now, while the
    // socket threads' io_context is still there, and a reply coming later is dropped.
    void abandon() {
        std::optional<Handler> handler;
        {
            std::lock_guard lock(_mutex);
            _abandoned = true;
            if (_handler) handler.emplace(std::move(*_handler));
            _handler.reset();
        }
    }

private:
    // Keeps the socket threads running until the waiting coroutine has its reply.
    struct Handler {
        template <class CompletionHandler>
        explicit Handler(CompletionHandler&& completion)
            : work(asio::get_associated_executor(completion)),
              completion(std::forward<CompletionHandler>(completion)) {}
        asio::executor_work_guard<asio::any_io_executor> work;
        asio::any_completion_handler<void(Response)> completion;
    };

    static void resume(Handler handler, Response response) {
        auto executor = handler.work.get_executor();
        asio::post(executor, [handler = std::move(handler), response = std::move(response)]() mutable {
            std::move(handler.completion)(std::move(response));
        });
    }

    std::mutex _mutex;
    std::optional<Handler> _handler;
    std::optional<Response> _response;
    bool _abandoned = false;
};

}  // namespace

struct HttpServer::Impl {
    Impl(Service& s, HttpServerOptions o)
        : service(s),
          options(std::move(o)),
          workers(static_cast<std::size_t>(std::max(1, options.workerThreads))),
          readers(static_cast<std::size_t>(
              std::max(1, options.readerThreads > 0 ? options.readerThreads : options.workerThreads))),
          contexts(makeContexts(std::max(1, options.threads))) {}

    static std::vector<std::unique_ptr<asio::io_context>> makeContexts(int count) {
        std::vector<std::unique_ptr<asio::io_context>> made;
        for (int i = 0; i < count; ++i) made.push_back(std::make_unique<asio::io_context>(1));
        return made;
    }

    asio::awaitable<void> acceptLoop();
    // Tracks an accepted client and starts its session on the loop its socket belongs to.
    void admitSocket(tcp::socket socket);
    asio::awaitable<void> session(std::shared_ptr<Connection> connection);
    asio::awaitable<void> refuse(beast::tcp_stream& stream, int status, std::string_view message,
                                 unsigned version);
    asio::awaitable<void> lingerClose(beast::tcp_stream& stream);
    // A deferred reply (a long-poll) waits here on the connection's thread, not on a worker.
    asio::awaitable<Response> settle(beast::tcp_stream& stream, Response response);
    bool track(const std::shared_ptr<Connection>& connection);
    void untrack(const std::shared_ptr<Connection>& connection);
    void closeConnections(bool evenBusy);
    void applyDescriptorLimit();

    Service& service;
    HttpServerOptions options;
    // Storage work of a request: reads and writes have pools of their own.
    Service::Runner runner = [this](bool reads, std::function<void()> work) {
        asio::post(reads ? readers : workers, std::move(work));
    };
    // Declared before the io_context: destroyed after it, once every socket task is gone.
    asio::thread_pool workers;
    asio::thread_pool readers;

    std::mutex mutex;
    std::condition_variable connectionsChanged;
    std::set<std::shared_ptr<Connection>> connections;
    std::map<std::string, std::size_t, std::less<>> perAddress;
    std::size_t reservedInUse = 0;
    // Written under `mutex`; read on every request without it.
    std::atomic<bool> stopping{false};
    // One warning per episode of a full server, not one per refused client.
    bool warnedFull = false;
    bool warnedAddressFull = false;
    bool warnedAccept = false;

    // One event loop per socket thread, each with the connections it was handed, as nginx's workers
    // have: no loop's queue or epoll set is shared, so a reply never waits for another thread's lock
    // and a busy thread never wakes an idle one. The acceptor lives on the first and is only touched
    // from its thread.
    std::vector<std::unique_ptr<asio::io_context>> contexts;
    std::size_t nextContext = 0;
    std::vector<asio::executor_work_guard<asio::io_context::executor_type>> idleGuards;
    std::optional<tcp::acceptor> acceptor;
    tcp::endpoint bound;
    std::vector<std::thread> threads;

    std::mutex lifecycle;
    bool started = false;
    bool stopped = false;
};

void HttpServer::Impl::applyDescriptorLimit() {
    std::size_t budget = descriptorBudget();
    std::size_t wanted = options.maxConnections + options.reservedConnections;
    if (wanted > budget) {
        std::size_t allowed = budget > options.reservedConnections ? budget - options.reservedConnections : 1;
        Log::warn("the open-file limit allows {} connections, not {}; raise it (ulimit -n) to serve more",
                  allowed, options.maxConnections);
        options.maxConnections = allowed;
    }
    if (options.maxConnectionsPerAddress == 0) {
        options.maxConnectionsPerAddress = std::max<std::size_t>(64, options.maxConnections / 8);
    }
}

bool HttpServer::Impl::track(const std::shared_ptr<Connection>& connection) {
    std::lock_guard lock(mutex);
    if (stopping) return false;
    bool proxy = AddressRange::anyContains(options.trustedProxies, connection->peer);
    std::size_t& fromAddress = perAddress[connection->peer];
    std::size_t regular = connections.size() - reservedInUse;
    bool full = regular >= options.maxConnections;
    bool addressFull = !proxy && fromAddress >= options.maxConnectionsPerAddress;
    if (full && !warnedFull) {
        warnedFull = true;
        Log::warn("{} connections open, the most allowed (--max-connections); new clients get the reserve "
                  "for /healthz and /metrics only",
                  options.maxConnections);
    }
    if (addressFull && !warnedAddressFull) {
        warnedAddressFull = true;
        Log::warn("client address {} holds {} connections, its share (--max-connections-per-ip)",
                  connection->peer, fromAddress);
    }
    if (full || addressFull) {
        if (reservedInUse >= options.reservedConnections) {
            if (fromAddress == 0) perAddress.erase(connection->peer);
            return false;
        }
        connection->reserved = true;
        ++reservedInUse;
    } else {
        connection->counted = true;
        ++fromAddress;
    }
    connections.insert(connection);
    service.metrics().setOpenConnections(static_cast<std::int64_t>(connections.size()));
    return true;
}

void HttpServer::Impl::untrack(const std::shared_ptr<Connection>& connection) {
    std::lock_guard lock(mutex);
    if (connections.erase(connection) == 0) return;
    if (connection->reserved) --reservedInUse;
    if (connection->counted) {
        auto it = perAddress.find(connection->peer);
        if (it != perAddress.end() && --it->second == 0) perAddress.erase(it);
    }
    std::size_t regular = connections.size() - reservedInUse;
    // Warn again only after the load has clearly eased.
    if (regular < options.maxConnections * 9 / 10) warnedFull = false;
    if (perAddress.empty()) warnedAddressFull = false;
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

void HttpServer::Impl::admitSocket(tcp::socket socket) {
    beast::error_code ignored;
    socket.set_option(tcp::no_delay(true), ignored);
    beast::error_code peerError;
    std::string peer = socket.remote_endpoint(peerError).address().to_string();
    if (peerError) {
        socket.close(ignored);
        return;
    }
    auto connection = std::make_shared<Connection>(std::move(socket), std::move(peer));
    if (!track(connection)) {
        connection->stream.socket().close(ignored);
        return;
    }
    asio::co_spawn(connection->stream.get_executor(), session(connection), logSpawnFailure);
}

asio::awaitable<void> HttpServer::Impl::acceptLoop() {
    for (;;) {
        auto [ec, socket] = co_await acceptor->async_accept(*contexts[nextContext], use_tuple);
        nextContext = (nextContext + 1) % contexts.size();
        if (ec) {
            if (stopping) co_return;
            if (ec == asio::error::operation_aborted) co_return;
            // Out of descriptors and the like: back off instead of spinning on the error, and say so once.
            {
                std::lock_guard lock(mutex);
                if (!warnedAccept) Log::warn("accept failed: {} (further failures are not logged)", ec.message());
                warnedAccept = true;
            }
            asio::steady_timer pause(*contexts.front(), std::chrono::milliseconds(100));
            co_await pause.async_wait(use_tuple);
            continue;
        }
        admitSocket(std::move(socket));
        // Clients that connected meanwhile are taken now, not one per turn of a loop full of requests:
        // when a thousand connect at once, the last would otherwise wait behind every other request
        // before its first one is read.
        for (std::size_t taken = 1; taken < ACCEPT_BURST && !stopping; ++taken) {
            tcp::socket next(*contexts[nextContext]);
            beast::error_code again;
            acceptor->accept(next, again);
            if (again) break;
            nextContext = (nextContext + 1) % contexts.size();
            admitSocket(std::move(next));
        }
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

asio::awaitable<Response> HttpServer::Impl::settle(beast::tcp_stream& stream, Response response) {
    while (response.deferred) {
        std::shared_ptr<DeferredResponse> deferred = std::move(response.deferred);
        auto timer = std::make_shared<asio::steady_timer>(stream.get_executor());
        auto woken = std::make_shared<std::atomic<bool>>(false);
        auto executor = stream.get_executor();
        // The wake may come from any thread; the timer is only touched on the connection's thread.
        auto unsubscribe = deferred->subscribe([timer, woken, executor] {
            woken->store(true);
            asio::post(executor, [timer] { timer->cancel(); });
        });
        try {
            for (;;) {
                auto now = std::chrono::steady_clock::now();
                bool final = now >= deferred->deadline;
                if (!final && !woken->exchange(false)) {
                    auto until = deferred->deadline;
                    if (deferred->recheckSeconds > 0) {
                        until = std::min(until, now + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                          std::chrono::duration<double>(deferred->recheckSeconds)));
                    }
                    timer->expires_at(until);
                    co_await timer->async_wait(use_tuple);
                    woken->store(false);
                    final = std::chrono::steady_clock::now() >= deferred->deadline;
                }
                if (stopping) final = true;
                std::optional<Response> ready = co_await asio::co_spawn(
                    workers, [&deferred, final]() -> asio::awaitable<std::optional<Response>> { co_return deferred->poll(final); },
                    asio::use_awaitable);
                if (ready) {
                    response = std::move(*ready);
                    break;
                }
            }
        } catch (const std::exception& e) {
            Log::error("deferred reply failed: {}", e.what());
            response = Response::error(500, "internal error");
        }
        unsubscribe();
    }
    co_return response;
}

asio::awaitable<void> HttpServer::Impl::session(std::shared_ptr<Connection> connection) {
    struct Untrack {
        Impl& impl;
        std::shared_ptr<Connection> connection;
        ~Untrack() { impl.untrack(connection); }
    } untrack{*this, connection};

    beast::tcp_stream& stream = connection->stream;
    // Bounded: a head, a chunk line or a trailer that does not fit is refused, never buffered on.
    beast::flat_buffer buffer(options.maxHeadBytes + BUFFER_SLACK);
    RequestFramer framer(FramingLimits{options.maxHeadBytes, options.maxHeaderFields},
                         [this](Request& head) { return service.routeHead(head); });
    // Reused by every reply on the connection.
    std::string head;

    for (;;) {
        framer.reset();
        std::optional<std::chrono::steady_clock::time_point> deadline;
        bool continued = false;
        bool closed = false;
        while (framer.state() == RequestFramer::State::NEED_MORE) {
            if (buffer.size() > 0) {
                // One deadline per request, from its first byte; a trickle of bytes does not extend it.
                if (!deadline) deadline = std::chrono::steady_clock::now() + options.ioTimeout;
                // The head, then what of the body is already here.
                for (std::size_t used = 1; used > 0 && buffer.size() > 0 &&
                                           framer.state() == RequestFramer::State::NEED_MORE;) {
                    std::string_view pending(static_cast<const char*>(buffer.data().data()), buffer.size());
                    used = framer.put(pending);
                    buffer.consume(used);
                }
                if (framer.state() != RequestFramer::State::NEED_MORE) break;
                if (framer.wantsContinue() && !continued && buffer.size() == 0) {
                    continued = true;
                    http::response<http::empty_body> proceed{http::status::continue_, framer.version()};
                    stream.expires_at(*deadline);
                    auto [continueError, continueBytes] = co_await http::async_write(stream, proceed, use_tuple);
                    if (continueError) {
                        closed = true;
                        break;
                    }
                }
            }
            std::size_t room = buffer.max_size() - buffer.size();
            if (room == 0) {
                co_await refuse(stream, 413, "head too large", framer.version());
                co_return;
            }
            if (deadline)
                stream.expires_at(*deadline);
            else
                stream.expires_after(options.idleTimeout);
            auto [ec, n] = co_await stream.async_read_some(buffer.prepare(std::min<std::size_t>(room, 16 * 1024)),
                                                           use_tuple);
            if (ec) {
                if (ec == asio::error::eof && framer.started()) {
                    framer.putEndOfStream();
                    break;
                }
                closed = true;
                break;
            }
            buffer.commit(n);
        }
        if (closed) break;
        if (framer.state() == RequestFramer::State::REFUSED) {
            co_await refuse(stream, framer.refusalStatus(), framer.refusalMessage(), framer.version());
            co_return;
        }
        connection->busy = true;

        Request& request = framer.request();
        request.clientAddress =
            clientAddressBehindProxies(connection->peer, request.header("x-forwarded-for"), options.trustedProxies);
        unsigned version = framer.version();
        bool isHead = framer.isHead();
        bool clientKeepsAlive = framer.keepAlive();

        Response response;
        auto slot = std::make_shared<ReplySlot>();
        if (connection->reserved && !isOperatorProbe(request)) {
            response = Response::error(503, "server busy");
            response.headers.emplace("Retry-After", "1");
        } else {
            try {
                // What needs no storage is answered here; storage work goes to the worker pools, and a
                // profile save waits for its commit holding no thread at all.
                // Work still under way when the server stops may outlive this coroutine.
                auto shared = std::make_shared<const Request>(std::move(request));
                std::optional<Response> ready =
                    service.handleAsync(shared, runner, [slot](Response later) { slot->deliver(std::move(later)); });
                if (ready) {
                    response = std::move(*ready);
                } else {
                    // Only a plain pointer in the awaited expression: GCC 12 may destroy that expression's
                    // temporaries twice.
                    ReplySlot* waiting = slot.get();
                    connection->waiting = slot;
                    response = co_await asio::async_initiate<decltype(asio::use_awaitable), void(Response)>(
                        [waiting](auto handler) { waiting->await(std::move(handler)); }, asio::use_awaitable);
                    connection->waiting.reset();
                }
            } catch (const std::exception& e) {
                Log::error("request handling failed: {}", e.what());
                response = Response::error(500, "internal error");
            }
        }
        if (response.deferred) response = co_await settle(stream, std::move(response));

        bool keepAlive = clientKeepsAlive && !connection->reserved && !stopping;
        std::string body = response.text ? std::move(*response.text) : response.serializedBody();
        head.clear();
        writeReplyHead(head, response.status, version, response.contentType, response.headers, keepAlive,
                       body.size());
        stream.expires_after(options.ioTimeout);
        beast::error_code writeError;
        {
            // A HEAD reply carries the length a GET would get, and no body.
            if (isHead) {
                auto [error, written] = co_await asio::async_write(stream, asio::buffer(head), use_tuple);
                writeError = error;
            } else {
                std::array<asio::const_buffer, 2> parts{asio::buffer(head), asio::buffer(body)};
                auto [error, written] = co_await asio::async_write(stream, parts, use_tuple);
                writeError = error;
            }
        }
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
    impl.applyDescriptorLimit();

    std::string host = impl.options.host == "localhost" ? "127.0.0.1" : impl.options.host;
    beast::error_code ec;
    auto address = asio::ip::make_address(host, ec);
    if (ec) throw std::runtime_error("not a numeric address: " + impl.options.host);
    tcp::endpoint endpoint(address, impl.options.port);
    try {
        impl.acceptor.emplace(*impl.contexts.front());
        impl.acceptor->open(endpoint.protocol());
        impl.acceptor->set_option(asio::socket_base::reuse_address(true));
        impl.acceptor->bind(endpoint);
        impl.acceptor->listen(asio::socket_base::max_listen_connections);
        impl.bound = impl.acceptor->local_endpoint();
        // The accept loop takes whoever else is waiting without blocking.
        impl.acceptor->non_blocking(true);
    } catch (const boost::system::system_error& e) {
        impl.acceptor.reset();
        throw std::runtime_error("cannot listen on " + impl.options.host + ":" +
                                 std::to_string(impl.options.port) + ": " + e.code().message());
    }

    asio::co_spawn(*impl.contexts.front(), impl.acceptLoop(), logSpawnFailure);
    impl.started = true;
    for (auto& context : impl.contexts) {
        // A loop with no connection yet has nothing to wait for; it runs until stop() all the same.
        impl.idleGuards.emplace_back(context->get_executor());
        impl.threads.emplace_back([&impl, &context = *context] {
            for (;;) {
                try {
                    context.run();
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
    asio::post(*impl.contexts.front(), [&impl] {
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
    for (auto& context : impl.contexts) context->stop();
    for (std::thread& thread : impl.threads) thread.join();
    impl.threads.clear();
    // Replies storage still owes are abandoned: their connections' coroutines go while the event loops
    // are still there.
    std::vector<std::shared_ptr<ReplySlot>> waiting;
    {
        std::lock_guard lock(impl.mutex);
        for (const auto& connection : impl.connections)
            if (connection->waiting) waiting.push_back(std::move(connection->waiting));
    }
    for (const auto& slot : waiting) slot->abandon();
    impl.workers.join();
    impl.readers.join();
}

std::string HttpServer::host() const {
    return _impl->bound.address().to_string();
}

std::uint16_t HttpServer::port() const {
    return _impl->bound.port();
}

}  // namespace server
