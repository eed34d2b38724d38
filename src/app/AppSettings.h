#pragma once

#include "engine/Json.h"

#include <memory>
#include <string>
#include <vector>

// The game's own settings file, content/settings.json: where the game server, the store page, the
// rating page and the badge pictures are, and where support mail goes. Every key has a default in
// code; a missing file keeps them all, a bad value is reported by name and keeps its default.
class AppSettings {
public:
    static constexpr const char* FILE_NAME = "settings.json";

    static AppSettings* instance();
    // Forgets the loaded settings; the next instance() reads the file again.
    static void resetInstance();

    // Defaults only.
    AppSettings();

    // Reads a settings file over the defaults. Returns false when anything was wrong with it (the
    // lines are in errors() and were logged); whatever was valid is kept.
    bool load(const std::string& path);
    bool loadText(const std::string& text, const std::string& source = "settings.json");
    const std::vector<std::string>& errors() const { return _errors; }

    const std::string& supportEmail() const { return _supportEmail; }
    const std::string& serverUrl() const { return _serverUrl; }
    const std::string& storeUrl() const { return _storeUrl; }
    const std::string& ratingUrl() const { return _ratingUrl; }
    // Ends in "/" ("…/Badges/"); a badge file name is appended to it. Empty (the file leaves the key
    // out): the badge folder of the game server in use, <server>/content/Badges/.
    const std::string& badgeUrlPrefix() const { return _badgeUrlPrefix; }

    static constexpr const char* DEFAULT_SUPPORT_EMAIL = "support@velmora-games.example";
    static constexpr const char* DEFAULT_SERVER_URL = "http://127.0.0.1:8787";
    static constexpr const char* DEFAULT_STORE_URL = "https://velmora-games.example/keno";
    static constexpr const char* DEFAULT_RATING_URL = "https://velmora-games.example/keno/rate";
    static constexpr const char* DEFAULT_BADGE_URL_PREFIX = "";

private:
    void error(const std::string& source, const std::string& message);
    void readUrl(const engine::Json& json, const std::string& source, const char* key, std::string& field,
                 bool mustEndInSlash = false);

    std::string _supportEmail = DEFAULT_SUPPORT_EMAIL;
    std::string _serverUrl = DEFAULT_SERVER_URL;
    std::string _storeUrl = DEFAULT_STORE_URL;
    std::string _ratingUrl = DEFAULT_RATING_URL;
    std::string _badgeUrlPrefix = DEFAULT_BADGE_URL_PREFIX;
    std::vector<std::string> _errors;

    static std::unique_ptr<AppSettings> _instance;
};
