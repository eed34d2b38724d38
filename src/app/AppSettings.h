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
    // Secrets may come from the environment instead of the file (KENO_STORE_PUBLIC_KEY,
    // KENO_ATTRIBUTION_APP_ID, KENO_ATTRIBUTION_DEV_KEY); a set variable wins over the file.
    void loadEnvironment();

    const std::string& supportEmail() const { return _supportEmail; }
    const std::string& serverUrl() const { return _serverUrl; }
    const std::string& storeUrl() const { return _storeUrl; }
    const std::string& ratingUrl() const { return _ratingUrl; }
    // Ends in "/" ("…/Badges/"); a badge file name is appended to it. Empty (the file leaves the key
    // out): the badge folder of the game server in use, <server>/content/Badges/.
    const std::string& badgeUrlPrefix() const { return _badgeUrlPrefix; }
    // How much rasterised art and text the window keeps for reuse, in megabytes.
    int rasterCacheMegabytes() const { return _rasterCacheMegabytes; }

    // The ad network's identifiers (not secrets; checked against the network's forms).
    const std::string& adAppId() const { return _adAppId; }
    const std::string& adRewardedZone() const { return _adRewardedZone; }
    const std::string& adInterstitialZone() const { return _adInterstitialZone; }
    // Secrets, empty unless supplied with the build; never logged or shown.
    const std::string& storePublicKey() const { return _storePublicKey; }
    const std::string& attributionAppId() const { return _attributionAppId; }
    const std::string& attributionDevKey() const { return _attributionDevKey; }
    // How the desktop's sandbox store and ad network answer ("ask", "success", ... / "fill", ...);
    // empty leaves their own defaults.
    const std::string& storeOutcome() const { return _storeOutcome; }
    const std::string& adsOutcome() const { return _adsOutcome; }
    void setStoreOutcome(std::string outcome) { _storeOutcome = std::move(outcome); }
    void setAdsOutcome(std::string outcome) { _adsOutcome = std::move(outcome); }

    static constexpr const char* DEFAULT_SUPPORT_EMAIL = "support@velmora-games.example";
    static constexpr const char* DEFAULT_SERVER_URL = "http://127.0.0.1:8787";
    static constexpr const char* DEFAULT_STORE_URL = "https://velmora-games.example/keno";
    static constexpr const char* DEFAULT_RATING_URL = "https://velmora-games.example/keno/rate";
    static constexpr const char* DEFAULT_BADGE_URL_PREFIX = "";
    // 0: six full frames of the window, which holds the busiest screen's art (the bonus wheel over
    // the lobby) at any window size without holding more than a small window needs.
    static constexpr int DEFAULT_RASTER_CACHE_MEGABYTES = 0;
    // Below this even one screen's art does not fit and every frame would rasterise again.
    static constexpr int MIN_RASTER_CACHE_MEGABYTES = 8;
    static constexpr int MAX_RASTER_CACHE_MEGABYTES = 1024;

private:
    void error(const std::string& source, const std::string& message);
    void readString(const engine::Json& json, const std::string& source, const char* key, std::string& field,
                    bool (*valid)(const std::string&), const char* expected, bool secret);
    void readUrl(const engine::Json& json, const std::string& source, const char* key, std::string& field,
                 bool mustEndInSlash = false);

    std::string _supportEmail = DEFAULT_SUPPORT_EMAIL;
    std::string _serverUrl = DEFAULT_SERVER_URL;
    std::string _storeUrl = DEFAULT_STORE_URL;
    std::string _ratingUrl = DEFAULT_RATING_URL;
    std::string _badgeUrlPrefix = DEFAULT_BADGE_URL_PREFIX;
    std::string _adAppId;
    std::string _adRewardedZone;
    std::string _adInterstitialZone;
    std::string _storePublicKey;
    std::string _attributionAppId;
    std::string _attributionDevKey;
    std::string _storeOutcome;
    std::string _adsOutcome;
    int _rasterCacheMegabytes = DEFAULT_RASTER_CACHE_MEGABYTES;
    std::vector<std::string> _errors;

    static std::unique_ptr<AppSettings> _instance;
};
