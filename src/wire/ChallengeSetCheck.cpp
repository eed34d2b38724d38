/*
 * Walks a parsed challenge set and gathers its findings as texts, each led by the place it
 * concerns. For each challenge, run() binds a Findings to the two lists of the result and hands it
 * to the key, goal, reward and condition checks, which append to those lists. A wrong type does
 * not stop the walk: the readers textOf and numberOf then give "" or 0, so one pass can report
 * many faults. The identities returned by checkConditions are compared across challenges, which is
 * why run() keeps a map of them over the whole loop.
 */
#include "wire/ChallengeSetCheck.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <set>

namespace wire {

// Matched as case-sensitive substrings of "targets": "Frontier, Caravan" passes, "frontier" alone
// does not.
const std::vector<std::string> kLocationDisplayNames = {
    "Classic",        "Sea of Treasures", "Neanderthal", "Old Grove", "Omega Centauri",
    "The Lost City", "Hrodijord",        "Frontier",    "Caravan",
};

namespace {

// Held as a long long so that a larger value read from JSON can be compared with it before
// anything is narrowed to 32 bits.
constexpr long long kMaxQuantity = std::numeric_limits<std::int32_t>::max();

// Takes 3 and 3.0 alike; 3.5, a text, null or an integer beyond the long long range gives nullopt.
std::optional<long long> wholeNumber(const Json& value) {
    if (value.is_number_integer()) {
        // The library counts unsigned values as integers too, and one above the signed maximum
        // would turn negative in the conversion below.
        if (value.is_number_unsigned() &&
            value.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<long long>::max()))
            return std::nullopt;
        return value.get<long long>();
    }
    if (value.is_number_float()) {
        const double d = value.get<double>();
        // Casting a double outside the long long range is undefined, so the limit sits a little
        // under 2^63 (about 9.223e18). The finite test comes first to turn away infinities and
        // NaN.
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.2e18) return static_cast<long long>(d);
    }
    return std::nullopt;
}

const char* typeName(const Json& value) {
    if (value.is_string()) return "a text";
    if (value.is_boolean()) return "true or false";
    if (value.is_number()) return "a number";
    if (value.is_array()) return "an array";
    if (value.is_object()) return "an object";
    return "null";
}

// Collects the findings of one challenge under its place in the set.
struct Findings {
    std::string where;
    // References into the result being built, so a Findings must not outlive it. They also let the
    // const methods below append.
    std::vector<std::string>& problems;
    std::vector<std::string>& warnings;

    // An empty field means the challenge itself and leaves out the dot: "challenges[2]: must be an
    // object" against "challenges[2].id: must be a non-empty text".
    void problem(const std::string& field, const std::string& text) const {
        problems.push_back(where + (field.empty() ? "" : "." + field) + ": " + text);
    }
    void warning(const std::string& field, const std::string& text) const {
        warnings.push_back(where + (field.empty() ? "" : "." + field) + ": " + text);
    }
};

// The order matters: checkKeys uses the enumerator's int value as an index into its kNames, so a
// new kind needs its text at the same position there.
enum class Kind { TEXT, INTEGER, NUMBER, BOOLEAN, ARRAY, TEXT_ARRAY };

// Checks the type of every known key and warns about unknown ones; false when a key has a wrong type.
bool checkKeys(const Json& object, const std::string& prefix, const std::map<std::string, Kind>& known,
               const Findings& f) {
    bool ok = true;
    for (const auto& [key, value] : object.items()) {
        const auto it = known.find(key);
        // With prefix "goals[1]" and key "quantity" the finding is placed at "goals[1].quantity";
        // the keys of the challenge itself come with an empty prefix.
        const std::string field = prefix.empty() ? key : prefix + "." + key;
        if (it == known.end()) {
            f.warning(field, "unknown key, ignored by the game");
            // An unknown key is only a warning and does not make the result false.
            continue;
        }
        // A known key that holds null matches none of the kinds and so is a problem, whereas a key
        // left out is not looked at here.
        bool right = false;
        switch (it->second) {
            case Kind::TEXT: right = value.is_string(); break;
            case Kind::INTEGER: right = wholeNumber(value).has_value(); break;
            case Kind::NUMBER: right = value.is_number(); break;
            case Kind::BOOLEAN: right = value.is_boolean(); break;
            case Kind::ARRAY: right = value.is_array(); break;
            case Kind::TEXT_ARRAY:
                // An empty array passes. One element that is not a text fails the whole key.
                right = value.is_array() && std::all_of(value.begin(), value.end(), [](const Json& v) { return v.is_string(); });
                break;
        }
        if (!right) {
            static const char* const kNames[] = {"a text", "a whole number", "a number", "true or false", "an array",
                                                 "an array of texts"};
            f.problem(field, fmt::format("must be {}, not {}", kNames[static_cast<int>(it->second)], typeName(value)));
            ok = false;
        }
    }
    return ok;
}

// A missing key and one of the wrong type both read as "". Callers need not tell them apart,
// because checkKeys reports the wrong type.
std::string textOf(const Json& object, const char* key) {
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Missing or not whole reads as 0, so a goal or reward without "challengeLevel" belongs to level
// 0.
long long numberOf(const Json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end()) return 0;
    return wholeNumber(*it).value_or(0);
}

bool isHttpUrl(const std::string& text) {
    // rfind with position 0 can match only at the start, which makes it a prefix test; it is
    // case-sensitive.
    return text.rfind("http://", 0) == 0 || text.rfind("https://", 0) == 0;
}

// Braces are allowed only as the quantity's "{0}".
bool titleBracesOk(const std::string& title) {
    for (std::size_t i = 0; i < title.size(); ++i) {
        if (title[i] == '{') {
            if (title.compare(i, 3, "{0}") != 0) return false;
            // Skips to the closing brace of "{0}", and the loop's own step then passes it. Without
            // the skip that brace would be refused as a stray one. "Win {0} coins" passes, "{1}"
            // and "a}" do not.
            i += 2;
        } else if (title[i] == '}') {
            return false;
        }
    }
    return true;
}

void checkGoals(const Json& goals, const Findings& f) {
    static const std::map<std::string, Kind> kGoalKeys = {
        {"eventName", Kind::TEXT},       {"displayTitle", Kind::TEXT},     {"quantity", Kind::INTEGER},
        {"requirementType", Kind::TEXT}, {"requirementValue", Kind::TEXT}, {"challengeLevel", Kind::INTEGER},
        {"notifInterval", Kind::INTEGER}};
    // Counts goals by badge level. A goal with other faults still counts if its level is in range,
    // so it does not also cause a "no goal" finding.
    std::map<long long, int> perLevel;
    for (std::size_t g = 0; g < goals.size(); ++g) {
        const std::string field = fmt::format("goals[{}]", g);
        const Json& goal = goals[g];
        if (!goal.is_object()) {
            f.problem(field, "must be an object");
            continue;
        }
        checkKeys(goal, field, kGoalKeys, f);
        const std::string event = textOf(goal, "eventName");
        if (event != "spin_count" && event != "spin_and_win_count" && event != "win_amount")
            f.problem(field + ".eventName",
                      fmt::format("\"{}\" is not spin_count, spin_and_win_count or win_amount", event));
        // A missing quantity becomes 0 and a value that is not whole becomes nullopt, so both end
        // in the same range message. The contains test must come first, as indexing a const object
        // by a missing key is undefined.
        const auto quantity = goal.contains("quantity") ? wholeNumber(goal["quantity"]) : std::optional<long long>(0);
        if (!quantity || *quantity < 1 || *quantity > kMaxQuantity)
            f.problem(field + ".quantity", "must be a whole number from 1 to 2147483647");
        const std::string requirement = textOf(goal, "requirementType");
        if (!requirement.empty() && requirement != "min_bet") {
            f.problem(field + ".requirementType", fmt::format("\"{}\" is not \"\" or \"min_bet\"", requirement));
        } else if (requirement == "min_bet") {
            // The minimum bet is a number written as text: "50" passes, while "0", "-5" and
            // "2147483648" do not.
            const std::string value = textOf(goal, "requirementValue");
            // Ten digits at most keep std::stoll below from overflowing: 9999999999 still fits a
            // long long and then fails the range test. Checking the characters first also refuses
            // the signs and spaces stoll would accept.
            const bool digits = !value.empty() && value.size() <= 10 &&
                                std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
            if (!digits || std::stoll(value) < 1 || std::stoll(value) > kMaxQuantity)
                f.problem(field + ".requirementValue",
                          fmt::format("the minimum bet \"{}\" is not a whole number of at least 1", value));
        }
        const std::string title = textOf(goal, "displayTitle");
        if (title.empty()) f.problem(field + ".displayTitle", "must not be empty");
        else if (!titleBracesOk(title))
            f.problem(field + ".displayTitle", "braces other than {0} (the quantity) cannot be shown");
        const long long level = numberOf(goal, "challengeLevel");
        if (level < 0 || level > 2) f.problem(field + ".challengeLevel", "must be 0, 1 or 2");
        else perLevel[level] += 1;
    }
    // Each level needs exactly one goal. Three goals that all lack "challengeLevel" give "3 goals
    // for badge level 0" and a missing goal for levels 1 and 2; an empty list gives three
    // problems.
    for (long long level = 0; level <= 2; ++level) {
        const int count = perLevel.count(level) ? perLevel[level] : 0;
        if (count == 0) f.problem("goals", fmt::format("no goal for badge level {}", level));
        else if (count > 1) f.problem("goals", fmt::format("{} goals for badge level {}; the game uses only the first", count, level));
    }
}

void checkRewards(const Json& rewards, const Findings& f) {
    static const std::map<std::string, Kind> kRewardKeys = {
        {"itemType", Kind::TEXT}, {"quantity", Kind::INTEGER}, {"metadata", Kind::TEXT}, {"challengeLevel", Kind::INTEGER}};
    // Sums by badge level, indexed only after the level has passed the 0 to 2 test. Coins and
    // powerups are added together, since all that matters is whether the level pays anything.
    long long paid[3] = {0, 0, 0};
    for (std::size_t r = 0; r < rewards.size(); ++r) {
        const std::string field = fmt::format("rewards[{}]", r);
        const Json& reward = rewards[r];
        if (!reward.is_object()) {
            f.problem(field, "must be an object");
            continue;
        }
        checkKeys(reward, field, kRewardKeys, f);
        const std::string type = textOf(reward, "itemType");
        if (type != "coins" && type != "powerups")
            f.problem(field + ".itemType", fmt::format("\"{}\" is not coins or powerups", type));
        // A reward of 0, or without a quantity, is legal but leaves its level unpaid for the
        // warning below.
        const long long quantity = numberOf(reward, "quantity");
        if (quantity < 0 || quantity > kMaxQuantity) f.problem(field + ".quantity", "must be from 0 to 2147483647");
        const long long level = numberOf(reward, "challengeLevel");
        if (level < 0 || level > 2) f.problem(field + ".challengeLevel", "must be 0, 1 or 2");
        else if (quantity > 0) paid[level] += quantity;
    }
    for (int level = 0; level <= 2; ++level) {
        if (paid[level] == 0) f.warning("rewards", fmt::format("badge level {} pays nothing", level));
    }
}

// Returns the identities the challenge's progress can be kept under.
std::vector<std::string> checkConditions(const Json& conditions, const std::string& baseId, std::int64_t nowMs,
                                         const Findings& f) {
    static const std::map<std::string, Kind> kConditionKeys = {
        {"id", Kind::INTEGER},          {"minLevel", Kind::INTEGER},     {"maxLevel", Kind::INTEGER},
        {"tagsInclude", Kind::TEXT_ARRAY}, {"tagsExclude", Kind::TEXT_ARRAY}, {"utcStartAt", Kind::NUMBER},
        {"utcEndAt", Kind::NUMBER},     {"purchaserType", Kind::INTEGER}, {"useDeviceTime", Kind::BOOLEAN}};
    std::vector<std::string> identities;
    // A condition without "id" reads as 0, so two such conditions clash.
    std::set<long long> seen;
    for (std::size_t c = 0; c < conditions.size(); ++c) {
        const std::string field = fmt::format("conditions[{}]", c);
        const Json& condition = conditions[c];
        if (!condition.is_object()) {
            f.problem(field, "must be an object");
            continue;
        }
        checkKeys(condition, field, kConditionKeys, f);
        const long long id = numberOf(condition, "id");
        if (!seen.insert(id).second) f.problem(field + ".id", fmt::format("{} is used by another condition", id));
        // Base id and condition number are joined with no separator: "spin" and 12 give "spin12".
        identities.push_back(baseId + std::to_string(id));
        const long long minLevel = numberOf(condition, "minLevel");
        const long long maxLevel = numberOf(condition, "maxLevel");
        // A maxLevel of 0, or none, sets no upper limit here: 10 and 0 pass, 10 and 5 do not.
        if (maxLevel != 0 && minLevel > maxLevel)
            f.problem(field, fmt::format("minLevel {} is above maxLevel {}", minLevel, maxLevel));
        if (condition.contains("purchaserType")) {
            const long long type = numberOf(condition, "purchaserType");
            if (type < -1 || type > 3) f.problem(field + ".purchaserType", "must be from -1 to 3");
        }
        // Reads as a double, so fractions are kept; a missing or non-numeric instant is 0, which
        // the tests below treat as not set.
        auto instant = [&](const char* key) {
            auto it = condition.find(key);
            return it != condition.end() && it->is_number() ? it->get<double>() : 0.0;
        };
        const double start = instant("utcStartAt");
        const double end = instant("utcEndAt");
        // The tests form a chain, so a window gets at most one finding. Zero and negative instants
        // count as not set, and a window whose start equals its end is refused.
        if ((start > 0) != (end > 0)) {
            f.problem(field, "utcStartAt and utcEndAt go together: with only one the window never applies");
        } else if (start > 0 && start >= end) {
            f.problem(field, "utcStartAt must be before utcEndAt");
        } else if (end > 0 && end < static_cast<double>(nowMs)) {
            f.warning(field + ".utcEndAt", "the window is already over");
        }
    }
    // Without conditions the progress goes under the plain challenge id.
    if (conditions.empty()) identities.push_back(baseId);
    return identities;
}

}  // namespace

bool ChallengeSetCheck::isBadgeFileName(const std::string& name) {
    // "." and ".." consist of allowed characters, so the test below would let them through.
    if (name.empty() || name.size() > 128 || name == "." || name == "..") return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
               c == '-';
    });
}

std::string ChallengeSetCheck::badgeFileOf(const std::string& badgeUrl) {
    if (isHttpUrl(badgeUrl)) {
        const std::size_t slash = badgeUrl.rfind('/');
        return badgeUrl.substr(slash + 1);
    }
    return badgeUrl;
}

ChallengeSetCheck ChallengeSetCheck::run(const Json& challenges, const Options& options) {
    ChallengeSetCheck out;
    if (!challenges.is_array()) {
        out.problems.push_back("challenges: must be an array");
        return out;
    }
    static const std::map<std::string, Kind> kChallengeKeys = {
        {"conditions", Kind::ARRAY},  {"id", Kind::TEXT},        {"displayName", Kind::TEXT},
        {"targets", Kind::TEXT},      {"displayTarget", Kind::TEXT}, {"badgeUrl", Kind::TEXT},
        {"rewards", Kind::ARRAY},     {"goals", Kind::ARRAY},    {"levelsCount", Kind::INTEGER}};
    // Maps a progress identity to the index of the first challenge that uses it.
    std::map<std::string, std::size_t> identityOwner;
    for (std::size_t i = 0; i < challenges.size(); ++i) {
        const Json& challenge = challenges[i];
        // Read before the object test because the place text in Findings includes it.
        const std::string baseId = challenge.is_object() ? textOf(challenge, "id") : std::string();
        const Findings f{fmt::format("challenges[{}]{}", i, baseId.empty() ? "" : " (" + baseId + ")"), out.problems,
                         out.warnings};
        if (!challenge.is_object()) {
            f.problem("", "must be an object");
            continue;
        }
        checkKeys(challenge, "", kChallengeKeys, f);
        if (baseId.empty()) f.problem("id", "must be a non-empty text");
        if (textOf(challenge, "displayName").empty()) f.warning("displayName", "empty: the card shows no name");

        // Stands in for a missing or mistyped section, so a challenge without goals still gets its
        // "no goal" problems. arrayOf returns a reference to it, so it must live as long as the
        // calls below.
        const Json empty = Json::array();
        auto arrayOf = [&](const char* key) -> const Json& {
            auto it = challenge.find(key);
            return it != challenge.end() && it->is_array() ? *it : empty;
        };
        checkGoals(arrayOf("goals"), f);
        checkRewards(arrayOf("rewards"), f);
        for (const std::string& identity : checkConditions(arrayOf("conditions"), baseId, options.nowMs, f)) {
            // Without a base id the identities would be bare numbers that clash between unrelated
            // challenges, and the missing id is already reported.
            if (baseId.empty()) break;
            auto [it, inserted] = identityOwner.emplace(identity, i);
            // A repeat within the same challenge was reported as a duplicate condition id. Across
            // challenges, "spin1" with condition 2 and "spin" with condition 12 both give
            // "spin12".
            if (!inserted && it->second != i)
                f.problem("id", fmt::format("its progress identity {} is also challenges[{}]'s", identity, it->second));
        }

        // Empty targets are accepted; otherwise one location name found anywhere in the text is
        // enough.
        const std::string targets = textOf(challenge, "targets");
        if (!targets.empty() &&
            std::none_of(options.locationDisplayNames.begin(), options.locationDisplayNames.end(),
                         [&](const std::string& name) { return targets.find(name) != std::string::npos; }))
            f.problem("targets", fmt::format("\"{}\" names no location, so no round would count", targets));

        const std::string badgeUrl = textOf(challenge, "badgeUrl");
        if (!badgeUrl.empty()) {
            const std::string file = badgeFileOf(badgeUrl);
            if (!isBadgeFileName(file)) {
                f.problem("badgeUrl",
                          fmt::format("\"{}\" is neither a file name of A-Z a-z 0-9 . _ - nor an http(s) address "
                                      "ending in one",
                                      badgeUrl));
            } else if (options.badgeExists && !isHttpUrl(badgeUrl) && !options.badgeExists(file)) {
                // Reached only for a plain file name and with a lookup set; a badge given by URL
                // is not looked up.
                f.warning("badgeUrl", fmt::format("no badge file {} on the server yet", file));
            }
        }
    }
    return out;
}

}  // namespace wire
