#pragma once

#include <fmt/format.h>

#include <functional>
#include <string_view>

namespace server {

enum class LogLevel : int { DEBUG = 0, INFO, WARN, ERROR };

const char* toString(LogLevel level);

// The server's diagnostic sink: one line per call to stderr, with a UTC timestamp, unless a test
// installs its own sink. Every line has its connection-string passwords redacted and its bytes outside
// printable ASCII escaped before any sink sees it. Lines never carry request bodies, secrets or the Authorization header; callers
// pass only routes, statuses, device ids and error texts.
class Log {
public:
    using Sink = std::function<void(LogLevel, std::string_view)>;

    static void write(LogLevel level, std::string_view message);
    // Returns the previous sink so a test can put it back; null restores stderr.
    static Sink setSink(Sink sink);
    static void setMinimumLevel(LogLevel level);
    static LogLevel minimumLevel();

    template <class... A>
    static void debug(fmt::format_string<A...> f, A&&... a) {
        emit(LogLevel::DEBUG, f, std::forward<A>(a)...);
    }
    template <class... A>
    static void info(fmt::format_string<A...> f, A&&... a) {
        emit(LogLevel::INFO, f, std::forward<A>(a)...);
    }
    template <class... A>
    static void warn(fmt::format_string<A...> f, A&&... a) {
        emit(LogLevel::WARN, f, std::forward<A>(a)...);
    }
    template <class... A>
    static void error(fmt::format_string<A...> f, A&&... a) {
        emit(LogLevel::ERROR, f, std::forward<A>(a)...);
    }

private:
    template <class... A>
    static void emit(LogLevel level, fmt::format_string<A...> f, A&&... a) {
        // Formatting is skipped for filtered lines: the access log runs on every request.
        if (level >= minimumLevel()) write(level, fmt::format(f, std::forward<A>(a)...));
    }
};

}  // namespace server
