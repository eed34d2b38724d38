#pragma once

#include "ui/PopupContext.h"

#include <string>
#include <string_view>
#include <vector>

namespace velmora::system {

// Reads and checks popups.json: a JSON array with one object per PopupId, in identifier order, each with
// a non-empty "_filePath" and a "_popupId" equal to its index; the other PopupContext fields are
// optional and keep their defaults when absent. A file with any fault is refused as a whole.
class PopupContextLoader {
public:
    static constexpr const char* kFileName = "popups.json";

    struct Result {
        bool ok = false;
        // kPopupIdCount contexts when ok, empty otherwise.
        std::vector<PopupContext> popups;
        // One line per fault: "popups.json: entry 7 (LEVEL_UP): _destroyOnClose: expected true or false..."
        std::vector<std::string> errors;
    };

    // `source` names the text in the messages (usually the file name).
    static Result parse(std::string_view text, const std::string& source = kFileName);
    static Result loadFile(const std::string& path);

    // What the game runs with when the file is missing or refused: every popup at
    // "Prefabs/Popups/<ClassName>" with the record's defaults.
    static std::vector<PopupContext> defaults();
    // The asset path the game's own prefab for a popup is registered under.
    static std::string defaultFilePath(int popupId);

    // The file's contexts, or (with an error line per fault in the log) the defaults.
    static std::vector<PopupContext> loadOrDefaults(const std::string& path);
};

}  // namespace velmora::system
