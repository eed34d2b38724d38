/*
 * Fills one settings object from three layers and reports what it had to refuse. instance() builds
 * the shared object on first use: the member defaults come first, load() and loadText() lay the
 * file over them, and loadEnvironment() runs last so that a set variable wins. Keys are read and
 * checked one by one, so a bad value costs only its own key. Faults go through error(), which logs
 * the line and adds it to the list that decides the result of loadText().
 */
#include "app/AppSettings.h"

#include "app/ContentDirectory.h"
#include "engine/Log.h"
#include "engine/platform/AppInfo.h"
#include "util/Utils.h"

#include "store/AdManager.h"

#include <cctype>
#include <cstdlib>
#include <cstdint>
#include <fstream>
#include <optional>
#include <sstream>

std::unique_ptr<AppSettings> AppSettings::_instance;

namespace {

bool isWebUrl(const std::string& url) {
    if (!engine::AppInfo::isOpenableUrl(url)) return false;
    // mailto: is openable too, but none of these settings is a mail address.
    auto startsWith = [&](const char* scheme) {
        const std::string s(scheme);
        if (url.size() <= s.size()) return false;
        for (std::size_t i = 0; i < s.size(); ++i) {
            // Only the address is lowered, so the schemes passed in have to be lower case. The
            // cast is needed because tolower is undefined for negative char values.
            if (std::tolower(static_cast<unsigned char>(url[i])) != s[i]) return false;
        }
        return true;
    };
    return startsWith("http://") || startsWith("https://");
}

// One bare address: it is put into mailto: links, where "?", "&", "," or spaces would add
// recipients or headers.
bool isPlainAddress(const std::string& address) {
    if (!Utils::IsValidEmail(address)) return false;
    static const std::string kAllowed =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.!#$%'*+/=^_`{|}~-@";
    if (address.find_first_not_of(kAllowed) != std::string::npos) return false;
    const std::size_t at = address.find('@');
    return at != 0 && at != std::string::npos && address.find('@', at + 1) == std::string::npos &&
           at + 1 < address.size();
}

// Checks the alphabet only, not the length or where the = signs stand. Empty text passes, so a key
// that was not supplied is no fault in loadEnvironment().
bool isBase64Text(const std::string& text) {
    static const std::string kAllowed =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=";
    return text.find_first_not_of(kAllowed) == std::string::npos;
}

}  // namespace

void AppSettings::loadEnvironment() {
    const std::pair<const char*, std::string*> variables[] = {
        {"KENO_STORE_PUBLIC_KEY", &_storePublicKey},
        {"KENO_ATTRIBUTION_APP_ID", &_attributionAppId},
        {"KENO_ATTRIBUTION_DEV_KEY", &_attributionDevKey},
    };
    for (auto [name, field] : variables) {
        if (const char* value = std::getenv(name); value != nullptr && *value != '\0') *field = value;
    }
    // A variable may have replaced the file's key, which readString() had already checked. A bad
    // one is cleared, with no return to the file's key.
    if (!isBase64Text(_storePublicKey)) {
        error("KENO_STORE_PUBLIC_KEY", "is not Base64 text; the store's receipts are not validated");
        _storePublicKey.clear();
    }
}

// The field is written only at the end, so each early return leaves its earlier value. An absent
// key is no fault. An empty string skips the check and is stored, which lets a file blank a
// setting. With secret set, the messages give the key and the kind of fault but not the value.
// expected is used only after a failed check, so it may be null where valid is.
void AppSettings::readString(const engine::Json& json, const std::string& source, const char* key,
                             std::string& field, bool (*valid)(const std::string&), const char* expected,
                             bool secret) {
    auto it = json.find(key);
    if (it == json.end()) return;
    if (!it->is_string()) {
        // The type is safe to name; a secret's value is not.
        error(source, std::string(key) + ": expected a string, got " + (secret ? std::string(it->is_number() ? "a number" : it->type_name()) : engine::detail::describe(*it)));
        return;
    }
    std::string value = it->get<std::string>();
    if (valid != nullptr && !value.empty() && !valid(value)) {
        error(source, std::string(key) + (secret ? ": the value" : ": \"" + value + "\"") + " is not " + expected);
        return;
    }
    field = std::move(value);
}

AppSettings* AppSettings::instance() {
    if (!_instance) {
        _instance = std::make_unique<AppSettings>();
        // The file has to come first, or its values would overwrite those from the environment.
        _instance->load(ContentDirectory::file(FILE_NAME));
        _instance->loadEnvironment();
    }
    return _instance.get();
}

// Destroys the shared object, so pointers and references obtained through instance() must not be
// kept across this call.
void AppSettings::resetInstance() {
    _instance.reset();
}

AppSettings::AppSettings() = default;

bool AppSettings::load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error(FILE_NAME, "cannot be read at " + path + "; the built-in settings are used");
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return loadText(text.str(), FILE_NAME);
}

bool AppSettings::loadText(const std::string& text, const std::string& source) {
    // The list may already hold lines from an earlier load on this object, so the result compares
    // lengths instead of testing for emptiness.
    const std::size_t errorsBefore = _errors.size();
    std::string parseError;
    std::optional<engine::Json> json = engine::parseJson(text, &parseError);
    if (!json) {
        error(source, "is not valid JSON (" + parseError + "); the built-in settings are used");
        return false;
    }
    if (!json->is_object()) {
        error(source, "must be a JSON object, got " + engine::detail::describe(*json) +
                          "; the built-in settings are used");
        return false;
    }

    // Not read with readString(), which lets an empty string through; an empty address fails here
    // and the earlier one stays.
    if (auto it = json->find("supportEmail"); it != json->end()) {
        if (!it->is_string()) {
            error(source, "supportEmail: expected a string, got " + engine::detail::describe(*it));
        } else if (!isPlainAddress(it->get<std::string>())) {
            error(source, "supportEmail: \"" + it->get<std::string>() + "\" is not an e-mail address");
        } else {
            _supportEmail = it->get<std::string>();
        }
    }
    readUrl(*json, source, "serverUrl", _serverUrl);
    readUrl(*json, source, "storeUrl", _storeUrl);
    readUrl(*json, source, "ratingUrl", _ratingUrl);
    readUrl(*json, source, "badgeUrlPrefix", _badgeUrlPrefix, true);

    readString(*json, source, "adAppId", _adAppId, &AdManager::isValidAppId,
               "three letters and 18 lower-case hexadecimal digits", false);
    readString(*json, source, "adRewardedZone", _adRewardedZone, &AdManager::isValidZoneId,
               "two letters and 18 lower-case hexadecimal digits", false);
    readString(*json, source, "adInterstitialZone", _adInterstitialZone, &AdManager::isValidZoneId,
               "two letters and 18 lower-case hexadecimal digits", false);
    readString(*json, source, "storePublicKey", _storePublicKey, &isBase64Text, "Base64 text", true);
    readString(*json, source, "attributionAppId", _attributionAppId, nullptr, nullptr, true);
    readString(*json, source, "attributionDevKey", _attributionDevKey, nullptr, nullptr, true);
    readString(*json, source, "storeOutcome", _storeOutcome, nullptr, nullptr, false);
    readString(*json, source, "adsOutcome", _adsOutcome, nullptr, nullptr, false);

    // A key that gets a read in this method has to be listed here too, or the last loop reports it
    // as unknown and the load returns false.
    static const char* const kKnown[] = {"supportEmail",      "serverUrl",         "storeUrl",
                                         "ratingUrl",         "badgeUrlPrefix",    "adAppId",
                                         "adRewardedZone",    "adInterstitialZone", "storePublicKey",
                                         "attributionAppId",  "attributionDevKey", "storeOutcome",
                                         "adsOutcome",        "rasterCacheMegabytes"};
    if (auto it = json->find("rasterCacheMegabytes"); it != json->end()) {
        // Compared as 64-bit numbers, so 4294967304 is refused by the range test instead of
        // wrapping to 8 in the cast to int.
        if (!it->is_number_integer()) {
            error(source, "rasterCacheMegabytes: expected a whole number, got " + engine::detail::describe(*it));
        } else if (it->get<std::int64_t>() < MIN_RASTER_CACHE_MEGABYTES ||
                   it->get<std::int64_t>() > MAX_RASTER_CACHE_MEGABYTES) {
            error(source, "rasterCacheMegabytes: " + std::to_string(it->get<std::int64_t>()) + " is outside " +
                              std::to_string(MIN_RASTER_CACHE_MEGABYTES) + "…" +
                              std::to_string(MAX_RASTER_CACHE_MEGABYTES));
        } else {
            _rasterCacheMegabytes = static_cast<int>(it->get<std::int64_t>());
        }
    }

    for (const auto& [key, value] : json->items()) {
        bool known = false;
        for (const char* k : kKnown) known = known || key == k;
        if (!known) error(source, key + ": unknown setting (ignored)");
    }
    return _errors.size() == errorsBefore;
}

void AppSettings::readUrl(const engine::Json& json, const std::string& source, const char* key,
                          std::string& field, bool mustEndInSlash) {
    auto it = json.find(key);
    if (it == json.end()) return;
    if (!it->is_string()) {
        error(source, std::string(key) + ": expected a string, got " + engine::detail::describe(*it));
        return;
    }
    std::string url = it->get<std::string>();
    if (!isWebUrl(url)) {
        error(source, std::string(key) + ": \"" + url + "\" is not an http or https address");
        return;
    }
    if (mustEndInSlash) {
        // A file name is appended to a prefix.
        if (url.back() != '/') url += '/';
    } else {
        // Paths are appended to the others with their own leading slash.
        while (url.size() > 1 && url.back() == '/') url.pop_back();
    }
    field = std::move(url);
}

void AppSettings::error(const std::string& source, const std::string& message) {
    std::string line = source + ": " + message;
    // The line is passed as an argument and not as the format, because it can quote braces from
    // the file.
    engine::Log::error("{}", line);
    _errors.push_back(std::move(line));
}
