/*
 * Turns the labels of a frame into text that a test can compare with a screenshot, and parses ISO
 * instants. visibleTexts walks the world's draw order, drops labels that are empty, transparent or
 * masked, and sorts the rest into reading order; writeVisibleTexts stores that list as a JSON
 * array. parseIsoInstant stands apart and shares no state with them.
 */
#include "VisibleTexts.h"

#include "engine/Clock.h"
#include "engine/Json.h"
#include "engine/World.h"
#include "engine/widgets/CanvasGroup.h"
#include "engine/widgets/DrawOrder.h"
#include "engine/widgets/Label.h"
#include "engine/widgets/RectMask.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>

std::vector<std::string> visibleTexts(const engine::World& world) {
    struct Item {
        float top;
        float left;
        std::size_t order;
        std::string text;
    };
    std::vector<Item> items;
    std::size_t order = 0;
    for (engine::Object* object : engine::DrawOrder::collect(world)) {
        const auto* label = dynamic_cast<const engine::Label*>(object);
        if (label == nullptr || label->text().empty() || label->color().a <= 0.001f) continue;
        if (engine::effectiveAlpha(object) <= 0.001f || engine::RectMask::hides(*object)) continue;
        // U+00A0 takes two bytes in UTF-8, hence the length of 2 below. The replacement comes
        // before the blank check, so a label holding nothing but no-break spaces is dropped as
        // well.
        std::string text = label->plainText();
        // A no-break space (which only keeps words on one line) reads as a space.
        for (std::size_t at = text.find("\u00a0"); at != std::string::npos; at = text.find("\u00a0", at))
            text.replace(at, 2, " ");
        if (text.find_first_not_of(" \t\n") == std::string::npos) continue;
        // Heights snap to a grid of 4 units, so centres at 99 and 101 both become 100 and sort by
        // their left position. A fixed grid keeps the ordering consistent, which a pairwise
        // tolerance would not. Larger y is higher up and comes first.
        const engine::Vec2 centre = object->worldPosition();
        // Labels whose centres lie within a few units are on one line.
        items.push_back({std::round(centre.y / 4.0f) * 4.0f, centre.x, order++, text});
    }
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        if (a.top != b.top) return a.top > b.top;
        return a.left < b.left;
    });
    std::vector<std::string> out;
    out.reserve(items.size());
    for (Item& item : items) out.push_back(std::move(item.text));
    return out;
}

bool writeVisibleTexts(const engine::World& world, const std::string& path) {
    engine::Json array = engine::Json::array();
    for (const std::string& text : visibleTexts(world)) array.push_back(text);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << engine::dumpJson(array, 2) << "\n";
    return static_cast<bool>(out);
}

bool parseIsoInstant(const std::string& text, long long& unixMs) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, consumed = 0;
    // %n is not counted in sscanf's result, so 6 means all the fields were read.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &y, &mo, &d, &h, &mi, &s, &consumed) != 6) return false;
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 60 || y < 1970 || y > 9999) return false;
    std::size_t at = static_cast<std::size_t>(consumed);
    int ms = 0;
    if (at < text.size() && text[at] == '.') {
        int digits = 0;
        // Digits past the third are consumed but ignored: ".123456" gives 123 ms. Shorter
        // fractions are padded below, so ".5" gives 500.
        for (++at; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at, ++digits) {
            if (digits < 3) ms = ms * 10 + (text[at] - '0');
        }
        if (digits == 0) return false;
        for (; digits < 3; ++digits) ms *= 10;
    }
    long long offsetMinutes = 0;
    if (at < text.size() && text[at] == 'Z') {
        ++at;
    } else if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        int oh = 0, om = 0, n = 0;
        // n is the number of characters read after the sign, so "+5:30" gives 4 and is refused.
        // The 6 added below is the sign plus these five.
        if (std::sscanf(text.c_str() + at + 1, "%2d:%2d%n", &oh, &om, &n) != 2 || n != 5 || oh > 23 || om > 59)
            return false;
        offsetMinutes = (text[at] == '-' ? -1 : 1) * (oh * 60LL + om);
        at += 6;
    } else {
        return false;
    }
    if (at != text.size()) return false;
    // The fields are first read as if they were UTC, then the offset is taken off: 12:00+02:00
    // loses 120 minutes and becomes 10:00 UTC. unixMs is left untouched on every failure.
    const engine::DateTime wall =
        engine::DateTime::fromCalendar({y, mo, d, h, mi, s, ms, 0}, engine::DateTime::Kind::UTC);
    unixMs = wall.wallMs - offsetMinutes * 60'000LL;
    return true;
}
