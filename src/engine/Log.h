#pragma once

#include <fmt/format.h>

#include <functional>
#include <string>
#include <string_view>

namespace engine {

enum class LogLevel : int { DEBUG = 0, INFO, WARN, ERROR };

const char* toString(LogLevel level);

// Process-wide diagnostic sink. Writes one line per call to stderr unless a test installs its own sink.
class Log {
public:
    using Sink = std::function<void(LogLevel, std::string_view)>;

    static void write(LogLevel level, std::string_view message);
    // Returns the previous sink so a test can put it back.
    static Sink setSink(Sink sink);
    static void setMinimumLevel(LogLevel level);

    template <class... A>
    static void debug(fmt::format_string<A...> f, A&&... a) { write(LogLevel::DEBUG, fmt::format(f, std::forward<A>(a)...)); }
    template <class... A>
    static void info(fmt::format_string<A...> f, A&&... a) { write(LogLevel::INFO, fmt::format(f, std::forward<A>(a)...)); }
    template <class... A>
    static void warn(fmt::format_string<A...> f, A&&... a) { write(LogLevel::WARN, fmt::format(f, std::forward<A>(a)...)); }
    template <class... A>
    static void error(fmt::format_string<A...> f, A&&... a) { write(LogLevel::ERROR, fmt::format(f, std::forward<A>(a)...)); }
};

}  // namespace engine
