/*
 * Writes a local date and time as fixed-width text, reads such text back, and decides from it
 * whether SNOOZE_MS has passed. isSnoozed goes through parse, so text that parse rejects counts as
 * no snooze. Nothing is kept between calls: the caller supplies both the stored text and the
 * current time.
 */
#include "app/UpdateSnooze.h"

#include <fmt/format.h>

#include <cctype>

namespace velmora::system {

std::string UpdateSnooze::format(const engine::DateTime& local) {
    const engine::CalendarTime c = local.calendar();
    return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}", c.year, c.month, c.day, c.hour, c.minute,
                       c.second);
}

std::optional<engine::DateTime> UpdateSnooze::parse(std::string_view text) {
    constexpr std::string_view shape = "0000-00-00 00:00:00";
    if (text.size() != shape.size()) return std::nullopt;
    for (std::size_t i = 0; i < shape.size(); ++i) {
        const bool digit = std::isdigit(static_cast<unsigned char>(text[i])) != 0;
        // A '0' in shape stands for a digit; the other characters must match exactly. This has to
        // run before number(), which subtracts '0' without checking.
        if (shape[i] == '0' ? !digit : text[i] != shape[i]) return std::nullopt;
    }
    auto number = [&](std::size_t at, std::size_t length) {
        int value = 0;
        for (std::size_t i = at; i < at + length; ++i) value = value * 10 + (text[i] - '0');
        return value;
    };
    engine::CalendarTime c;
    c.year = number(0, 4);
    c.month = number(5, 2);
    c.day = number(8, 2);
    c.hour = number(11, 2);
    c.minute = number(14, 2);
    c.second = number(17, 2);
    // The fields hold digits alone, so none is negative and the time parts need just an upper
    // bound.
    if (c.year < 1970 || c.month < 1 || c.month > 12 || c.day < 1 || c.day > 31 || c.hour > 23 ||
        c.minute > 59 || c.second > 59)
        return std::nullopt;
    const engine::DateTime local = engine::DateTime::fromCalendar(c, engine::DateTime::Kind::LOCAL);
    // 31 February reads back as 3 March: not a date the game wrote.
    const engine::CalendarTime back = local.calendar();
    if (back.day != c.day || back.month != c.month) return std::nullopt;
    return local;
}

bool UpdateSnooze::isSnoozed(std::string_view stored, const engine::DateTime& nowLocal) {
    if (stored.empty()) return false;
    const std::optional<engine::DateTime> at = parse(stored);
    if (!at) return false;
    // At exactly 259,200,000 ms the snooze is over.
    return nowLocal.unixMs() - at->unixMs() < SNOOZE_MS;
}

}  // namespace velmora::system
