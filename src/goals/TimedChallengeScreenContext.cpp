/*
 * Supplies the challenge screens' texts and art paths, first from built-in values and then from
 * authored JSON. current holds the one shared record; parse lays the keys it finds over the record
 * it is given and leaves the others as they were. Faults are gathered as text lines instead of
 * stopping at the first, so one run reports as many as it can. Only text that is not a JSON object
 * ends the parse early.
 */
#include "goals/TimedChallengeScreenContext.h"

#include "engine/Json.h"

#include <fmt/format.h>

#include <set>

TimedChallengeScreenContext& TimedChallengeScreenContext::current() {
    // Built on the first call and shared from then on. The reference is writable, so a change made
    // through it is seen by later callers.
    static TimedChallengeScreenContext context = [] {
        TimedChallengeScreenContext c;
        for (const char* type : {"spin", "win", "earn"}) {
            // The first letter is enough to tell the three types apart; a new type starting with
            // "s" or "w" would land in an existing list.
            std::vector<std::string>& list = type[0] == 's' ? c.badgeSpinSprites
                                             : type[0] == 'w' ? c.badgeWinSprites
                                                              : c.badgeEarnSprites;
            // Ranks are pushed in order, so rank 1 is at index 0. For "win" and rank 2 the path is
            // art/challenges/rank_win_2.svg.
            for (int rank = 1; rank <= 3; ++rank) list.push_back(fmt::format("art/challenges/rank_{}_{}.svg", type, rank));
        }
        c.progressBarMaterials = {"art/challenges/bar_win.svg", "art/challenges/bar_earn.svg", "art/challenges/bar_spin.svg"};
        return c;
    }();
    return context;
}

// Writes into out as it reads, so after a false return out may be partly updated.
bool TimedChallengeScreenContext::parse(std::string_view text, TimedChallengeScreenContext& out,
                                        std::vector<std::string>& errors, const std::string& source) {
    // The caller's list may already hold lines from elsewhere, so success is judged by whether
    // this call added any.
    const std::size_t before = errors.size();
    std::string error;
    const std::optional<engine::Json> json = engine::parseJson(text, &error);
    if (!json || !json->is_object()) {
        // A null json means the text did not parse and carries the parser's message; otherwise the
        // text parsed but its top level is an array or a plain value.
        errors.push_back(fmt::format("{}: {}", source, json ? "must hold a JSON object" : "not valid JSON: " + error));
        return false;
    }
    static const std::set<std::string> kKnown = {"alternateText", "emptyChallengesText", "emptyCollectionText",
                                                 "completionText", "badgeSprites", "progressBars"};
    for (const auto& [key, value] : json->items()) {
        // An unknown key, such as a misspelt one, makes the result false, but the known keys are
        // still read.
        if (!kKnown.count(key)) errors.push_back(fmt::format("{}: {}: unknown key", source, key));
    }
    auto readText = [&](const char* key, std::string& field) {
        auto it = json->find(key);
        // A missing key is no fault and keeps the text out already has. An empty text is refused,
        // and the old one stays too.
        if (it == json->end()) return;
        if (!it->is_string() || it->get<std::string>().empty()) {
            errors.push_back(fmt::format("{}: {}: expected a non-empty text", source, key));
            return;
        }
        field = it->get<std::string>();
    };
    readText("alternateText", out.alternateText);
    readText("emptyChallengesText", out.emptyChallengesText);
    readText("emptyCollectionText", out.emptyCollectionText);
    readText("completionText", out.completionText);

    auto artPath = [&](const engine::Json& value, const std::string& where) -> std::string {
        // rfind with position 0 tests only the start of the text. "img/a.svg" fails for its prefix
        // and "art/../a.svg" for the dots; the ending and the file's existence are not checked.
        if (!value.is_string() || value.get<std::string>().rfind("art/", 0) != 0 ||
            value.get<std::string>().find("..") != std::string::npos) {
            errors.push_back(fmt::format("{}: {}: expected an art path (art/...svg)", source, where));
            return {};
        }
        return value.get<std::string>();
    };
    if (auto it = json->find("badgeSprites"); it != json->end()) {
        if (!it->is_object()) {
            errors.push_back(fmt::format("{}: badgeSprites: expected an object of goal types", source));
        } else {
            // Ties each goal type's JSON key to the list it fills. Both the unknown-key check and
            // the reading loop use this table, so a new type is added here once.
            const std::pair<const char*, std::vector<std::string>*> types[] = {
                {"spin_count", &out.badgeSpinSprites},
                {"spin_and_win_count", &out.badgeWinSprites},
                {"win_amount", &out.badgeEarnSprites}};
            for (const auto& [key, value] : it->items()) {
                bool known = false;
                for (const auto& [type, list] : types) known = known || key == type;
                if (!known) errors.push_back(fmt::format("{}: badgeSprites.{}: not a goal type", source, key));
            }
            for (const auto& [type, list] : types) {
                auto entry = it->find(type);
                if (entry == it->end()) continue;
                // The count must be exact because a path's position is its rank: index 0 is rank 1
                // and index 2 is rank 3. A wrong count leaves the current list alone.
                if (!entry->is_array() || entry->size() != 3) {
                    errors.push_back(fmt::format("{}: badgeSprites.{}: expected 3 art paths, one per badge", source, type));
                    continue;
                }
                // Gathered apart and moved in as a whole, replacing the old three. A refused path
                // holds its place as an empty string, so the ranks after it do not shift.
                std::vector<std::string> paths;
                for (std::size_t i = 0; i < 3; ++i)
                    paths.push_back(artPath((*entry)[i], fmt::format("badgeSprites.{}[{}]", type, i)));
                *list = std::move(paths);
            }
        }
    }
    if (auto it = json->find("progressBars"); it != json->end()) {
        // The position here is the slot written in progressBarMaterials, so it must match the
        // built-in order of win, earn and spin. Types left out of the JSON keep their bar.
        const char* const order[] = {"spin_and_win_count", "win_amount", "spin_count"};
        if (!it->is_object()) {
            errors.push_back(fmt::format("{}: progressBars: expected an object of goal types", source));
        } else {
            for (std::size_t i = 0; i < 3; ++i) {
                auto entry = it->find(order[i]);
                if (entry == it->end()) continue;
                out.progressBarMaterials[i] = artPath(*entry, fmt::format("progressBars.{}", order[i]));
            }
        }
    }
    return errors.size() == before;
}
