/*
 * Filters messages by level, redacts and escapes them, then passes them to the installed sink or
 * prints them to stderr. Writing and swapping the sink share one mutex, so lines do not interleave
 * and no sink is replaced mid-call. The minimum level is a separate atomic, so filtered lines skip
 * that lock.
 */
#include "server/Log.h"

#include "server/Redact.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>

namespace server {

namespace {

std::mutex& sinkMutex() {
    static std::mutex m;
    return m;
}

Log::Sink& sinkSlot() {
    static Log::Sink sink;
    return sink;
}

std::atomic<int> g_minimumLevel{static_cast<int>(LogLevel::INFO)};

}  // namespace

const char* toString(LogLevel level) {
    switch (level) {
        case LogLevel::DEBUG: return "debug";
        case LogLevel::INFO: return "info";
        case LogLevel::WARN: return "warn";
        case LogLevel::ERROR: return "error";
    }
    return "?";
}

void Log::write(LogLevel level, std::string_view message) {
    if (level < minimumLevel()) return;
    std::string line = escapeForLog(redactConnectionStrings(message));
    // The view now points into the local line, so a sink that keeps the text must copy it.
    message = line;
    std::lock_guard lock(sinkMutex());
    // The sink runs with the mutex held, and std::mutex is not recursive, so a sink must not log
    // or call setSink.
    if (sinkSlot()) {
        sinkSlot()(level, message);
        return;
    }
    auto now = std::chrono::system_clock::now();
    std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    // 1,700,000,000,123 ms since the epoch leaves 123, printed as .123.
    auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &utc);
    std::fprintf(stderr, "%s.%03dZ %-5s %.*s\n", stamp, static_cast<int>(millis), toString(level),
                 static_cast<int>(message.size()), message.data());
}

Log::Sink Log::setSink(Sink sink) {
    std::lock_guard lock(sinkMutex());
    Sink previous = std::move(sinkSlot());
    sinkSlot() = std::move(sink);
    return previous;
}

void Log::setMinimumLevel(LogLevel level) {
    g_minimumLevel.store(static_cast<int>(level));
}

LogLevel Log::minimumLevel() {
    return static_cast<LogLevel>(g_minimumLevel.load());
}

}  // namespace server
