#include "server/Service.h"

#include "server/Log.h"
#include "server/storage/Storage.h"

#include "wire/Json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace server {

namespace {

using Json = wire::Json;

// FNV-1a over the line's bytes: stable across builds and machines, which std::hash is not.
std::string lineHash(const std::string& text) {
    std::uint64_t hash = 1469598103934665603ull;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    static const char* kHex = "0123456789abcdef";
    std::string out(16, '0');
    for (int i = 15; i >= 0; --i, hash >>= 4) out[static_cast<std::size_t>(i)] = kHex[hash & 15];
    return out;
}

constexpr std::size_t MAX_NAME = 128;

}  // namespace

// Body: {"events": [{"offset": <byte offset of the line in the device's file>, "line": "<the line>"}]}.
// Lines that are not an analytics record are counted as refused, not stored; the rest are stored once
// each, however often the batch is sent.
Response Service::postAnalytics(const Request& request, const RouteParams& params) {
    const std::string& device = params.at("device");
    if (auto refused = authenticateDevice(request, device)) return *refused;
    // The engine's guarded reader: a body nested past its bound is refused, not recursed into.
    std::optional<Json> parsed = wire::parseJson(request.body);
    if (!parsed) return Response::error(400, "bad json");
    const Json& body = *parsed;
    auto events = body.is_object() ? body.find("events") : body.end();
    if (!body.is_object() || events == body.end() || !events->is_array())
        return Response::error(400, "expected {\"events\": [...]}");
    if (events->size() > MAX_ANALYTICS_EVENTS) return Response::error(400, "too many events in one upload");

    std::vector<AnalyticsEventRecord> records;
    long long refused = 0;
    for (const Json& event : *events) {
        if (!event.is_object()) return Response::error(400, "wrong types");
        auto offset = event.find("offset");
        auto line = event.find("line");
        if (offset == event.end() || !offset->is_number_integer() || offset->get<long long>() < 0 ||
            line == event.end() || !line->is_string()) {
            return Response::error(400, "wrong types");
        }
        const std::string& text = line->get_ref<const std::string&>();
        std::optional<Json> parsedLine = wire::parseJson(text);
        const Json record = parsedLine ? *parsedLine : Json();
        auto name = record.is_object() ? record.find("name") : record.end();
        if (!record.is_object() || name == record.end() || !name->is_string() ||
            name->get_ref<const std::string&>().empty() ||
            name->get_ref<const std::string&>().size() > MAX_NAME) {
            ++refused;
            continue;
        }
        std::string kind = "event";
        if (auto k = record.find("kind");
            k != record.end() && k->is_string() && !k->get_ref<const std::string&>().empty())
            kind = k->get<std::string>().substr(0, MAX_NAME);
        records.push_back(
            {offset->get<long long>(), lineHash(text), name->get<std::string>(), kind, record.dump()});
    }
    const long long stored = records.empty() ? 0 : _storage.recordAnalytics(device, records);
    if (refused > 0) Log::info("analytics upload from device {}: {} lines are not records", device, refused);
    return Response::ok({{"stored", stored}, {"refused", refused}});
}

}  // namespace server
