/*
 * Drops messages below a process-wide minimum level, then passes the rest to the installed sink
 * or, when none is set, prints them to stderr. One mutex guards both the sink and the output, so
 * lines from several threads don't interleave.
 */
#include "engine/Log.h"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace engine {

namespace {
// A function-local static is built on first use, so logging also works from other files' static
// initialisers.
std::mutex& sinkMutex() {
    static std::mutex m;
    return m;
}
Log::Sink& sinkSlot() {
    static Log::Sink sink;
    return sink;
}
std::atomic<int> minimumLevel{static_cast<int>(LogLevel::INFO)};
}  // namespace

const char* toString(LogLevel level) {
    switch (level) {
        case LogLevel::DEBUG: return "debug";
        case LogLevel::INFO: return "info";
        case LogLevel::WARN: return "warn";
        case LogLevel::ERROR: return "error";
    }
    return "info";
}

void Log::write(LogLevel level, std::string_view message) {
    if (static_cast<int>(level) < minimumLevel.load(std::memory_order_relaxed)) return;
    std::lock_guard lock(sinkMutex());
    if (sinkSlot()) {
        // The sink runs with the mutex held, so it must not call write or setSink itself.
        sinkSlot()(level, message);
        return;
    }
    std::fprintf(stderr, "[%s] %.*s\n", toString(level), static_cast<int>(message.size()), message.data());
}

Log::Sink Log::setSink(Sink sink) {
    std::lock_guard lock(sinkMutex());
    Sink previous = std::move(sinkSlot());
    sinkSlot() = std::move(sink);
    return previous;
}

void Log::setMinimumLevel(LogLevel level) { minimumLevel.store(static_cast<int>(level)); }

}  // namespace engine
