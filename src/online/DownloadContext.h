#pragma once

#include "engine/Json.h"

#include <string>
#include <vector>

// Downloaded configuration kept under the "DownloadContext" preference. No flow of the game loads or
// saves it today; clearing the content cache deletes it.
class DownloadContext {
public:
    static constexpr const char* PLAYER_PREF_KEY = "DownloadContext";

    // Overwrites this record from the preference when the key exists.
    void load();
    // Records the engine version and writes the JSON.
    void save();
    static void clear();

    const std::string& contentMd5() const { return _contentMd5; }
    void setContentMd5(std::string value) { _contentMd5 = std::move(value); }
    const std::string& engineVersion() const { return _engineVersion; }

    std::vector<engine::Json> _experiments;
    engine::Json _ftux = engine::Json::object();
    std::string _hourlyBonusPushTitle;
    std::string _hourlyBonusPushMessage;
    int _outOfCreditsVideoMaxCount = 0;
    int _outOfCreditsVideoMaxMinutes = 0;
    std::string _contentMd5;

    JSON_FIELDS(_experiments, _ftux, _hourlyBonusPushTitle, _hourlyBonusPushMessage, _outOfCreditsVideoMaxCount,
                _outOfCreditsVideoMaxMinutes, _contentMd5)

private:
    std::string _engineVersion;
};
