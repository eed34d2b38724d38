/*
 * Turns the popup settings file into one PopupContext per popup identifier, or into a list of
 * everything wrong with it. loadOrDefaults reads the file through loadFile, which passes the text
 * to parse; parse runs a field visitor over each entry and then applies the rules that span fields
 * and entries. Faults are collected rather than stopping at the first, and a single one discards
 * all the contexts. In that case loadOrDefaults logs the faults and returns built-in defaults, so
 * its caller gets a full list either way.
 */
#include "ui/PopupContextLoader.h"

#include "engine/Log.h"
#include "ui/PopupId.h"

#include <fmt/format.h>

#include <cmath>
#include <fstream>
#include <set>
#include <sstream>

namespace velmora::system {

namespace {

// Checks one entry field by field, so every fault is named on its own.
struct EntryChecker {
    // The first three members refer to parse's own variables, so a checker must not outlive the
    // loop pass that made it.
    const engine::Json& entry;
    const std::string& where;
    std::vector<std::string>& errors;
    // Filled during the visit: known holds the fields the record has, failed those whose value did
    // not convert. parse uses them to spot unknown keys and to avoid reporting one fault twice.
    std::set<std::string> known;
    std::set<std::string> failed;

    template <class F>
    void operator()(std::string_view name, F& field) {
        known.emplace(name);
        // An absent field is no fault here and keeps its default; parse checks separately for the
        // two required ones.
        auto it = entry.find(name);
        if (it == entry.end()) return;
        std::string error;
        if (!engine::fromJson(*it, field, &error)) {
            errors.push_back(fmt::format("{}: {}: {}", where, name, error));
            failed.emplace(name);
        }
    }
};

std::string entryName(std::size_t index) {
    return fmt::format("entry {} ({})", index, popupIdName(static_cast<int>(index)));
}

}  // namespace

std::string PopupContextLoader::defaultFilePath(int popupId) {
    if (!isValidPopupId(popupId)) return {};
    return std::string("Prefabs/Popups/") + popupClassName(static_cast<PopupId>(popupId));
}

// Position must equal identifier, because the manager looks contexts up by index.
std::vector<PopupContext> PopupContextLoader::defaults() {
    std::vector<PopupContext> popups;
    popups.reserve(kPopupIdCount);
    for (int id = 0; id < kPopupIdCount; ++id) popups.emplace_back(defaultFilePath(id), id);
    return popups;
}

// Text that is not JSON, or not an array, ends the check at once; after that each entry is checked
// even when earlier ones failed.
PopupContextLoader::Result PopupContextLoader::parse(std::string_view text, const std::string& source) {
    Result result;
    std::string parseError;
    std::optional<engine::Json> document = engine::parseJson(text, &parseError);
    if (!document) {
        result.errors.push_back(fmt::format("{}: not valid JSON: {}", source, parseError));
        return result;
    }
    if (!document->is_array()) {
        result.errors.push_back(fmt::format("{}: expected an array of {} popup entries, got {}", source,
                                            kPopupIdCount, engine::detail::describe(*document)));
        return result;
    }

    std::vector<PopupContext> popups;
    for (std::size_t index = 0; index < document->size(); ++index) {
        const engine::Json& entry = (*document)[index];
        const std::string where = fmt::format("{}: {}", source, entryName(index));
        // With 29 entries, indexes 27 and 28 are each reported here and skipped.
        if (index >= static_cast<std::size_t>(kPopupIdCount)) {
            result.errors.push_back(
                fmt::format("{}: entry {}: no popup has identifier {} (expected {} entries)", source, index,
                            index, kPopupIdCount));
            continue;
        }
        if (!entry.is_object()) {
            result.errors.push_back(
                fmt::format("{}: expected an object, got {}", where, engine::detail::describe(entry)));
            continue;
        }

        PopupContext context;
        EntryChecker checker{entry, where, result.errors, {}, {}};
        context.visitFields(checker);
        // Must follow visitFields, which fills known; before it, each key would look unknown.
        for (const auto& [key, value] : entry.items()) {
            if (checker.known.count(key) == 0) {
                result.errors.push_back(fmt::format("{}: unknown field \"{}\"", where, key));
            }
        }
        if (!entry.contains("_filePath")) {
            // A value of the wrong type was already reported by the checker, so only a real string
            // is tested for being empty.
            result.errors.push_back(fmt::format("{}: _filePath: missing", where));
        } else if (entry["_filePath"].is_string() && context.filePath().empty()) {
            result.errors.push_back(fmt::format("{}: _filePath: must not be empty", where));
        }
        if (!entry.contains("_popupId")) {
            // When the identifier failed to convert, the number in the context did not come from
            // the file, and comparing it would add a misleading second fault.
            result.errors.push_back(fmt::format("{}: _popupId: missing", where));
        } else if (checker.failed.count("_popupId") == 0 && context.popupId() != static_cast<int>(index)) {
            result.errors.push_back(
                fmt::format("{}: _popupId: is {}, expected {} (entries are in identifier order)", where,
                            context.popupId(), index));
        }
        if (context.minSystemMemory() < 0) {
            result.errors.push_back(fmt::format("{}: _minSystemMemory: must not be negative", where));
        }
        // The finite test comes with the sign test because infinity would pass a plain >= 0 check.
        if (!(std::isfinite(context.groupDelaySeconds()) && context.groupDelaySeconds() >= 0)) {
            result.errors.push_back(fmt::format("{}: _groupDelaySeconds: must not be negative", where));
        }
        popups.push_back(std::move(context));
    }
    // Names each absent tail entry: a file with 25 entries gets lines for 25 and 26. A file that
    // is too long skips this loop.
    for (std::size_t missing = document->size(); missing < static_cast<std::size_t>(kPopupIdCount);
         ++missing) {
        result.errors.push_back(
            fmt::format("{}: {}: missing (expected {} entries, one per popup, in identifier order)", source,
                        entryName(missing), kPopupIdCount));
    }

    result.ok = result.errors.empty();
    if (result.ok) result.popups = std::move(popups);
    return result;
}

PopupContextLoader::Result PopupContextLoader::loadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Result result;
        result.errors.push_back(fmt::format("{}: cannot be read", path));
        return result;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return parse(text.str(), path);
}

// Does not fail: a missing, unreadable or faulty file costs only its settings, since defaults()
// still yields a context for each popup.
std::vector<PopupContext> PopupContextLoader::loadOrDefaults(const std::string& path) {
    Result result = loadFile(path);
    if (result.ok) return std::move(result.popups);
    for (const std::string& error : result.errors) engine::Log::error("{}", error);
    engine::Log::error("{}: refused; every popup opens with its default settings from Prefabs/Popups/", path);
    return defaults();
}

}  // namespace velmora::system
