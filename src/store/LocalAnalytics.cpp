/*
 * Turns each reported event into a line of JSON and appends it to a file on the device. Plain,
 * conversion and purchase events all go through append, which opens the file on first use, writes
 * the line and flushes it. A failed write closes the stream, so the next event tries to open the
 * file again. Initialisation, user properties and focus changes leave nothing in the file.
 */
#include "store/LocalAnalytics.h"

#include "engine/Clock.h"
#include "engine/Json.h"
#include "engine/Log.h"
#include "engine/platform/AppInfo.h"

#include <cerrno>
#include <cstring>
#include <utility>

LocalAnalytics::LocalAnalytics() : _file(engine::AppInfo::instance()->dataDirectory() / kFileName) {}

LocalAnalytics::LocalAnalytics(std::filesystem::path file) : _file(std::move(file)) {}

LocalAnalytics::~LocalAnalytics() {
    if (_stream) std::fclose(_stream);
}

void LocalAnalytics::Initialize(const AnalyticsContext&) {}

void LocalAnalytics::LogEvent(const std::string& name, const std::optional<AnalyticsParameters>& parameters) {
    append("", name, parameters);
}

void LocalAnalytics::LogConversionEvent(const std::string& name,
                                        const std::optional<AnalyticsParameters>& parameters) {
    append("conversion", name, parameters);
}

void LocalAnalytics::LogPurchaseEvent(const IAPContext*, const engine::StoreProduct*) {
    // There is no receipt to validate on the device; the line records that a purchase was reported.
    append("purchase", "purchase", std::nullopt);
}

void LocalAnalytics::SetUserProperty(const std::string&, const std::string&) {}

void LocalAnalytics::HandleApplicationFocus(bool) {}

void LocalAnalytics::append(const std::string& kind, const std::string& name,
                            const std::optional<AnalyticsParameters>& parameters) {
    engine::Json line = engine::Json::object();
    line["name"] = name;
    if (!kind.empty()) line["kind"] = kind;
    // An absent map leaves the key out, while a present but empty one is written as
    // "parameters":{}, so the two stay distinguishable.
    if (parameters) {
        engine::Json values = engine::Json::object();
        for (const auto& [key, value] : *parameters) values[key] = value;
        line["parameters"] = std::move(values);
    }
    line["utc"] = engine::Clock::utcNow().toString();
    const std::string text = engine::dumpJson(line) + "\n";

    if (!open()) return;
    // One write per line so that a crash leaves at most a torn last line, never interleaved ones.
    if (std::fwrite(text.data(), 1, text.size(), _stream) != text.size() || std::fflush(_stream) != 0) {
        // errno has to be read before fclose, which may overwrite it. The null stream makes open()
        // try again at the next event and keeps the destructor from closing it twice.
        reportFailure(std::strerror(errno));
        std::fclose(_stream);
        _stream = nullptr;
    }
}

bool LocalAnalytics::open() {
    if (_stream) return true;
    // Append mode keeps the lines of earlier runs.
    _stream = std::fopen(_file.c_str(), "ab");
    if (!_stream) {
        reportFailure(std::strerror(errno));
        return false;
    }
    return true;
}

void LocalAnalytics::reportFailure(const std::string& what) {
    // The flag is never cleared, so a disk that stays full costs one warning per object, not one
    // per event.
    if (_failureReported) return;
    _failureReported = true;
    engine::Log::warn("analytics: cannot write {}: {}; events are dropped until it can", _file.string(),
                      what);
}
