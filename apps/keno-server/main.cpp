/*
 * Runs the Keno game server from its command line to its shutdown. Options, or the environment
 * variables named beside them, are parsed and checked first. From them come the storage, the
 * service built on it, the badge routes added to that service's router, and the HTTP server in
 * front. The main thread then sleeps until SIGINT or SIGTERM and drains requests against a
 * deadline. The exit status is 2 for bad usage, 1 for a failed start or an abandoned drain, and 0
 * for help or a finished stop.
 */
#include "server/HttpServer.h"
#include "server/Log.h"
#include "server/RateLimiter.h"
#include "server/ServerConfig.h"
#include "server/Service.h"
#include "server/admin/AdminRoutes.h"
#include "server/content/BadgeRoutes.h"
#include "server/content/BadgeStore.h"
#include "server/storage/Storage.h"

#include <CLI/CLI.hpp>

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <thread>
#include <vector>

namespace {

// Returns the exit status as well as printing, so main can write `return usageError(...)`. Status
// 2 keeps a mistyped option apart from the 1 used when the server cannot start.
int usageError(const CLI::App& app, const std::string& message) {
    std::fprintf(stderr, "keno-server: %s\n\n%s", message.c_str(), app.help().c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Velmora Keno game server"};
    app.name("keno-server");
    std::string listen = "127.0.0.1:8787";
    std::string db;
    std::string adminTokenFile;
    int threads = 2;
    int workers = 4;
    std::string rateDevice = "20:40";
    std::string rateIp = "100:200";
    std::string logLevel = "info";
    std::string badgeDir;
    std::size_t maxConnections = 10'000;
    std::size_t maxConnectionsPerIp = 0;
    std::vector<std::string> trustedProxies;
    app.add_option("--listen", listen, "HOST:PORT to listen on; port 0 picks a free one")
        ->envname("KENO_LISTEN")
        ->capture_default_str();
    // An empty string stands for "not given" and is replaced after parsing. The default is
    // therefore spelled out in the help text, as there is no value to capture here.
    app.add_option("--db", db, "sqlite:PATH or postgresql://... (default: the data directory's server.db)")
        ->envname("KENO_DB");
    app.add_option("--admin-token-file", adminTokenFile,
                   "file holding the admin API token (KENO_ADMIN_TOKEN may hold the token itself); "
                   "without one the admin API is off")
        ->envname("KENO_ADMIN_TOKEN_FILE");
    app.add_option("--threads", threads, "socket threads")
        ->envname("KENO_THREADS")
        ->check(CLI::Range(1, 256))
        ->capture_default_str();
    app.add_option("--workers", workers, "threads that run storage calls")
        ->envname("KENO_WORKERS")
        ->check(CLI::Range(1, 256))
        ->capture_default_str();
    int readers = 0;
    app.add_option("--readers", readers,
                   "threads that run reads (GET and HEAD), apart from the writers; 0: one for SQLite, whose reads "
                   "are quick and contend with one another, as many as --workers for PostgreSQL")
        ->envname("KENO_READERS")
        ->check(CLI::Range(0, 256))
        ->capture_default_str();
    app.add_option("--rate-device", rateDevice, "requests per second per device, PER_SEC[:BURST]")
        ->envname("KENO_RATE_DEVICE")
        ->capture_default_str();
    app.add_option("--rate-ip", rateIp, "requests per second per client address, PER_SEC[:BURST]")
        ->envname("KENO_RATE_IP")
        ->capture_default_str();
    int pushTtlDays = 28;
    app.add_option("--push-ttl-days", pushTtlDays, "days a push message waits for its device before it is dropped")
        ->envname("KENO_PUSH_TTL_DAYS")
        ->check(CLI::Range(1, 365))
        ->capture_default_str();
    app.add_option("--max-connections", maxConnections,
                   "open connections in all (lowered to what the open-file limit allows)")
        ->envname("KENO_MAX_CONNECTIONS")
        ->check(CLI::Range(std::size_t{1}, std::size_t{1'000'000}))
        ->capture_default_str();
    app.add_option("--max-connections-per-ip", maxConnectionsPerIp,
                   "open connections per client address; 0: an eighth of --max-connections, at least 64")
        ->envname("KENO_MAX_CONNECTIONS_PER_IP")
        ->capture_default_str();
    // The delimiter lets one value carry several ranges, which is how the environment variable can
    // name more than one proxy. Parsing here just splits the text; the ranges themselves are
    // checked further down.
    app.add_option("--trusted-proxy", trustedProxies,
                   "CIDR of a proxy whose X-Forwarded-For names the client (repeatable)")
        ->envname("KENO_TRUSTED_PROXY")
        ->delimiter(',');
    app.add_option("--log-level", logLevel, "debug, info, warn or error")
        ->envname("KENO_LOG_LEVEL")
        ->check(CLI::IsMember({"debug", "info", "warn", "error"}))
        ->capture_default_str();

    app.add_option("--badge-dir", badgeDir,
                   "folder of the badge pictures served under /content/Badges/ (default: the data directory's Badges)")
        ->envname("KENO_BADGE_DIR");

    try {
        // An option on the command line wins over its environment variable. The Range and IsMember
        // checks run inside this call, so a value outside them ends up as a ParseError.
        // CallForHelp derives from ParseError and has to be caught first, or --help would be
        // reported as a usage error.
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::fputs(app.help().c_str(), stdout);
        return 0;
    } catch (const CLI::ParseError& e) {
        return usageError(app, e.what());
    }

    server::ServerConfig config;
    config.service.pushTtlDays = pushTtlDays;
    // Shared by the startup steps below: each one that fails leaves its reason here, and main logs
    // it before returning 1.
    std::string problem;
    if (!server::parseListenAddress(listen, config.host, config.port)) {
        return usageError(app, "--listen wants HOST:PORT, got \"" + listen + "\"");
    }
    if (!server::RateLimit::parse(rateDevice, config.service.deviceRate)) {
        return usageError(app, "--rate-device wants PER_SEC[:BURST], got \"" + rateDevice + "\"");
    }
    if (!server::RateLimit::parse(rateIp, config.service.addressRate)) {
        return usageError(app, "--rate-ip wants PER_SEC[:BURST], got \"" + rateIp + "\"");
    }
    std::vector<server::AddressRange> proxies;
    // One unreadable entry stops the start instead of being skipped, so the server does not run
    // with a shorter proxy list than was asked for.
    for (const std::string& text : trustedProxies) {
        auto range = server::AddressRange::parse(text);
        if (!range) return usageError(app, "--trusted-proxy wants an address or CIDR, got \"" + text + "\"");
        proxies.push_back(*range);
    }
    // Set before the first log call below, so the chosen level applies to the startup messages
    // too. IsMember has limited the text to four values, so the last branch can only mean "info".
    server::Log::setMinimumLevel(logLevel == "debug"   ? server::LogLevel::DEBUG
                                 : logLevel == "warn"  ? server::LogLevel::WARN
                                 : logLevel == "error" ? server::LogLevel::ERROR
                                                       : server::LogLevel::INFO);

    if (db.empty()) {
        db = server::defaultDatabaseUrl(problem);
        if (db.empty()) {
            server::Log::error("{}", problem);
            return 1;
        }
    }
    // getenv returns null for an unset variable, and a std::string must not be built from null,
    // hence the "" in its place.
    const char* tokenFromEnvironment = std::getenv("KENO_ADMIN_TOKEN");
    if (!server::loadAdminToken(adminTokenFile, tokenFromEnvironment ? tokenFromEnvironment : "",
                                config.service.adminToken, problem)) {
        server::Log::error("{}", problem);
        return 1;
    }
    // A missing token is a valid setup and the start goes on. A short one, from 1 to 15
    // characters, is also accepted and just draws a warning.
    if (config.service.adminToken.empty()) {
        server::Log::info("no admin token: the admin API is off");
    } else if (config.service.adminToken.size() < 16) {
        server::Log::warn("the admin token is shorter than 16 characters; a longer random one is safer");
    }

    // Blocked before any thread starts, so every thread inherits the mask and only sigwait sees them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // With SIGPIPE ignored, writing to a socket whose client has gone fails with EPIPE. The
    // default action would end the whole process.
    std::signal(SIGPIPE, SIG_IGN);

    // One connection per worker: every storage call runs on a worker.
    // Readers and writers have a pool each, so as many connections as both.
    auto storage = server::openStorage(db, problem, server::StorageOptions{workers * 2});
    if (!storage) {
        server::Log::error("cannot open the database: {}", problem);
        return 1;
    }
    // These locals are destroyed in reverse order on return: the HTTP server first, then the
    // badges, the service and the storage. Keep them declared in this order, since the later ones
    // are built on the earlier.
    server::Service service(*storage, config.service);
    if (badgeDir.empty()) {
        badgeDir = server::defaultDataDirectory(problem);
        if (badgeDir.empty()) {
            server::Log::error("{}", problem);
            return 1;
        }
        badgeDir += "/Badges";
    }
    server::BadgeStore badges(badgeDir);
    if (!badges.usable(&problem)) {
        server::Log::error("{}", problem);
        return 1;
    }
    server::addBadgeRoutes(service.router(), badges);
    // The lambda holds `badges` by reference, so the store has to outlive the lookups made through
    // it. It lives in main's frame, which lasts until the process is about to end.
    server::setChallengeBadgeLookup([&badges](const std::string& name) { return badges.exists(name); });
    server::HttpServerOptions options;
    options.host = config.host;
    options.port = config.port;
    options.threads = threads;
    options.workerThreads = workers;
    // An explicit --readers wins. Otherwise a database shared by processes gets as many readers as
    // workers, and any other gets one: with --workers 4 and --readers 0 that is 4 or 1, while
    // --readers 3 gives 3 for both.
    options.readerThreads = readers > 0 ? readers : storage->sharedByProcesses() ? workers : 1;
    options.maxConnections = maxConnections;
    options.maxConnectionsPerAddress = maxConnectionsPerIp;
    options.trustedProxies = proxies;
    server::HttpServer http(service, options);
    try {
        http.start();
    } catch (const std::exception& e) {
        server::Log::error("{}", e.what());
        return 1;
    }
    // The address is asked of the running server, not taken from the options: with port 0 the real
    // port is known only after start().
    std::printf("listening on %s\n", server::formatHostPort(http.host(), http.port()).c_str());
    // Stdout is fully buffered when it goes to a pipe, so without the flush a parent process
    // waiting for this line might not see it.
    std::fflush(stdout);
    server::Log::info("keno-server listening on {}", server::formatHostPort(http.host(), http.port()));

    int received = 0;
    // Takes the signal off the pending set, so a later one can be told apart from it during the
    // drain.
    sigwait(&stopSignals, &received);
    server::Log::info("signal {}: draining requests in flight", received);
    std::atomic<bool> drained{false};
    // stop() runs on a thread of its own so that main stays free to watch the deadline and further
    // signals. `drained` must be set before the kill: in the other order main could wake, find it
    // still false and treat its own wake-up as a second signal.
    std::thread stopper([&] {
        http.stop();
        drained = true;
        // Wakes the wait below.
        ::kill(::getpid(), SIGTERM);
    });
    // A drain that outlasts its time (a worker stuck in storage) or a second signal ends the process
    // at once; everything acknowledged is already committed.
    auto giveUpAt = std::chrono::steady_clock::now() + options.drainTimeout + std::chrono::milliseconds(800);
    for (;;) {
        auto left = giveUpAt - std::chrono::steady_clock::now();
        // Tested ahead of the deadline, so a drain that finishes just as time runs out still
        // counts as finished.
        if (drained) break;
        if (left <= std::chrono::nanoseconds(0)) {
            server::Log::warn("requests still running after the drain time; exiting without them");
            // _Exit skips destructors. A plain return would destroy `stopper` while it is still
            // joinable, which calls std::terminate, and would tear down the server under a stop()
            // still at work.
            std::_Exit(1);
        }
        // timespec wants whole seconds and a remainder below one billion nanoseconds: 2.3 s left
        // becomes 2 and 300,000,000. The check above has ruled out a negative time.
        auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
        timespec wait{static_cast<time_t>(seconds.count()),
                      static_cast<long>(std::chrono::duration_cast<std::chrono::nanoseconds>(left - seconds).count())};
        // Gives the signal number, or -1 on a timeout or an interruption. After -1 the loop goes
        // round and works out the time left afresh.
        int again = sigtimedwait(&stopSignals, nullptr, &wait);
        if (again > 0 && !drained) {
            server::Log::warn("signal {} again: exiting at once", again);
            std::_Exit(1);
        }
    }
    // Main may see `drained` before the kill has been sent. The join waits for that, and the late
    // SIGTERM does no harm because it stays blocked in every thread.
    stopper.join();
    server::Log::info("stopped");
    return 0;
}
