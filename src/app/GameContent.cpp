/*
 * Turns the JSON files of the content folder into typed game data and reports faults in words a
 * content author can act on. load() goes from file to file; a parse function here checks the outer
 * JSON with parseWhole() and walks the entries through Fields, which sends faults to that file's
 * Faults. Reading mostly carries on after a fault, so one run can list many, and load() succeeds
 * only if no line was added. Order matters: the bonus games come before the locations, whose
 * multiplier lists depend on them, and the locations before the daily goals, which are checked
 * against the rooms.
 */
#include "app/GameContent.h"

#include "app/SettingsContext.h"
#include "app/ContentDirectory.h"
#include "engine/Json.h"
#include "goals/DailyGoalContext.h"
#include "goals/TimedChallengeScreenContext.h"
#include "goals/DailyGoalManager.h"
#include "keno/KenoPayouts.h"
#include "locations/LocationContextExtensions.h"
#include "locations/minigames/MiniGame.h"
#include "locations/minigames/MiniGameContextExtensions.h"
#include "ui/PopupContextLoader.h"
#include "util/SoundManager.h"

#include <cmath>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>

namespace {

using engine::Json;
using velmora::system::AnimationStyles;

constexpr int kFirstLocation = 1;
constexpr int kLastLocation = kLocationCount - 1;
constexpr int kAchievementsPerLocation = 5;
constexpr int kThresholdsPerAchievement = 4;
constexpr int kBadgeLevels = 4;
// Unlock levels past this are typing slips (an extra zero), not design.
constexpr int kMaxUnlockLevel = 200;

// The value as a designer would recognise it in the file: "ten", 12, 2.5, true, an array.
std::string shown(const Json& json) {
    // Text is dumped as JSON, so its quotes tell "12" from 12 in a message. Arrays and objects are
    // only named, because a whole nested entry would bury the fault; where the contents matter, as
    // with the achievement thresholds, the caller uses dumpJson() itself.
    switch (json.type()) {
        case Json::value_t::string: return engine::dumpJson(json);
        case Json::value_t::array: return "an array";
        case Json::value_t::object: return "an object";
        case Json::value_t::null: return "null";
        default: return engine::dumpJson(json);
    }
}

std::string joined(const std::vector<std::string>& items, const char* separator = ", ") {
    std::string text;
    for (const std::string& item : items) {
        if (!text.empty()) text += separator;
        text += item;
    }
    return text;
}

// Collects the faults of one file; every line starts with the file, then where in it.
class Faults {
public:
    // Both references are kept, so the file name and the error list have to outlive this object.
    // The parse functions build it on the stack over their own parameters, which do.
    Faults(const std::string& source, std::vector<std::string>& errors) : _source(source), _errors(errors) {}

    void file(const std::string& message) {
        _errors.push_back(_source + ": " + message);
        ++_count;
    }
    void at(const std::string& where, const std::string& message) {
        _errors.push_back(_source + ": " + where + ": " + message);
        ++_count;
    }
    int count() const { return _count; }

private:
    const std::string& _source;
    std::vector<std::string>& _errors;
    // Counts this file's faults alone. The error list is shared between files, so its size would
    // say nothing about one of them; readers also compare the count before and after an entry.
    int _count = 0;
};

// The whole file as JSON of the kind its reader expects, or nothing: either fault is the file's.
std::optional<Json> parseWhole(Faults& faults, std::string_view text, Json::value_t kind,
                               const std::string& expected) {
    // Nothing comes back for two reasons, broken JSON and the wrong outer type, and both have been
    // reported by then. The callers just return false, without adding a line and without touching
    // their output.
    std::string parseError;
    std::optional<Json> json = engine::parseJson(text, &parseError);
    if (!json) {
        faults.file("is not valid JSON (" + parseError + ")");
        return std::nullopt;
    }
    if (json->type() != kind) {
        faults.file("expected " + expected + ", got " + shown(*json));
        return std::nullopt;
    }
    return json;
}

// Reads the fields of one JSON object, reporting each fault under "<entry>: <field path>".
class Fields {
public:
    // Holds a reference into the parsed document, so the Json must stay alive and unchanged while
    // a Fields on it is in use. The entry label says which record a fault belongs to and stays the
    // same for nested objects; the path grows with each level.
    Fields(Faults& faults, std::string entry, const Json& object, std::string path = {})
        : _faults(faults), _entry(std::move(entry)), _object(object), _path(std::move(path)) {}

    // Null means that the key is absent. A key written with the JSON value null is found, and the
    // typed readers below then report it as the wrong type.
    const Json* find(const char* key) const {
        auto it = _object.find(key);
        return it == _object.end() ? nullptr : &*it;
    }
    // For path "_achievements[2]" and key "_trait" this gives "_achievements[2]._trait"; at the
    // top level the key stands alone.
    std::string where(const std::string& key) const { return _path.empty() ? key : _path + "." + key; }
    void fail(const std::string& key, const std::string& message) const {
        _faults.at(_entry, where(key) + ": " + message);
    }
    void failHere(const std::string& message) const {
        _faults.at(_entry, (_path.empty() ? std::string("entry") : _path) + ": " + message);
    }
    const std::string& entry() const { return _entry; }
    Faults& faults() const { return _faults; }

    // A key the record does not have is almost always a typo of one it has.
    void rejectUnknown(std::initializer_list<const char*> known) const {
        // The caller's list has to name each key that its reader looks at; a field that is read
        // but not listed is reported wherever a file uses it. This only reports: the known keys
        // are still read afterwards.
        for (const auto& [key, value] : _object.items()) {
            bool isKnown = false;
            for (const char* k : known) isKnown = isKnown || key == k;
            if (!isKnown) fail(key, "unknown key (a typo?)");
        }
    }

    const Json* required(const char* key) const {
        const Json* value = find(key);
        if (value == nullptr) fail(key, "missing");
        return value;
    }

    // An empty result can mean an absent optional key or a value already reported. Callers treat
    // both alike and leave the field at its default, since the fault count decides whether the
    // file is accepted.
    std::optional<int> integer(const char* key, int min, int max, bool isRequired = true) const {
        const Json* value = isRequired ? required(key) : find(key);
        if (value == nullptr) return std::nullopt;
        return integerValue(*value, key, min, max);
    }
    std::optional<int> integerValue(const Json& value, const std::string& key, int min, int max) const {
        const std::string range = max == INT32_MAX
                                      ? "an integer of at least " + std::to_string(min)
                                      : "an integer " + std::to_string(min) + ".." + std::to_string(max);
        // A float without a fraction counts as whole, so 12.0 is read as 12 while 2.5 is refused.
        if (value.is_number_integer() || value.is_number_unsigned() ||
            (value.is_number_float() && std::trunc(value.get<double>()) == value.get<double>())) {
            // The range is tested on the double, before the cast: 3000000000 fails against
            // INT32_MAX instead of reaching a conversion to int that cannot hold it.
            const double number = value.get<double>();
            if (number >= min && number <= max) return static_cast<int>(number);
        }
        fail(key, "expected " + range + ", got " + shown(value));
        return std::nullopt;
    }

    // Empty text is a fault even for an optional key, so a field that may be empty, such as
    // _extraText of a store pack, is read without this method. The key is required unless the
    // caller says otherwise.
    std::optional<std::string> text(const char* key, bool isRequired = true) const {
        const Json* value = isRequired ? required(key) : find(key);
        if (value == nullptr) return std::nullopt;
        if (!value->is_string() || value->get_ref<const std::string&>().empty()) {
            fail(key, "expected a non-empty text, got " + shown(*value));
            return std::nullopt;
        }
        return value->get<std::string>();
    }

    std::optional<bool> flag(const char* key) const {
        const Json* value = find(key);
        if (value == nullptr) return std::nullopt;
        if (!value->is_boolean()) {
            fail(key, "expected true or false, got " + shown(*value));
            return std::nullopt;
        }
        return value->get<bool>();
    }

    // Art is resolved under content/ by the renderer: a relative path that stays inside it.
    std::optional<std::string> artPath(const char* key, bool isFile) const {
        // text() treats the key as required here, so callers with an optional picture test find()
        // first. It also never yields empty text, which is what front() and back() below rely on.
        std::optional<std::string> path = text(key);
        if (!path) return std::nullopt;
        // The ".." test is a plain search, so a name like "a..b.svg" is refused too, although it
        // would stay in its folder. The backslash and colon tests catch Windows separators and
        // drive or scheme prefixes.
        const bool escapes = path->front() == '/' || path->find('\\') != std::string::npos ||
                             path->find("..") != std::string::npos || path->find(':') != std::string::npos;
        const bool isSvg = path->size() > 4 && path->compare(path->size() - 4, 4, ".svg") == 0;
        if (escapes || path->rfind("art/", 0) != 0) {
            fail(key, "expected a path under art/ (like \"art/locations/classic/icon.svg\"), got " +
                          shown(Json(*path)));
            return std::nullopt;
        }
        if (isFile && !isSvg) {
            fail(key, "expected an .svg picture, got " + shown(Json(*path)));
            return std::nullopt;
        }
        if (!isFile && (isSvg || path->back() == '/')) {
            fail(key, "expected the folder of the badge pictures (no .svg, no trailing /), got " +
                          shown(Json(*path)));
            return std::nullopt;
        }
        return path;
    }

    // Finds the enum value whose toName() text equals the string exactly. count is the end of the
    // range and not a number of names: first 1 and count 3 try the values 1 and 2, and toName()
    // has to give a text for both. Names tried on the way are collected, so a failed search can
    // list the choices, and a value that is not a string ends in the same message.
    template <class E>
    std::optional<E> name(const char* key, int first, int count, const char* (*toName)(E), const char* what,
                          bool isRequired = true) const {
        const Json* value = isRequired ? required(key) : find(key);
        if (value == nullptr) return std::nullopt;
        std::vector<std::string> names;
        for (int i = first; i < count; ++i) {
            const char* n = toName(static_cast<E>(i));
            if (value->is_string() && value->get_ref<const std::string&>() == n) return static_cast<E>(i);
            names.push_back(n);
        }
        fail(key, std::string("expected ") + what + " (" + joined(names) + "), got " + shown(*value));
        return std::nullopt;
    }

    std::optional<engine::Color> colour(const char* key) const {
        const Json* value = required(key);
        if (value == nullptr) return std::nullopt;
        LocationColor colour;
        std::string error;
        if (!engine::JsonAdapter<LocationColor>::read(*value, colour, error)) {
            fail(key, error);
            return std::nullopt;
        }
        return colour.value;
    }

    // A nested object; null (after reporting) when the value is something else.
    std::optional<Fields> object(const char* key, bool isRequired = true) const {
        const Json* value = isRequired ? required(key) : find(key);
        if (value == nullptr) return std::nullopt;
        if (!value->is_object()) {
            fail(key, "expected an object, got " + shown(*value));
            return std::nullopt;
        }
        // The nested reader shares the entry label and the Faults and takes the extended path, so
        // a fault in "_coins" under "_achievementPayout" is reported as
        // "_achievementPayout._coins".
        return Fields(_faults, _entry, *value, where(key));
    }

    // Checks only the outer type. The elements are the caller's to check, and it builds their
    // "key[i]" paths itself, because an element has no key of its own to name.
    const Json* array(const char* key, bool isRequired = true) const {
        const Json* value = isRequired ? required(key) : find(key);
        if (value == nullptr) return nullptr;
        if (!value->is_array()) {
            fail(key, "expected an array, got " + shown(*value));
            return nullptr;
        }
        return value;
    }

private:
    Faults& _faults;
    std::string _entry;
    const Json& _object;
    std::string _path;
};

// toString() is overloaded, and an overload set passed to name() would leave its enum type
// undeduced. These one-type wrappers settle it; parseIaps() names the type at the call instead.
const char* locationName(Location location) {
    return toString(location);
}

const char* soundName(SoundManager::Sound sound) {
    return toString(sound);
}

const char* styleName(AnimationStyles style) {
    return velmora::system::toString(style);
}

// The bonus game each themed room is built around; the classic room has none.
MiniGameContext::MiniGame miniGameOf(Location location) {
    using M = MiniGameContext::MiniGame;
    switch (location) {
        case Location::SEA_OF_TREASURES: return M::SEA_OF_TREASURES;
        case Location::NEANDERTHAL: return M::NEANDERTHAL;
        case Location::OLD_GROVE: return M::OLD_GROVE;
        case Location::OMEGA_CENTAURI: return M::OMEGA_CENTAURI;
        case Location::THE_LOST_CITY: return M::THE_LOST_CITY;
        case Location::HRODIJORD: return M::HRODIJORD;
        case Location::FRONTIER: return M::FRONTIER;
        case Location::CARAVAN: return M::CARAVAN;
        case Location::CLASSIC:
        case Location::NONE: break;
    }
    return M::NONE;
}

// Counter suffixes the game increments in a location: the table's own in every room, the red-ball
// ones only where red balls double (the classic room), and the two of the room's bonus game.
std::vector<std::string> countedSuffixes(Location location) {
    // Three common suffixes plus two of the room's own make five, which is
    // kAchievementsPerLocation. Since readAchievements() refuses a repeated trait, a room without
    // faults uses each of its counters exactly once.
    std::vector<std::string> suffixes = {"_spins", "_big_win", "_streak"};
    auto add = [&](const char* a, const char* b) {
        suffixes.emplace_back(a);
        suffixes.emplace_back(b);
    };
    switch (location) {
        case Location::CLASSIC: add("_red", "_multired"); break;
        case Location::SEA_OF_TREASURES: add("_fed", "_frenzy"); break;
        case Location::NEANDERTHAL: add("_found", "_frenzy"); break;
        case Location::OLD_GROVE: add("_grow", "_full_growth"); break;
        case Location::OMEGA_CENTAURI: add("_ship", "_station"); break;
        case Location::THE_LOST_CITY: add("_treasure", "_found"); break;
        case Location::HRODIJORD: add("_steal", "_thief"); break;
        case Location::FRONTIER: add("_pick", "_whisperer"); break;
        case Location::CARAVAN: add("_lifter", "_builder"); break;
        case Location::NONE: break;
    }
    return suffixes;
}

void readAchievementPayout(const Fields& entry, LocationContext& out) {
    std::optional<Fields> payout = entry.object("_achievementPayout");
    if (!payout) return;
    payout->rejectUnknown({"_coins", "_powerups"});
    std::optional<int> coins = payout->integer("_coins", 0, INT32_MAX);
    std::optional<int> powerups = payout->integer("_powerups", 0, INT32_MAX);
    // Stored only when both numbers were read. A chest with 0 and 0 is reported but still stored,
    // as the fault alone makes the file fail; 0 for just one of them is allowed.
    if (coins && powerups) {
        if (*coins == 0 && *powerups == 0) {
            payout->failHere("the chest pays nothing; give it coins, powerups or both");
        }
        out.setAchievementPayout(AchievementPayout(*coins, *powerups));
    }
}

void readAchievements(const Fields& entry, Location location, LocationContext& out) {
    const Json* list = entry.array("_achievements");
    if (list == nullptr) return;
    if (list->size() != static_cast<std::size_t>(kAchievementsPerLocation)) {
        entry.fail("_achievements", "expected five achievements (one per badge-sheet column), got " +
                                        std::to_string(list->size()));
    }
    const std::string prefix = LocationContextExtensions::getAchievementPrefix(location);
    const std::vector<std::string> suffixes = countedSuffixes(location);
    std::vector<std::string> allowed;
    for (const std::string& suffix : suffixes) allowed.push_back(prefix + suffix);

    std::vector<AchievementContext> achievements;
    std::set<std::string> traits;
    for (std::size_t i = 0; i < list->size(); ++i) {
        const std::string path = "_achievements[" + std::to_string(i) + "]";
        const Json& item = (*list)[i];
        if (!item.is_object()) {
            entry.fail(path, "expected an object, got " + shown(item));
            continue;
        }
        Fields fields(entry.faults(), entry.entry(), item, path);
        fields.rejectUnknown({"_name", "_description", "_requirement", "_trait"});
        AchievementContext achievement;
        if (auto name = fields.text("_name")) achievement.setName(*name);
        if (auto description = fields.text("_description")) achievement.setDescription(*description);

        if (const Json* thresholds = fields.array("_requirement")) {
            std::vector<int> requirement;
            // Four values in strictly rising order pass: 10, 50, 100, 500 does, while 10, 50, 50,
            // 100 fails at the third, since 50 <= 50. Each one is range checked as a double before
            // get<int>() is called, and one that fails that check ends the loop. A number written
            // 10.0 is refused here, unlike in integerValue().
            bool ok = thresholds->size() == static_cast<std::size_t>(kThresholdsPerAchievement);
            for (const Json& t : *thresholds) {
                if (!(t.is_number_integer() || t.is_number_unsigned()) || t.get<double>() < 1 ||
                    t.get<double>() > INT32_MAX) {
                    ok = false;
                    break;
                }
                const int value = t.get<int>();
                if (!requirement.empty() && value <= requirement.back()) ok = false;
                requirement.push_back(value);
            }
            if (ok) {
                achievement.setRequirement(std::move(requirement));
            } else {
                fields.fail("_requirement",
                            "expected four ascending whole thresholds of at least 1 (BRONZE, SILVER, GOLD, "
                            "DIAMOND), got " +
                                engine::dumpJson(*thresholds));
            }
        }

        if (auto trait = fields.text("_trait")) {
            bool counted = false;
            for (const std::string& key : allowed) counted = counted || *trait == key;
            if (!counted) {
                fields.fail("_trait", shown(Json(*trait)) + " is not counted in " +
                                          LocationContextExtensions::getDisplayName(location) +
                                          "; use one of " + joined(allowed));
            } else if (!traits.insert(*trait).second) {
                fields.fail("_trait", shown(Json(*trait)) +
                                          " is already another achievement's counter in this location");
            } else {
                achievement.setTrait(*trait);
            }
        }
        achievements.push_back(std::move(achievement));
    }
    out.setAchievements(std::move(achievements));
}

const char* objectiveName(DailyGoalContext::ObjectiveIndex index) {
    return toString(index);
}

const char* goActionName(DailyGoalContext::GoAction action) {
    return toString(action);
}

// Counts from 0 like the JSON array itself, while entryLabel() counts rooms from 1. The fourth
// goal gives "entry 3" in the daily goals file and "_dailyGoals[3]" in a room's list, with the id
// in brackets behind it when there is one as text.
std::string goalLabel(const std::string& prefix, std::size_t index, const Json& item) {
    std::string label = prefix == "entry" ? "entry " + std::to_string(index)
                                          : prefix + "[" + std::to_string(index) + "]";
    if (item.is_object()) {
        auto it = item.find("_uniqueID");
        if (it != item.end() && it->is_string()) label += " (" + it->get<std::string>() + ")";
    }
    return label;
}

// One goal definition. `owner` is the location whose list holds it (NONE for daily_goals.json).
bool readGoal(const Fields& fields, Location owner, DailyGoalContext& goal) {
    // The fields are read in a fixed order because later checks use earlier results: the trait
    // check needs the go-action, and the description check needs the trait. The count taken here
    // tells this goal's faults from those found earlier in the file.
    const int before = fields.faults().count();
    // These keys are also in the list of known keys below, so that each gets this one explanation
    // and not an unknown-key line as well.
    for (const char* runtime : {"_complete", "_currentProgress", "_requirement"}) {
        if (fields.find(runtime) != nullptr)
            fields.fail(runtime, "is the day's state, set by the game (balancing sets _requirement); remove it");
    }
    fields.rejectUnknown({"_description", "_uniqueID", "_trait", "_progressToComplete", "_showNotifEveryX",
                          "_objectiveIndex", "_iconSprite", "_goAction", "_location", "_information",
                          "_autoCollect", "_complete", "_currentProgress", "_requirement"});
    if (auto id = fields.text("_uniqueID")) goal.setUniqueID(*id);
    auto action = fields.name("_goAction", 0, 12, goActionName, "a go-action");
    if (action) goal.setGoAction(*action);
    if (auto trait = fields.text("_trait")) {
        // A video goal's trait is only ever reported by its own go-action.
        const bool ownTrait = action && *action == DailyGoalContext::GoAction::WATCH_AD;
        if (!ownTrait && !DailyGoalContext::isKnownTrait(*trait)) {
            fields.fail("_trait", shown(Json(*trait)) + " is not a trait the game reports; use one of " +
                                      joined(DailyGoalContext::traitVocabulary()));
        }
        // Set even if it was just reported, because the description check below reads it back from
        // the goal.
        goal.setTrait(*trait);
    }
    if (auto description = fields.text("_description")) {
        if (description->find("{y}") != std::string::npos && goal.trait() != "win") {
            fields.fail("_description", "{y} is the least payout a \"win\" goal counts; trait " +
                                            shown(Json(goal.trait())) + " has none");
        }
        goal.setDescription(*description);
    }
    if (auto target = fields.integer("_progressToComplete", 1, INT32_MAX)) goal.setProgressToComplete(*target);
    if (auto every = fields.integer("_showNotifEveryX", 0, INT32_MAX, false)) goal.setShowNotifEveryX(*every);
    if (auto slot = fields.name("_objectiveIndex", 0, 20, objectiveName, "a slot")) goal.setObjectiveIndex(*slot);
    if (fields.find("_iconSprite") != nullptr) {
        if (auto icon = fields.artPath("_iconSprite", true)) goal.setIconSprite(*icon);
    }
    if (fields.find("_information") != nullptr) {
        if (auto info = fields.text("_information")) goal.setInformation(*info);
    }
    if (auto autoCollect = fields.flag("_autoCollect")) goal.setAutoCollect(*autoCollect);
    // The owner is the starting value, and _location can change it only where the owner is NONE. A
    // goal in the list of CARAVAN that names FRONTIER is reported and stays with CARAVAN; in the
    // daily goals file a goal may name whichever location it likes.
    goal.setLocation(owner);
    if (fields.find("_location") != nullptr) {
        if (auto location = fields.name("_location", 0, kLocationCount, locationName, "a location", false)) {
            if (owner != Location::NONE && *location != owner) {
                fields.fail("_location", std::string(toString(*location)) + " in the list of " + toString(owner) +
                                             "; a room's goals are bound to that room");
            } else {
                goal.setLocation(*location);
            }
        }
    }
    return fields.faults().count() == before;
}

std::vector<DailyGoalContext> readGoalList(Faults& faults, const std::string& entry, const Json& list,
                                           const std::string& prefix, Location owner) {
    std::vector<DailyGoalContext> goals;
    for (std::size_t i = 0; i < list.size(); ++i) {
        DailyGoalContext goal;
        const std::string label = goalLabel(prefix, i, list[i]);
        if (!list[i].is_object()) {
            // Without an entry name the goal is an entry of its own and its label takes that
            // place; inside a room the label becomes the path behind the room's entry.
            if (entry.empty()) faults.at(label, "expected an object, got " + shown(list[i]));
            else faults.at(entry, label + ": expected an object, got " + shown(list[i]));
        } else if (entry.empty()) {
            readGoal(Fields(faults, label, list[i]), owner, goal);
        } else {
            readGoal(Fields(faults, entry, list[i], label), owner, goal);
        }
        // A goal is added for each element, even one that is not an object, so the index in this
        // vector is the index in the file. checkDailyGoals() builds its messages from that index.
        goals.push_back(std::move(goal));
    }
    return goals;
}

void readDailyGoals(const Fields& entry, LocationContext& out) {
    const Json* list = entry.array("_dailyGoals", false);
    if (list == nullptr) return;
    // Takes the owner from out, so the location has to be set on it before this runs.
    out.setDailyGoals(readGoalList(entry.faults(), entry.entry(), *list, "_dailyGoals", out.location()));
}

void readSounds(const Fields& entry, LocationContext& out) {
    // The flag goes first because the check on an empty clip list below asks out for it.
    if (auto incremental = entry.flag("_usesIncrementalSounds")) out.setUsesIncrementalSounds(*incremental);
    if (auto win = entry.name("_winSound", 0, SoundManager::kSoundCount, soundName, "a sound")) {
        out.setWinSound(*win);
    }
    if (auto lose = entry.name("_loseSound", 0, SoundManager::kSoundCount, soundName, "a sound")) {
        out.setLoseSound(*lose);
    }

    std::optional<Fields> sounds = entry.object("_locationSounds");
    if (!sounds) return;
    sounds->rejectUnknown({"_ballSounds"});
    const Json* clips = sounds->array("_ballSounds");
    if (clips == nullptr) return;
    std::vector<std::string> names;
    for (std::size_t i = 0; i < clips->size(); ++i) {
        const Json& clip = (*clips)[i];
        if (!clip.is_string() || clip.get_ref<const std::string&>().empty()) {
            sounds->fail("_ballSounds[" + std::to_string(i) + "]",
                         "expected a clip name, got " + shown(clip));
            continue;
        }
        names.push_back(clip.get<std::string>());
    }
    // With rising sounds a matched number plays one of these; an empty list would be a silent table.
    if (out.usesIncrementalSounds() && clips->empty()) {
        // The condition looks at the list in the file and not at names, so a list whose clips were
        // all refused is not reported a second time.
        sounds->fail("_ballSounds",
                     "the table plays these on every match (_usesIncrementalSounds); name at "
                     "least one clip");
    }
    out.setLocationSounds(LocationSoundContextAsset(std::move(names)));
}

void readMiniGame(const Fields& entry, Location location, LocationContext& out, const MiniGamesContext& miniGames) {
    // The room decides which game is allowed; the file only confirms it. The kind, the asset and
    // the multiplier list are each checked against expected, and what passes goes into a fresh
    // context, so a refused part stays at its default.
    const MiniGameContext::MiniGame expected = miniGameOf(location);
    const std::string roomName = LocationContextExtensions::getDisplayName(location);
    if (expected == MiniGameContext::MiniGame::NONE) {
        if (entry.find("_miniGame") != nullptr) {
            entry.fail("_miniGame", roomName +
                                        " has no bonus game (red balls double the payout there); "
                                        "remove the key");
        }
        return;
    }
    std::optional<Fields> game = entry.object("_miniGame");
    if (!game) return;
    game->rejectUnknown({"_miniGame", "_assetPath", "_payoutMultiplier"});
    MiniGameContext context;
    const std::string identifier = MiniGameContextExtensions::toIdentifier(expected);
    if (auto kind = game->text("_miniGame")) {
        const MiniGameContext::MiniGame named = MiniGameContextExtensions::toMiniGame(*kind);
        if (named != expected) {
            game->fail("_miniGame", "the bonus game of " + roomName + " is \"" + identifier + "\", got " +
                                        shown(Json(*kind)));
        } else {
            context.setMiniGame(named);
        }
    }
    if (auto asset = game->text("_assetPath")) {
        if (MiniGame::miniGameAt(*asset) != expected) {
            game->fail("_assetPath", shown(Json(*asset)) + " builds no " + identifier + " (the game is at \"" +
                                         MiniGame::assetPathOf(expected) + "\")");
        } else {
            context.setAssetPath(*asset);
        }
    }
    if (const Json* list = game->array("_payoutMultiplier")) {
        const int needed = GameContent::requiredMultiplierCount(expected, miniGames);
        std::vector<float> multipliers;
        bool ok = true;
        // A bad multiplier is reported and skipped, which leaves multipliers shorter than the
        // list. That is why the length test uses the list, so that one bad entry is not also
        // counted as missing, and why the order test runs only while ok holds, when the indexes of
        // both agree.
        for (std::size_t i = 0; i < list->size(); ++i) {
            const Json& m = (*list)[i];
            if (!m.is_number() || !std::isfinite(m.get<double>()) || m.get<double>() < 0 ||
                m.get<double>() > 100000) {
                game->fail("_payoutMultiplier[" + std::to_string(i) + "]",
                           "expected a multiplier of the bet 0..100000, got " + shown(m));
                ok = false;
                continue;
            }
            multipliers.push_back(m.get<float>());
        }
        if (static_cast<int>(list->size()) != needed) {
            game->fail("_payoutMultiplier", "the " + identifier + " reads " + std::to_string(needed) +
                                                " multipliers, got " + std::to_string(list->size()));
            ok = false;
        }
        // Every game but the fish pick replaces its winnings with the entry its progress reaches; a
        // list that falls would pay less for getting further.
        const bool replaces = expected != MiniGameContext::MiniGame::SEA_OF_TREASURES;
        // For NEANDERTHAL the list 9, 1, 2, 3, 4, 5 passes, as the first comparison is entry 2
        // against entry 1. With firstRead 0 the drop from 9 to 1 would be reported, although entry
        // 0 plays no part in a payout.
        const std::size_t firstRead = expected == MiniGameContext::MiniGame::NEANDERTHAL ? 1 : 0;
        if (ok && replaces) {
            for (std::size_t i = firstRead + 1; i < multipliers.size(); ++i) {
                if (multipliers[i] < multipliers[i - 1]) {
                    game->fail("_payoutMultiplier[" + std::to_string(i) + "]",
                               "falls from " + shown((*list)[i - 1]) + " to " + shown((*list)[i]) +
                                   "; the " + identifier + " replaces its winnings, so getting further would pay less");
                    ok = false;
                }
            }
        }
        if (ok) context.setPayoutMultiplier(std::move(multipliers));
    }
    out.setMiniGame(std::move(context));
}

void readColours(const Fields& entry, LocationContext& out) {
    struct Colour {
        const char* key;
        void (LocationContext::*set)(engine::Color);
    };
    // Pairs each key with its setter so that one loop reads them all. A colour added here also
    // needs its key in the list of known keys in readLocation().
    static const Colour kColours[] = {
        {"_boardItemNormalTextColor", &LocationContext::setBoardItemNormalTextColor},
        {"_boardItemWinTextColor", &LocationContext::setBoardItemWinTextColor},
        {"_boardItemSelectedTextColor", &LocationContext::setBoardItemSelectedTextColor},
        {"_boardItemSelectedColor", &LocationContext::setBoardItemSelectedColor},
        {"_boardItemNormalColor", &LocationContext::setBoardItemNormalColor},
        {"_boardItemWinColor", &LocationContext::setBoardItemWinColor},
        {"_backgroundColor", &LocationContext::setBackgroundColor},
    };
    for (const Colour& colour : kColours) {
        if (auto value = entry.colour(colour.key)) (out.*colour.set)(*value);
    }
}

// Position in the file counted from 1, so entry n is the location with value n.
std::string entryLabel(std::size_t index, const Json& item) {
    // The label names the room as well as the position. A recognised _location wins, and otherwise
    // the room that belongs at this position is named, so an entry with a misspelt _location still
    // reads as a room. Past the last position, an entry without a recognised name shows only its
    // number.
    std::string label = "entry " + std::to_string(index + 1);
    std::optional<Location> named;
    if (item.is_object()) {
        auto it = item.find("_location");
        if (it != item.end() && it->is_string()) {
            for (int v = kFirstLocation; v <= kLastLocation; ++v) {
                if (it->get_ref<const std::string&>() == toString(static_cast<Location>(v)))
                    named = static_cast<Location>(v);
            }
        }
    }
    const int position = static_cast<int>(index) + 1;
    if (!named && position >= kFirstLocation && position <= kLastLocation)
        named = static_cast<Location>(position);
    if (named) label += std::string(" (") + toString(*named) + ")";
    return label;
}

LocationContext readLocation(Faults& faults, std::size_t index, const Json& item,
                             std::vector<std::optional<std::size_t>>& seen, const MiniGamesContext& miniGames) {
    LocationContext out;
    const std::string label = entryLabel(index, item);
    if (!item.is_object()) {
        faults.at(label, "expected an object, got " + shown(item));
        return out;
    }
    Fields entry(faults, label, item);
    entry.rejectUnknown({"_displayName",
                         "_location",
                         "_background",
                         "_achievementPrefix",
                         "_achievementSpriteSheet",
                         "_icon",
                         "_unlockLevel",
                         "_maxSelects",
                         "_achievementPayout",
                         "_achievements",
                         "_dailyGoals",
                         "_locationSounds",
                         "_winSound",
                         "_loseSound",
                         "_miniGame",
                         "_defaultAnimStyle",
                         "_usesIncrementalSounds",
                         "_boardItemNormalTextColor",
                         "_boardItemWinTextColor",
                         "_boardItemSelectedTextColor",
                         "_boardItemSelectedColor",
                         "_boardItemNormalColor",
                         "_boardItemWinColor",
                         "_backgroundColor"});

    // The lobby's scroll position and every saved "lastLocation" assume entry n is location n.
    const int position = static_cast<int>(index) + 1;
    // NONE until the entry has claimed a room that no earlier entry holds. The checks tied to a
    // room are skipped while it is NONE, so a repeated or misspelt _location does not bring a
    // string of follow-on faults.
    Location location = Location::NONE;
    if (auto named = entry.name("_location", kFirstLocation, kLocationCount, locationName, "a location")) {
        const std::size_t value = static_cast<std::size_t>(*named);
        // seen maps a location value to the index of the entry that claimed it, and is shared by
        // the entries of the file. The first claim stands; the + 1 turns the stored index into the
        // position the labels use.
        if (seen[value]) {
            entry.fail("_location", std::string(toString(*named)) + " is already entry " +
                                        std::to_string(*seen[value] + 1));
        } else {
            seen[value] = index;
            location = *named;
            // A room in the wrong place is still accepted as that room, so the rest of the entry
            // is checked against the right names and games. With the first two entries swapped,
            // both are reported here and neither counts as missing.
            if (static_cast<int>(*named) != position) {
                const std::string expected =
                    position <= kLastLocation
                        ? std::string("expected ") + toString(static_cast<Location>(position)) + " here"
                        : std::string("expected no entry here");
                entry.fail("_location", expected + " (the list is ordered by location value from 1), got \"" +
                                            toString(*named) + "\"");
            }
        }
        out.setLocation(location);
    }

    if (auto displayName = entry.text("_displayName")) {
        const std::string fixed = LocationContextExtensions::getDisplayName(location);
        // Goals, challenges and analytics find a room by this name.
        if (location != Location::NONE && *displayName != fixed) {
            entry.fail("_displayName", "expected \"" + fixed + "\" (the fixed name of " + toString(location) +
                                           "), got " + shown(Json(*displayName)));
        }
        out.setDisplayName(*displayName);
    }
    // The prefix follows from the room. The key may be left out, which stores the derived prefix;
    // when given for a known room it has to repeat it, because readAchievements() builds the
    // allowed counters from the derived one.
    const std::string prefix = LocationContextExtensions::getAchievementPrefix(location);
    if (auto given = entry.text("_achievementPrefix", false)) {
        if (location != Location::NONE && *given != prefix) {
            entry.fail("_achievementPrefix", "the counters of " + std::string(toString(location)) +
                                                 " are kept under \"" + prefix + "\", got " +
                                                 shown(Json(*given)) + " (or leave the key out)");
        }
        out.setAchievementPrefix(*given);
    } else {
        out.setAchievementPrefix(prefix);
    }

    if (auto path = entry.artPath("_background", true)) out.setBackground(*path);
    if (auto path = entry.artPath("_icon", true)) out.setIcon(*path);
    if (auto path = entry.artPath("_achievementSpriteSheet", false)) out.setAchievementSpriteSheet(*path);
    if (auto level = entry.integer("_unlockLevel", 1, kMaxUnlockLevel)) out.setUnlockLevel(*level);
    if (auto picks = entry.integer("_maxSelects", 1, KenoPayouts::MAX_PICKS)) out.setMaxSelects(*picks);
    if (auto style = entry.name("_defaultAnimStyle", 0, velmora::system::kAnimationStylesCount, styleName,
                                "an animation style")) {
        if (*style == AnimationStyles::DEFAULT) {
            // DEFAULT is the player's "use the room's own style"; the room has to name one.
            entry.fail("_defaultAnimStyle", "DEFAULT means \"the location's own style\"; name the style");
        } else {
            out.setDefaultAnimStyle(*style);
        }
    }

    readAchievementPayout(entry, out);
    // Without a room, the counters and the bonus game to check against are unknown; readMiniGame()
    // would take NONE for a room without a bonus game and reject the key.
    if (location != Location::NONE) readAchievements(entry, location, out);
    readDailyGoals(entry, out);
    readSounds(entry, out);
    if (location != Location::NONE) readMiniGame(entry, location, out, miniGames);
    readColours(entry, out);
    return out;
}

}  // namespace

// Gives the exact length that readMiniGame() demands of a room's multiplier list. The constants
// have to follow the rules of the games: one entry too few would leave a reachable result without
// a payout. SEA_OF_TREASURES is the one whose length comes from loaded data, and a game without a
// case gets 0, so that a list with entries would be refused.
int GameContent::requiredMultiplierCount(MiniGameContext::MiniGame miniGame, const MiniGamesContext& miniGames) {
    using M = MiniGameContext::MiniGame;
    switch (miniGame) {
        // Three races of 0…3 points each: index points − 1 for 1…9 points.
        case M::FRONTIER: return 9;
        // Growth 1…8 over at most four spins: index growth − 1.
        case M::OLD_GROVE: return 8;
        // One per pick the fish game's rounds allow (index = picks made before).
        case M::SEA_OF_TREASURES: return miniGames.fishPaidPicks();
        // The pick-an-object family reads the entries its success count reaches.
        case M::OMEGA_CENTAURI: return 4;
        case M::THE_LOST_CITY: return 5;
        case M::CARAVAN: return 4;
        // Entry 0 is never read: the first egg already pays entry 1.
        case M::NEANDERTHAL: return 6;
        case M::HRODIJORD: return 5;
        case M::NONE: break;
    }
    return 0;
}

bool GameContent::parseLocations(std::string_view text, std::vector<LocationContext>& out,
                                 std::vector<std::string>& errors, const std::string& source,
                                 const MiniGamesContext* miniGames) {
    // The caller may pass rules that are not in force yet. load() does so, since it installs its
    // own only after the files have passed; a null pointer stands for the current ones.
    const MiniGamesContext& bonus = miniGames != nullptr ? *miniGames : MiniGamesContext::current();
    Faults faults(source, errors);
    std::optional<Json> json = parseWhole(faults, text, Json::value_t::array, "an array of locations");
    if (!json) return false;
    std::vector<std::optional<std::size_t>> seen(kLocationCount);
    std::vector<LocationContext> locations;
    for (std::size_t i = 0; i < json->size(); ++i)
        locations.push_back(readLocation(faults, i, (*json)[i], seen, bonus));

    std::vector<std::string> missing;
    for (int v = kFirstLocation; v <= kLastLocation; ++v) {
        if (!seen[static_cast<std::size_t>(v)]) missing.emplace_back(toString(static_cast<Location>(v)));
    }
    if (!missing.empty()) {
        faults.file(std::to_string(json->size()) + " entries; the lobby needs one for each location from " +
                    toString(static_cast<Location>(kFirstLocation)) + " to " +
                    toString(static_cast<Location>(kLastLocation)) +
                    ", in that order (missing: " + joined(missing) + ")");
    }
    bool opensAtOne = false;
    for (const LocationContext& location : locations) opensAtOne = opensAtOne || location.unlockLevel() == 1;
    if (!locations.empty() && !opensAtOne) {
        faults.file("no location has _unlockLevel 1; a new player would have nowhere to play");
    }
    // Handed over even when entries had faults; only a document refused by parseWhole() leaves out
    // untouched. load() still needs the rooms to check the daily goals against, and the return
    // value tells whether the file passed.
    out = std::move(locations);
    return faults.count() == 0;
}

bool GameContent::parseDailyGoals(std::string_view text, DailyGoalsFile& out, std::vector<std::string>& errors,
                                  const std::string& source) {
    Faults faults(source, errors);
    std::optional<Json> json = parseWhole(faults, text, Json::value_t::object,
                                          "an object with \"_dailyGoals\" and the two tier rewards");
    if (!json) return false;
    // The whole document acts as a single entry called "file", so faults in the tier rewards read
    // as "file: _dailyGoalsTierOneReward._coins" behind the file name.
    Fields top(faults, "file", *json);
    top.rejectUnknown({"_dailyGoals", "_dailyGoalsTierOneReward", "_dailyGoalsTierTwoReward"});
    if (const Json* list = top.array("_dailyGoals")) {
        // An empty entry name makes readGoalList() use each goal's own label as the entry, and
        // NONE leaves the goals free to name a location themselves.
        out.goals = readGoalList(faults, "", *list, "entry", Location::NONE);
    }
    auto readTier = [&](const char* key, DailyTierRewardContext& tier) {
        std::optional<Fields> fields = top.object(key);
        if (!fields) return;
        fields->rejectUnknown({"_coins", "_powerups"});
        // _coins is a percentage of the collect bonus.
        if (auto coins = fields->integer("_coins", 0, 100000)) tier._coins = *coins;
        if (auto powerups = fields->integer("_powerups", 0, 1000)) tier._powerups = *powerups;
    };
    readTier("_dailyGoalsTierOneReward", out.tierOne);
    readTier("_dailyGoalsTierTwoReward", out.tierTwo);
    return faults.count() == 0;
}

bool GameContent::checkDailyGoals(const std::vector<DailyGoalContext>& goals,
                                  const std::vector<LocationContext>& locations, std::vector<std::string>& errors) {
    const std::size_t before = errors.size();
    struct Entry {
        std::string where;
        const DailyGoalContext* goal;
        Location owner;
    };
    // Goals from the shared file and from the rooms go into one list, as the id and slot rules
    // cover both together. The entries point into the two arguments, which must not change during
    // the check.
    std::vector<Entry> all;
    for (std::size_t i = 0; i < goals.size(); ++i) {
        all.push_back({std::string(DAILY_GOALS_FILE) + ": entry " + std::to_string(i) + " (" + goals[i].uniqueID() + ")",
                       &goals[i], Location::NONE});
    }
    for (std::size_t l = 0; l < locations.size(); ++l) {
        const auto& list = locations[l].dailyGoals();
        for (std::size_t i = 0; i < list.size(); ++i) {
            all.push_back({std::string(LOCATIONS_FILE) + ": entry " + std::to_string(l + 1) + " (" +
                               toString(locations[l].location()) + "): _dailyGoals[" + std::to_string(i) + "] (" +
                               list[i].uniqueID() + ")",
                           &list[i], locations[l].location()});
        }
    }
    auto unlockLevel = [&](Location location) {
        // A room that is not in the list counts as locked for good, so a goal bound to it never
        // serves a new player.
        for (const LocationContext& context : locations) {
            if (context.location() == location) return context.unlockLevel();
        }
        return INT32_MAX;
    };
    // A saved goal finds its definition by id alone.
    for (std::size_t a = 0; a < all.size(); ++a) {
        // Compares only with earlier goals and stops at the first match: of three goals with one
        // id, the second and the third each get one line, both pointing at the first. Empty ids
        // are skipped because readGoal() has already reported them.
        for (std::size_t b = 0; b < a; ++b) {
            if (all[a].goal->uniqueID() == all[b].goal->uniqueID() && !all[a].goal->uniqueID().empty()) {
                // Drops the colon after the file name, so that the other goal's "name: entry 3
                // (id)" reads as "name entry 3 (id)" within the sentence. The + 2 steps over the
                // colon and the space.
                errors.push_back(all[a].where + ": _uniqueID: \"" + all[a].goal->uniqueID() + "\" is also " +
                                 all[b].where.substr(0, all[b].where.find(':')) + " " +
                                 all[b].where.substr(all[b].where.find(':') + 2));
                break;
            }
        }
    }
    auto isBet = [](const DailyGoalContext& goal) { return goal.trait() == "bet_100" || goal.trait() == "bet_1000"; };
    for (int slot = 0; slot < DailyGoalManager::NUM_DAILY_GOALS; ++slot) {
        const auto index = static_cast<DailyGoalContext::ObjectiveIndex>(slot);
        bool levelOne = false;
        const Entry* bet100 = nullptr;
        const Entry* bet1000 = nullptr;
        // Slots are checked one at a time over the whole list. levelOne looks for a goal a new
        // player can be given; bet100 and bet1000 remember the first goal of each kind, so that
        // the message can say where it is. A bet goal does not count towards levelOne, whatever
        // room it is bound to.
        for (const Entry& entry : all) {
            if (entry.goal->objectiveIndex() != index) continue;
            if (entry.goal->trait() == "bet_100" && bet100 == nullptr) bet100 = &entry;
            if (entry.goal->trait() == "bet_1000" && bet1000 == nullptr) bet1000 = &entry;
            if (!isBet(*entry.goal) &&
                (entry.goal->location() == Location::NONE || unlockLevel(entry.goal->location()) <= 1))
                levelOne = true;
        }
        if (!levelOne) {
            errors.push_back(std::string(DAILY_GOALS_FILE) + ": _dailyGoals: _objectiveIndex: no goal for slot " +
                             toString(index) +
                             " that a level-1 player can be given (one without a bet trait, bound to no room or "
                             "to one open from level 1)");
        }
        // True when exactly one of the pair is there. A slot with neither or with both passes; one
        // with just a bet_100 goal is reported at that goal.
        if ((bet100 == nullptr) != (bet1000 == nullptr)) {
            const Entry* has = bet100 != nullptr ? bet100 : bet1000;
            errors.push_back(has->where + ": _trait: slot " + toString(index) + " has a \"" + has->goal->trait() +
                             "\" goal but no \"" + (bet100 != nullptr ? "bet_1000" : "bet_100") +
                             "\" one; bet goals trade places by level and need both");
        }
    }
    return errors.size() == before;
}

bool GameContent::parseAchievementRewards(std::string_view text, std::vector<int>& out,
                                          std::vector<std::string>& errors, const std::string& source) {
    Faults faults(source, errors);
    std::optional<Json> json =
        parseWhole(faults, text, Json::value_t::object, "an object with \"_achievementRewards\"");
    if (!json) return false;
    // Unknown keys are reported but do not stop the reading; the final count makes the result
    // false even if the rewards themselves are fine, and out has been set by then.
    for (const auto& [key, value] : json->items()) {
        if (key != "_achievementRewards") faults.at(key, "unknown key (a typo?)");
    }
    auto it = json->find("_achievementRewards");
    if (it == json->end()) {
        faults.at("_achievementRewards", "missing");
        return false;
    }
    const Json& list = *it;
    std::vector<int> rewards;
    bool ok = list.is_array() && list.size() == static_cast<std::size_t>(kBadgeLevels);
    if (ok) {
        for (const Json& r : list) {
            // The order of the tests matters: get<int>() is reached only after the double has
            // passed the range, so an oversized number is refused and not converted. Each reward
            // has to exceed the one before: 100, 200, 200, 400 stops at the third.
            if (!(r.is_number_integer() || r.is_number_unsigned()) || r.get<double>() < 1 ||
                r.get<double>() > INT32_MAX || (!rewards.empty() && r.get<int>() <= rewards.back())) {
                ok = false;
                break;
            }
            rewards.push_back(r.get<int>());
        }
    }
    if (!ok) {
        faults.at("_achievementRewards",
                  "expected four ascending whole coin amounts of at least 1 (BRONZE, SILVER, GOLD, DIAMOND), "
                  "got " +
                      (list.is_array() ? engine::dumpJson(list) : shown(list)));
        return false;
    }
    out = std::move(rewards);
    return faults.count() == 0;
}

bool GameContent::parseIaps(std::string_view text, std::vector<IAPContext>& out, std::vector<std::string>& errors,
                            const std::string& source) {
    using Type = CurrencyContext::CurrencyType;
    Faults faults(source, errors);
    std::optional<Json> json = parseWhole(faults, text, Json::value_t::array, "an array of store packs");
    if (!json) return false;
    // Filled to one side and moved to out only if the file has no fault, so a bad price list
    // leaves the caller's packs untouched.
    std::vector<IAPContext> packs;
    std::set<std::string> skus;
    // Counts packs with the piggy bank's sku even when they are faulty, so a mistake in that pack
    // is not followed by a line saying it is missing.
    int piggyPacks = 0;
    for (std::size_t i = 0; i < json->size(); ++i) {
        const Json& item = (*json)[i];
        std::string entry = "entry " + std::to_string(i);
        if (!item.is_object()) {
            faults.at(entry, "expected an object, got " + shown(item));
            continue;
        }
        if (auto sku = item.find("_sku"); sku != item.end() && sku->is_string())
            entry += " (" + sku->get<std::string>() + ")";
        Fields fields(faults, entry, item);
        fields.rejectUnknown({"_showName", "_iaptype", "_icon", "_productImage", "_sku", "_cost", "_extraText",
                              "_iaptag", "_currencies", "_showInStore"});
        const int faultsBefore = faults.count();
        IAPContext pack;
        if (auto name = fields.text("_showName")) pack._showName = *name;
        if (auto type = fields.name<Type>("_iaptype", 0, 3, &toString, "a currency")) pack._iaptype = *type;
        if (fields.find("_icon") != nullptr) {
            if (auto icon = fields.artPath("_icon", true)) pack._icon = *icon;
        }
        if (fields.find("_productImage") != nullptr) {
            if (auto image = fields.artPath("_productImage", true)) pack._productImage = *image;
        }
        if (auto sku = fields.text("_sku")) {
            if (!skus.insert(*sku).second) fields.fail("_sku", "\"" + *sku + "\" is already used by an earlier pack");
            pack._sku = *sku;
        }
        if (const Json* cost = fields.required("_cost")) {
            const double dollars = cost->is_number() ? cost->get<double>() : 0;
            const double cents = dollars * 100;
            // Multiplying by 100 can miss a whole number by a tiny rounding error, hence the
            // tolerance: 4.99 gives about 499 and passes, while 4.995 gives about 499.5 and is
            // refused. The 0 used for a value that is not a number never reaches the pack.
            if (!cost->is_number() || !(dollars > 0) || dollars > 10000 || std::abs(cents - std::round(cents)) > 1e-6) {
                fields.fail("_cost", "expected a price in dollars above 0 with at most two decimals, got " +
                                         shown(*cost));
            } else {
                pack._cost = static_cast<float>(dollars);
            }
        }
        // Read without text(), because an empty string is allowed here.
        if (const Json* extra = fields.find("_extraText")) {
            if (!extra->is_string()) {
                fields.fail("_extraText", "expected a text, got " + shown(*extra));
            } else {
                pack._extraText = extra->get<std::string>();
            }
        }
        if (fields.find("_iaptag") != nullptr) {
            if (auto tag = fields.name<IAPContext::IAPTags>("_iaptag", 0, 5, &toString, "a badge")) pack._iaptag = *tag;
        }
        if (const Json* currencies = fields.array("_currencies")) {
            for (std::size_t c = 0; c < currencies->size(); ++c) {
                const std::string key = "_currencies[" + std::to_string(c) + "]";
                const Json& currency = (*currencies)[c];
                if (!currency.is_object()) {
                    fields.fail(key, "expected an object, got " + shown(currency));
                    continue;
                }
                Fields amount(faults, entry, currency, key);
                amount.rejectUnknown({"_type", "_denomination"});
                auto type = amount.name<Type>("_type", 1, 3, &toString, "COINS or POWERUPS");
                auto denomination = amount.integer("_denomination", 1, INT32_MAX);
                if (type && denomination) pack._currencies.emplace_back(*type, *denomination);
            }
            // Looks at the list in the file, so a pack whose only currency was refused is not also
            // called empty.
            if (currencies->empty() && pack._iaptype != Type::NONE)
                fields.fail("_currencies", "a pack of type " + std::string(toString(pack._iaptype)) +
                                               " must grant something (only type NONE may be empty)");
        }
        if (auto inStore = fields.flag("_showInStore")) pack._showInStore = *inStore;
        // The piggy bank's pack is found by its sku alone. The tests read the finished pack and
        // not the JSON, so for a key that was left out the default of IAPContext is what counts.
        if (pack._sku == IAPContext::PIGGY_SKU) {
            ++piggyPacks;
            if (pack._iaptype != Type::NONE) fields.fail("_iaptype", "the piggy bank's pack must be of type NONE");
            if (pack._showInStore) fields.fail("_showInStore", "the piggy bank's pack must be false (off the store page)");
        }
        if (faults.count() == faultsBefore) packs.push_back(std::move(pack));
    }
    if (piggyPacks == 0)
        faults.file(std::string("_sku: no pack \"") + IAPContext::PIGGY_SKU + "\" (the piggy bank has nothing to sell)");
    if (faults.count() != 0) return false;
    out = std::move(packs);
    return true;
}

// Returns true only if this call added no line to errors, which may hold lines from before. A file
// that fails does not stop the others, so out can be partly filled when the result is false.
bool GameContent::load(const std::string& dir, GameContent& out, std::vector<std::string>& errors) {
    const std::size_t before = errors.size();

    // What parse returns is dropped: the parsers append their faults to errors, and the size
    // comparison at the end decides. An unreadable file costs one line and its parser is not
    // called.
    auto readContentFile = [&](const char* name, auto&& parse) {
        const std::string path = ContentDirectory::join(dir, name);
        std::optional<std::string> text = ContentDirectory::readFile(path);
        if (!text) {
            errors.push_back(std::string(name) + ": cannot be read at " + path);
            return;
        }
        parse(*text);
    };
    // The bonus games first: the fish multiplier list is checked against its rounds.
    readContentFile(MiniGamesContext::FILE_NAME,
                    [&](const std::string& text) { MiniGamesContext::parse(text, out.miniGames, errors); });
    // Checks against the bonus rules just read and not the current ones, which may belong to an
    // earlier load.
    readContentFile(LOCATIONS_FILE, [&](const std::string& text) {
        parseLocations(text, out.locations, errors, LOCATIONS_FILE, &out.miniGames);
    });
    readContentFile(ACHIEVEMENT_REWARDS_FILE, [&](const std::string& text) {
        parseAchievementRewards(text, out.achievementRewards, errors);
    });
    readContentFile(DAILY_GOALS_FILE, [&](const std::string& text) {
        // Parsed into a local and taken over only when clean. The cross check runs only then, as
        // half-read goals would bring misleading lines about empty slots, and it needs
        // out.locations from the step above.
        DailyGoalsFile goals;
        if (parseDailyGoals(text, goals, errors)) {
            out.dailyGoals = std::move(goals.goals);
            out.dailyGoalsTierOneReward = goals.tierOne;
            out.dailyGoalsTierTwoReward = goals.tierTwo;
            checkDailyGoals(out.dailyGoals, out.locations, errors);
        }
    });

    readContentFile(TimedChallengeScreenContext::FILE_NAME, [&](const std::string& text) {
        TimedChallengeScreenContext::parse(text, TimedChallengeScreenContext::current(), errors);
    });
    readContentFile(IAPS_FILE, [&](const std::string& text) { parseIaps(text, out.iaps, errors); });
    readContentFile(BonusSpinWheelContext::FILE_NAME, [&](const std::string& text) {
        BonusSpinWheelContext::parse(text, out.bonusSpinWheel, errors);
    });

    using velmora::system::PopupContextLoader;
    readContentFile(PopupContextLoader::kFileName, [&](const std::string& text) {
        PopupContextLoader::Result popups = PopupContextLoader::parse(text, PopupContextLoader::kFileName);
        if (popups.ok) {
            out.popups = std::move(popups.popups);
        } else {
            for (std::string& line : popups.errors) errors.push_back(std::move(line));
        }
    });

    // The settings file may leave keys out, but it has to be there: a build without it would talk to
    // the built-in server address.
    AppSettings settings;
    // A fresh object is used and not AppSettings::instance(), so environment variables play no
    // part in what is checked and stored. AppSettings::load() words a missing file as a fallback
    // to the built-in settings, which does not fit here, so presence is tested first.
    const std::string settingsPath = ContentDirectory::join(dir, AppSettings::FILE_NAME);
    if (!ContentDirectory::readFile(settingsPath)) {
        errors.push_back(std::string(AppSettings::FILE_NAME) + ": cannot be read at " + settingsPath);
    } else if (!settings.load(settingsPath)) {
        for (const std::string& line : settings.errors()) errors.push_back(line);
    }
    out.settings = settings;

    out.service = ServiceContent::defaults();
    ServiceContent::load(dir, out.service, errors);

    // Parser results were mostly ignored above, so the line count is what decides. Returning
    // before setCurrent() keeps the earlier bonus game rules in force when a load fails.
    if (errors.size() != before) return false;
    // The games' layouts are built from it whenever a red ball opens one.
    MiniGamesContext::setCurrent(out.miniGames);
    return true;
}

// Works on its own copy of base and returns it. Fields not assigned here keep what the caller put
// in, and this object keeps its own lists, so it can supply another game later.
velmora::system::MainGame::Content GameContent::mainGameContent(
    velmora::system::MainGame::Content base) const {
    base.locations = locations;
    base.achievementRewards = achievementRewards;
    base.dailyGoals = dailyGoals;
    base.iaps = iaps;
    base.bonusSpinWheelContext = bonusSpinWheel;
    return base;
}
