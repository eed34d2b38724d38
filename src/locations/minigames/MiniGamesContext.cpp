/*
 * Turns the text of minigames.json into a checked set of layout values and holds the set in use.
 * parse looks up each game's object by name, wraps it in an Entry and hands it to that game's
 * reader, which copies a field into the result only once its checks have passed. Faults are
 * collected as lines, not thrown, so one run reports as many as it can. The number of lines
 * decides success, so a reader that refuses a value must also log it. parse does not install
 * anything; setCurrent does that separately.
 */
#include "locations/minigames/MiniGamesContext.h"

#include "engine/Json.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace {

using engine::Json;

// Equals familySuccessesToEnd for OMEGA_CENTAURI: one success per round.
constexpr int kPlanetRounds = 4;
// The family games need one object per success; the caravan one more, for the rock it reveals at
// the end. More than this does not fit the layouts.
constexpr int kMostObjects = 12;

MiniGamesContext& currentContext() {
    // Built on first use with the header's defaults, so current() has values before setCurrent is
    // called. setCurrent assigns into this same object: a reference from current() stays valid and
    // shows the new values, but pointers to list elements do not survive it.
    static MiniGamesContext context;
    return context;
}

// Containers are named instead of dumped, which keeps the fault line short.
std::string shown(const Json& json) {
    if (json.is_array()) return "an array";
    if (json.is_object()) return "an object";
    return engine::dumpJson(json);
}

// One game's object together with what a fault line needs to name its place. It keeps references
// to the error list and the source and a pointer into the JSON document, so all three must outlive
// it. The reading methods use the object without a null check; parse creates an Entry only after
// finding one.
class Entry {
public:
    Entry(std::vector<std::string>& errors, const std::string& source, std::string name, const Json* object)
        : _errors(errors), _source(source), _name(std::move(name)), _object(object) {}

    void fail(const std::string& field, const std::string& message) {
        _errors.push_back(_source + ": " + _name + ": " + field + ": " + message);
    }
    bool present() const { return _object != nullptr; }

    // Unknown keys count as faults, so one of them is enough to make parse refuse the whole text.
    void rejectUnknown(std::initializer_list<const char*> known) {
        for (const auto& [key, value] : _object->items()) {
            if (std::none_of(known.begin(), known.end(), [&](const char* k) { return key == k; }))
                fail(key, "unknown key (a typo?)");
        }
    }

    // The returned pointer leads into the JSON document and is null once a fault has been logged,
    // so callers just stop without logging again.
    const Json* array(const char* key) {
        auto it = _object->find(key);
        if (it == _object->end()) {
            fail(key, "missing");
            return nullptr;
        }
        if (!it->is_array() || it->empty()) {
            fail(key, "expected a non-empty array, got " + shown(*it));
            return nullptr;
        }
        return &*it;
    }

    // Whole-valued floats count as integers: 5.0 passes, 5.5 does not. The finite test is needed
    // because infinity equals its own truncation.
    static bool isInteger(const Json& v) {
        return v.is_number_integer() || v.is_number_unsigned() ||
               (v.is_number_float() && std::isfinite(v.get<double>()) &&
                std::trunc(v.get<double>()) == v.get<double>());
    }

    // Goes on after a bad element so that each one gets its own line, but gives no list at all if
    // one was bad; a shortened list would shift the later entries. `what` is put right before the
    // range, as in "expected an angle in degrees 0..359, got 400".
    std::optional<std::vector<int>> integers(const char* key, int min, int max, const std::string& what) {
        const Json* list = array(key);
        if (list == nullptr) return std::nullopt;
        std::vector<int> out;
        bool ok = true;
        for (std::size_t i = 0; i < list->size(); ++i) {
            const Json& v = (*list)[i];
            // Compared as double before the cast below, so a number too large for int is refused
            // instead of converted.
            if (!isInteger(v) || v.get<double>() < min || v.get<double>() > max) {
                fail(std::string(key) + "[" + std::to_string(i) + "]",
                     "expected " + what + " " + std::to_string(min) + ".." + std::to_string(max) + ", got " + shown(v));
                ok = false;
                continue;
            }
            out.push_back(static_cast<int>(v.get<double>()));
        }
        return ok ? std::optional(out) : std::nullopt;
    }

    // `why` explains the lower bound in the message: 4 lamps give "expected 5..12 (one lamp per
    // success, five), got 4".
    std::optional<int> count(const char* key, int min, const std::string& why) {
        auto it = _object->find(key);
        if (it == _object->end()) {
            fail(key, "missing");
            return std::nullopt;
        }
        if (!isInteger(*it) || it->get<double>() < min || it->get<double>() > kMostObjects) {
            fail(key, "expected " + std::to_string(min) + ".." + std::to_string(kMostObjects) + " (" + why + "), got " +
                          shown(*it));
            return std::nullopt;
        }
        return static_cast<int>(it->get<double>());
    }

private:
    std::vector<std::string>& _errors;
    const std::string& _source;
    std::string _name;
    const Json* _object;
};

// The three lists are parallel, one entry per round. Each is read before the first return, so
// faults in all of them show up in one run.
void readFish(Entry& e, MiniGamesContext& out) {
    e.rejectUnknown({"fishRounds", "roundTotals", "_fishOdds"});
    auto rounds = e.integers("fishRounds", 0, MiniGamesContext::FISH_PICTURES - 1, "the highest fish index shown,");
    auto totals = e.integers("roundTotals", 1, 1000, "picks that complete the round,");
    std::optional<std::vector<float>> odds;
    if (const Json* list = e.array("_fishOdds")) {
        std::vector<float> values;
        bool ok = true;
        for (std::size_t i = 0; i < list->size(); ++i) {
            const Json& v = (*list)[i];
            if (!v.is_number() || !(v.get<double>() >= 0 && v.get<double>() <= 1)) {
                e.fail("_fishOdds[" + std::to_string(i) + "]", "expected a chance 0..1, got " + shown(v));
                ok = false;
                continue;
            }
            values.push_back(v.get<float>());
        }
        if (ok) odds = values;
    }
    if (!rounds || !totals || !odds) return;
    if (rounds->size() != totals->size() || rounds->size() != odds->size()) {
        e.fail("roundTotals", "fishRounds, roundTotals and _fishOdds need one entry per round, got " +
                                  std::to_string(rounds->size()) + ", " + std::to_string(totals->size()) + " and " +
                                  std::to_string(odds->size()));
        return;
    }
    bool ok = true;
    for (std::size_t r = 0; r < rounds->size(); ++r) {
        // The field holds the highest index, so 5 means six fish; a total of 7 for that round
        // would ask for more picks than there are fish.
        const int shownFish = (*rounds)[r] + 1;
        if ((*totals)[r] > shownFish) {
            e.fail("roundTotals[" + std::to_string(r) + "]",
                   std::to_string((*totals)[r]) + " picks, " + std::to_string(shownFish) + " fish shown");
            ok = false;
        }
    }
    if (!ok) return;
    // Stored together only after all checks, which keeps the three lists equally long.
    out.fishRounds = *rounds;
    out.roundTotals = *totals;
    out.fishOdds = *odds;
}

void readTree(Entry& e, MiniGamesContext& out) {
    e.rejectUnknown({"wheelRotations"});
    auto angles = e.integers("wheelRotations", 0, 359, "an angle in degrees");
    if (!angles) return;
    if (angles->size() != static_cast<std::size_t>(MiniGamesContext::WHEEL_SLOTS)) {
        e.fail("wheelRotations", "expected six angles (rolls 1..6), got " + std::to_string(angles->size()));
        return;
    }
    out.wheelRotations = *angles;
}

// Rounds may repeat and come in any order, but each of 0 to 3 must occur at least once.
void readSpace(Entry& e, MiniGamesContext& out) {
    e.rejectUnknown({"planetRounds"});
    auto rounds = e.integers("planetRounds", 0, kPlanetRounds - 1, "a round");
    if (!rounds) return;
    if (rounds->size() > static_cast<std::size_t>(kMostObjects)) {
        e.fail("planetRounds", "at most " + std::to_string(kMostObjects) + " planets fit, got " +
                                   std::to_string(rounds->size()));
        return;
    }
    bool ok = true;
    for (int r = 0; r < kPlanetRounds; ++r) {
        if (std::find(rounds->begin(), rounds->end(), r) == rounds->end()) {
            e.fail("planetRounds", "round " + std::to_string(r) + " has no planet; the game could not go on");
            ok = false;
        }
    }
    if (ok) out.planetRounds = *rounds;
}

void readPonies(Entry& e, MiniGamesContext& out) {
    e.rejectUnknown({"_ponies"});
    const Json* list = e.array("_ponies");
    if (list == nullptr) return;
    std::vector<std::string> names;
    std::set<std::string> seen;
    bool ok = true;
    for (std::size_t i = 0; i < list->size(); ++i) {
        const Json& v = (*list)[i];
        // The order of the tests matters: the text is read only once the value is known to be a
        // string, and only a non-empty name goes into `seen`. insert reports false for a name
        // already there.
        if (!v.is_string() || v.get_ref<const std::string&>().empty() || !seen.insert(v.get<std::string>()).second) {
            e.fail("_ponies[" + std::to_string(i) + "]", "expected a name not used before, got " + shown(v));
            ok = false;
            continue;
        }
        names.push_back(v.get<std::string>());
    }
    // Counted only when no name was refused, since a dropped name would make this total
    // misleading.
    if (ok && names.size() != static_cast<std::size_t>(MiniGamesContext::PONIES)) {
        e.fail("_ponies", "expected six ponies, got " + std::to_string(names.size()));
        ok = false;
    }
    if (ok) out.ponyNames = std::move(names);
}

}  // namespace

// The default totals 3, 3, 2, 2 give 10. With 3, 3, 5, 2 the third round pays four picks and its
// fifth ends the game, so the result is 3 + 3 + 4 = 10 and the last round is not counted.
int MiniGamesContext::fishPaidPicks() const {
    int paid = 0;
    for (std::size_t r = 0; r < roundTotals.size(); ++r) {
        if (r >= 2 && roundTotals[r] >= FISH_LATE_ROUND_PICK_LIMIT) return paid + FISH_LATE_ROUND_PICK_LIMIT - 1;
        paid += roundTotals[r];
    }
    return paid;
}

const MiniGamesContext& MiniGamesContext::current() {
    return currentContext();
}

void MiniGamesContext::setCurrent(MiniGamesContext context) {
    currentContext() = std::move(context);
}

bool MiniGamesContext::parse(std::string_view text, MiniGamesContext& out, std::vector<std::string>& errors,
                             const std::string& source) {
    // `errors` may already hold lines from the caller, so success is judged by growth, not by
    // emptiness.
    const std::size_t before = errors.size();
    std::string parseError;
    std::optional<Json> json = engine::parseJson(text, &parseError);
    if (!json) {
        errors.push_back(source + ": is not valid JSON (" + parseError + ")");
        return false;
    }
    if (!json->is_object()) {
        errors.push_back(source + ": expected an object with one entry per bonus game, got " + shown(*json));
        return false;
    }
    struct Game {
        const char* name;
        void (*read)(Entry&, MiniGamesContext&);
    };
    static const Game kGames[] = {
        {"SeaOfTreasuresMiniGame", readFish},
        {"OldGroveMiniGame", readTree},
        {"OmegaCentauriMiniGame", readSpace},
        {"TheLostCityMiniGame",
         [](Entry& e, MiniGamesContext& o) {
             e.rejectUnknown({"lamps"});
             // Without a value the default stays in `o`, which does no harm: the logged fault
             // makes parse discard the whole result.
             if (auto n = e.count("lamps", 5, "one lamp per success, five")) o.lamps = *n;
         }},
        {"HrodijordMiniGame",
         [](Entry& e, MiniGamesContext& o) {
             e.rejectUnknown({"chests"});
             if (auto n = e.count("chests", 5, "one chest per success, five")) o.chests = *n;
         }},
        {"FrontierMiniGame", readPonies},
        {"CaravanMiniGame",
         [](Entry& e, MiniGamesContext& o) {
             e.rejectUnknown({"rocks"});
             if (auto n = e.count("rocks", 5, "one rock per success, four, and one to reveal at the end")) o.rocks = *n;
         }},
        {"NeanderthalMiniGame",
         [](Entry& e, MiniGamesContext& o) {
             e.rejectUnknown({"eggs"});
             if (auto n = e.count("eggs", 5, "one egg per success, five")) o.eggs = *n;
         }},
    };
    // Filled in place of `out`, so a failed parse leaves the caller's context as it was.
    MiniGamesContext result;
    for (const auto& [key, value] : json->items()) {
        const bool known = std::any_of(std::begin(kGames), std::end(kGames),
                                       [&](const Game& g) { return key == g.name; });
        if (!known) errors.push_back(source + ": " + key + ": not a bonus game (a typo?)");
    }
    for (const Game& game : kGames) {
        auto it = json->find(game.name);
        if (it == json->end()) {
            // Every game must be present; the defaults do not stand in for a missing entry.
            errors.push_back(source + ": " + game.name + ": missing");
            continue;
        }
        if (!it->is_object()) {
            errors.push_back(source + ": " + game.name + ": expected an object, got " + shown(*it));
            continue;
        }
        Entry entry(errors, source, game.name, &*it);
        game.read(entry, result);
    }
    if (errors.size() != before) return false;
    out = std::move(result);
    return true;
}
