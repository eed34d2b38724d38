#pragma once

#include <string>
#include <vector>

namespace engine {
class World;
}

// The texts of the labels a screenshot of this frame shows, top to bottom (left to right on one
// line), rich-text tags removed: what a reviewer reads off the picture, as data a test can compare.
std::vector<std::string> visibleTexts(const engine::World& world);
bool writeVisibleTexts(const engine::World& world, const std::string& path);

// "2027-01-10T18:52:46Z", with optional fractional seconds and a ±hh:mm offset instead of Z, as
// milliseconds since 1970 (UTC). False when the text is not such an instant.
bool parseIsoInstant(const std::string& text, long long& unixMs);
