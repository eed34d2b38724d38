#pragma once

#include "engine/Clock.h"

#include <optional>
#include <string>
#include <string_view>

namespace velmora::system {

// The update prompt's snooze: the local date and time it was last closed, kept as
// "YYYY-MM-DD HH:MM:SS", holds the prompt back for three days.
struct UpdateSnooze {
    static constexpr std::int64_t SNOOZE_MS = 3LL * 24 * 60 * 60 * 1000;

    static engine::DateTime nowLocal() { return engine::Clock::localNow(); }
    static std::string format(const engine::DateTime& local);
    // Nothing for a text that is not exactly that form or names no real date and time.
    static std::optional<engine::DateTime> parse(std::string_view text);
    // Less than three days from the stored instant to now. Empty or unreadable text: not snoozed, so
    // a damaged value cannot silence the prompt for good.
    static bool isSnoozed(std::string_view stored, const engine::DateTime& nowLocal);
};

}  // namespace velmora::system
