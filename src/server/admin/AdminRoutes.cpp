/*
 * Turns operator requests into calls on a shared Storage and answers them as JSON. Each route is
 * registered in addAdminRoutes with its handler wrapped in guarded, so the helpers refuse bad
 * input by throwing BadRequest from any depth and the operator sees a 400 with that text. A
 * handler that changes data checks the whole request first, then makes one storage call, then
 * logs, so a refused request leaves nothing half done. Listing handlers copy storage rows into
 * JSON arrays and embed stored JSON texts as real JSON. No state is kept here between requests
 * beyond the Storage pointer the handlers capture.
 */
#include "server/admin/AdminRoutes.h"

#include "server/Log.h"
#include "server/Service.h"
#include "wire/Json.h"
#include "wire/ProfileDocument.h"

#include <cstdint>
#include <initializer_list>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace server {

namespace {

// Gifts land in the client's int counters.
constexpr long long kMaxGift = std::numeric_limits<std::int32_t>::max();
// Version numbers are the version text without its points; 15 digits is far beyond any release.
constexpr long long kMaxVersion = 999'999'999'999'999LL;
// Compared with std::string::size(), so this counts bytes of UTF-8, not characters: a text made of
// two-byte letters reaches the limit after 2000 of them.
constexpr std::size_t kMaxMessageLength = 4000;
// Used when the request has no limit parameter at all; a limit that is present but empty is
// refused by listLimit instead.
constexpr int kDefaultListLimit = 200;
// listLimit's texts spell this bound out as 1000 and its length check allows four digits, so a
// change here has to be carried over to both.
constexpr int kMaxListLimit = 1000;
// A season of challenges with their conditions and texts is well over the default 64 KiB.
constexpr std::size_t kMaxChallengeSetBytes = 1024 * 1024;

// A refusal of the operator's input, answered with 400 and this text.
struct BadRequest {
    // Sent back to the operator word for word by guarded, so it should describe the input and
    // nothing internal.
    std::string message;
};

// Gives handlers a body they can call find() on without further checks: broken JSON and valid JSON
// of another kind, such as an array or a bare number, are both refused here with different texts.
Json parseObject(const std::string& body) {
    std::string error;
    std::optional<Json> json = wire::parseJson(body, &error);
    if (!json) throw BadRequest{"the body is not valid JSON: " + error};
    if (!json->is_object()) throw BadRequest{"the body must be a JSON object"};
    return std::move(*json);
}

// Admin bodies are small and fixed: a misspelt key would otherwise silently mean "no value".
void refuseUnknownKeys(const Json& body, std::initializer_list<std::string_view> known) {
    // Stops at the first key that is not in the list, so a body with two misspelt keys reports
    // them one request at a time. The comparison is exact, including case: "Coins" is refused
    // where "coins" is known.
    for (const auto& [key, value] : body.items()) {
        bool isKnown = false;
        for (std::string_view k : known) isKnown = isKnown || key == k;
        if (!isKnown) throw BadRequest{"unknown field \"" + key + "\""};
    }
}

std::optional<long long> wholeNumber(const Json& value) {
    if (value.is_number_integer()) {
        // An unsigned value above the long long maximum would come out of get<long long>() as a
        // different, possibly negative number, so it is turned away before the conversion.
        if (value.is_number_unsigned() &&
            value.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<long long>::max())) {
            return std::nullopt;
        }
        return value.get<long long>();
    }
    if (value.is_number_float()) {
        const double d = value.get<double>();
        // The range test must come first: casting a double that does not fit into long long is
        // undefined behaviour. NaN fails the comparisons as well. Within 9.0e15, which is below
        // 2^53, a double holds each whole number exactly, so the round trip through long long only
        // fails for a fraction: 2.5 becomes 2, and 2.0 differs from 2.5.
        if (d >= -9.0e15 && d <= 9.0e15 && d == static_cast<double>(static_cast<long long>(d))) {
            return static_cast<long long>(d);
        }
    }
    return std::nullopt;
}

// Absent or null gives `absent`; anything but a whole number in [0, max] is refused.
std::optional<long long> boundedNumber(const Json& body, const char* key, long long max,
                                       std::optional<long long> absent) {
    auto it = body.find(key);
    if (it == body.end() || it->is_null()) return absent;
    std::optional<long long> n = wholeNumber(*it);
    // An empty optional from wholeNumber lands here too, so a text or a fraction gets the same
    // message as a number out of range. The order matters, as n is dereferenced only after the
    // first test.
    if (!n || *n < 0 || *n > max) {
        throw BadRequest{std::string(key) + " must be a whole number from 0 to " + std::to_string(max)};
    }
    return n;
}

void checkDevice(const std::string& device) {
    // Emptiness is tested apart from the service's rule to give the operator a clearer message; a
    // missing path parameter also arrives here as an empty string.
    if (device.empty()) throw BadRequest{"the device id is empty"};
    if (!Service::isValidDeviceId(device))
        throw BadRequest{"the device id is too long or holds control characters"};
}

// Reads the limit query value for the list routes, digit by digit, so signs, spaces and trailing
// letters are refused rather than skipped. Callers evaluate it as an argument of the storage call,
// which means a bad limit is refused before storage is asked for anything.
int listLimit(const Request& request) {
    std::optional<std::string_view> text = request.queryValue("limit");
    if (!text) return kDefaultListLimit;
    int value = 0;
    // Four characters are enough for 1000 and keep value at 9999 or less, so the loop below cannot
    // overflow. Leading zeros count towards the length: "0050" gives 50, "00050" is refused.
    if (text->empty() || text->size() > 4) throw BadRequest{"limit must be from 1 to 1000"};
    for (char c : *text) {
        if (c < '0' || c > '9') throw BadRequest{"limit must be from 1 to 1000"};
        // For "250" the value goes 2, 25, 250.
        value = value * 10 + (c - '0');
    }
    if (value < 1 || value > kMaxListLimit) throw BadRequest{"limit must be from 1 to 1000"};
    return value;
}

// Stored JSON is shown as JSON; a stored text that no longer parses is shown as the text.
Json storedJson(const std::string& text) {
    // The parse error is dropped on purpose: one damaged row then shows up as a JSON string in its
    // place in the list instead of failing the whole answer.
    std::optional<Json> json = wire::parseJson(text);
    return json ? std::move(*json) : Json(text);
}

// Turns refusals of the input into 400s; storage errors pass to the service's 500.
Handler guarded(std::function<Response(const Request&, const RouteParams&)> fn) {
    // The wrapped function is moved into the returned handler, which therefore owns it for as long
    // as the router keeps the handler. Only BadRequest is caught; other exceptions leave through
    // here unchanged.
    return [fn = std::move(fn)](const Request& request, const RouteParams& params) {
        try {
            return fn(request, params);
        } catch (const BadRequest& bad) {
            return Response::error(400, bad.message);
        }
    };
}

// Queues a message with optional gifts for one device or for every device. The checks run in a
// fixed order (keys, device, message, gifts), and the first failure decides the text the operator
// sees.
Response sendBroadcast(Storage& storage, const Request& request) {
    const Json body = parseObject(request.body);
    refuseUnknownKeys(body, {"device", "message", "coins", "powerups"});
    // The recipient must be spelt out, null included: a forgotten key must not become a gift to everyone.
    auto deviceIt = body.find("device");
    if (deviceIt == body.end()) throw BadRequest{"device is required: a device id, or null for every device"};
    // Left empty for the explicit null, which is how storage is told to address every device; a
    // string, even an empty one, has to pass checkDevice and so can never turn into that case.
    std::optional<std::string> device;
    if (deviceIt->is_string()) {
        device = deviceIt->get<std::string>();
        checkDevice(*device);
    } else if (!deviceIt->is_null()) {
        throw BadRequest{"device must be a device id or null"};
    }
    auto messageIt = body.find("message");
    // The type is tested before get<std::string>(), which would throw on a non-text value. A
    // message of only spaces, tabs or line breaks counts as empty, but the outer blanks of an
    // accepted message are kept as sent.
    if (messageIt == body.end() || !messageIt->is_string() ||
        messageIt->get<std::string>().find_first_not_of(" \t\r\n") == std::string::npos) {
        throw BadRequest{"message must be a non-empty text"};
    }
    const std::string message = messageIt->get<std::string>();
    if (message.size() > kMaxMessageLength) throw BadRequest{"message is too long"};
    // Dereferencing is fine because the fallback is 0: boundedNumber then either returns a number
    // or throws, and an absent or null gift becomes 0.
    const long long coins = *boundedNumber(body, "coins", kMaxGift, 0);
    const long long powerups = *boundedNumber(body, "powerups", kMaxGift, 0);

    // Storage is reached only after both gifts have passed, so a bad powerups value does not leave
    // a broadcast with coins alone behind.
    const long long id = storage.createBroadcast(device, message, coins, powerups);
    Log::info("admin: broadcast {} queued for {} ({} coins, {} powerups)", id,
              device ? "device " + *device : std::string("every device"), coins, powerups);
    return Response::ok({{"id", id},
                         {"device", device ? Json(*device) : Json(nullptr)},
                         {"coins", coins},
                         {"powerups", powerups}});
}

// Hands storage one complete set of rules for a platform. A field that is absent or null travels
// as an empty optional, so sending only forceBelow does not carry earlier values of the other two
// along; the answer shows those as null.
Response setVersionRules(Storage& storage, const Request& request, const std::string& platform) {
    // The name comes from the path and is used as the key for the rules, so upper case is refused
    // rather than folded: "Android" gives a 400 instead of creating a second entry next to
    // "android".
    if (platform.empty() || platform.size() > 32 ||
        platform.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_-") != std::string::npos) {
        throw BadRequest{"the platform must be a lower-case name such as android"};
    }
    const Json body = parseObject(request.body);
    refuseUnknownKeys(body, {"forceBelow", "recommendBelow", "rewardedBelow"});
    VersionRules rules;
    rules.forceBelow = boundedNumber(body, "forceBelow", kMaxVersion, std::nullopt);
    rules.recommendBelow = boundedNumber(body, "recommendBelow", kMaxVersion, std::nullopt);
    rules.rewardedBelow = boundedNumber(body, "rewardedBelow", kMaxVersion, std::nullopt);
    storage.setVersionRules(platform, rules);

    // Keeps "no rule" visible as null in the answer, distinct from a rule whose number is 0.
    auto orNull = [](const std::optional<long long>& v) { return v ? Json(*v) : Json(nullptr); };
    Log::info("admin: version rules of {} replaced", platform);
    return Response::ok({{"platform", platform},
                         {"forceBelow", orNull(rules.forceBelow)},
                         {"recommendBelow", orNull(rules.recommendBelow)},
                         {"rewardedBelow", orNull(rules.rewardedBelow)}});
}

// The client reads each object into its challenge record and skips what it cannot use; what is
// refused here is what would leave a player with a challenge that can never be finished or named.
void checkChallenge(const Json& challenge, std::size_t index) {
    // The position is counted from 0, as in the array itself, so the second entry is reported as
    // challenges[1] and its first goal as challenges[1].goals[0].
    const std::string where = "challenges[" + std::to_string(index) + "]";
    if (!challenge.is_object()) throw BadRequest{where + " must be an object"};
    auto id = challenge.find("id");
    if (id == challenge.end() || !id->is_string() || id->get<std::string>().empty()) {
        throw BadRequest{where + ".id must be a non-empty text"};
    }
    auto goals = challenge.find("goals");
    // A challenge without goals is accepted, but a goals key that is present must be an array, so
    // null is refused here.
    if (goals == challenge.end()) return;
    if (!goals->is_array()) throw BadRequest{where + ".goals must be an array"};
    for (std::size_t g = 0; g < goals->size(); ++g) {
        const Json& goal = (*goals)[g];
        const std::string goalWhere = where + ".goals[" + std::to_string(g) + "]";
        if (!goal.is_object()) throw BadRequest{goalWhere + " must be an object"};
        auto quantity = goal.find("quantity");
        // A missing quantity and one that is not a whole number both end up as an empty optional
        // and share the refusal below. 3.0 passes as 3, while the document is stored with the
        // number as the operator sent it.
        std::optional<long long> n = quantity == goal.end() ? std::nullopt : wholeNumber(*quantity);
        if (!n || *n <= 0 || *n > kMaxGift)
            throw BadRequest{goalWhere + ".quantity must be a whole number above 0"};
    }
}

// Stores a whole set of challenges in one call. Fields of a challenge other than id and goals pass
// through unchecked, and unlike the other bodies this one is not searched for unknown keys.
Response publishChallenges(Storage& storage, const Request& request) {
    const Json body = parseObject(request.body);
    auto challenges = body.find("challenges");
    if (challenges == body.end() || !challenges->is_array()) throw BadRequest{"challenges must be an array"};
    // The loop runs to the end before storage is touched, so one bad entry refuses the whole set.
    for (std::size_t i = 0; i < challenges->size(); ++i) checkChallenge((*challenges)[i], i);

    std::optional<std::string> versionText;
    // The version may be a text or a number and is kept as text: "1.2" stays "1.2", and 12 or 12.0
    // becomes "12". Absent or null stays empty for storage and is answered as an empty text.
    if (auto v = body.find("version"); v != body.end() && !v->is_null()) {
        if (v->is_string()) {
            versionText = v->get<std::string>();
        } else if (std::optional<long long> n = wholeNumber(*v); n && *n >= 0) {
            versionText = std::to_string(*n);
        } else {
            throw BadRequest{"version must be a text or a whole number"};
        }
    }
    bool draft = false;
    // An absent or null draft means a set that is not a draft. Strings and numbers are refused, so
    // "false" cannot be taken for a truth value.
    if (auto d = body.find("draft"); d != body.end() && !d->is_null()) {
        if (!d->is_boolean()) throw BadRequest{"draft must be true or false"};
        draft = d->get<bool>();
    }

    // Only the challenges array is written out again and stored; version and draft travel as
    // separate arguments, and any other top-level key is left behind.
    const long long id = storage.publishChallenges(versionText, draft, wire::dumpJson(*challenges));
    Log::info("admin: challenge set {} published ({} challenges{})", id, challenges->size(),
              draft ? ", draft" : "");
    return Response::ok(
        {{"id", id}, {"version", versionText.value_or("")}, {"draft", draft}, {"count", challenges->size()}});
}

Response listChallengeSets(Storage& storage, const Request& request) {
    Json sets = Json::array();
    for (const ChallengeSet& set : storage.listChallengeSets(listLimit(request))) {
        // The set's text goes through storedJson, so the operator receives nested JSON rather than
        // a quoted string of JSON.
        sets.push_back({{"id", set.id},
                        {"version", set.versionText},
                        {"draft", set.draft},
                        {"publishedAt", set.publishedAtMs},
                        {"challenges", storedJson(set.challengesJson)}});
    }
    return Response::ok({{"sets", std::move(sets)}});
}

Response listInbox(Storage& storage, const Request& request) {
    Json messages = Json::array();
    for (const SupportMessage& m : storage.listSupportMessages(listLimit(request))) {
        messages.push_back({{"id", m.id},
                            {"device", m.device},
                            {"name", m.name},
                            {"email", m.email},
                            {"message", m.message},
                            {"createdAt", m.createdAtMs}});
    }
    return Response::ok({{"messages", std::move(messages)}});
}

Response showProfile(Storage& storage, const std::string& device) {
    checkDevice(device);
    std::optional<StoredProfile> profile = storage.getProfile(device);
    // The profile decides the 404: a device that has an account but no profile is answered as not
    // found, and its account is not looked up.
    if (!profile) return Response::error(404, "no profile is stored for this device");
    // Stays null in the answer when the device has a profile but no account.
    Json account = nullptr;
    if (std::optional<Account> a = storage.getAccount(device)) {
        // The push token addresses the player's phone through the push vendor; operators only need to
        // know whether there is one.
        account = {{"name", a->name},
                   {"email", a->email},
                   {"optIn", a->optIn},
                   {"deviceName", a->deviceName},
                   {"pushRegistered", !a->pushToken.empty()},
                   {"pushOptOut", a->pushOptOut},
                   {"updatedAt", a->updatedAtMs}};
    }
    return Response::ok({{"device", device},
                         {"revision", profile->revision},
                         {"forcePush", profile->forcePush},
                         {"player", storedJson(profile->documentJson)},
                         {"account", std::move(account)}});
}

// Stores an operator's version of a player's profile. The raw body is validated as a profile
// document first, and only then parsed again here to be changed, so the problem text of that
// validation is what the operator sees.
Response pushProfile(Storage& storage, const Request& request, const std::string& device) {
    checkDevice(device);
    std::string problem;
    if (!wire::validateProfileDocumentText(request.body, problem)) throw BadRequest{problem};
    Json document = parseObject(request.body);
    // The copy a device fetches must say that it replaces the device's own.
    document["forcePush"] = true;
    long long revision = 0;
    // The revision is taken from the document's own plays count: plays of 42 gives 42, and a
    // missing or non-whole plays gives 0.
    if (auto plays = document.find("plays"); plays != document.end()) {
        revision = wholeNumber(*plays).value_or(0);
    }
    storage.pushProfile(device, wire::dumpJson(document), revision);
    Log::info("admin: operator copy of the profile of device {} stored (revision {})", device, revision);
    return Response::ok({{"device", device}, {"revision", revision}});
}

Response listPurchases(Storage& storage, const Request& request) {
    std::optional<std::string> device;
    // An empty device value, as in "?device=", is treated like a missing one and lists the
    // purchases of all devices.
    if (std::optional<std::string_view> d = request.queryValue("device"); d && !d->empty()) {
        device = std::string(*d);
    }
    Json purchases = Json::array();
    for (const PurchaseRecord& p : storage.listPurchases(device, listLimit(request))) {
        purchases.push_back({{"id", p.id},
                             {"device", p.device},
                             {"order_number", p.orderNumber},
                             {"purchase", storedJson(p.bodyJson)},
                             {"createdAt", p.createdAtMs},
                             {"refundedAt", p.refundedAtMs}});
    }
    return Response::ok({{"purchases", std::move(purchases)}});
}

Response refundPurchase(Storage& storage, const std::string& orderNumber) {
    if (orderNumber.empty()) throw BadRequest{"no order number"};
    // Storage reports the outcome in one call, so there is no separate lookup before the refund,
    // and repeating a request gives a 409 rather than a second success.
    switch (storage.refundPurchase(orderNumber)) {
        case RefundResult::REFUNDED:
            Log::info("admin: purchase {} marked refunded", orderNumber);
            return Response::ok({{"order_number", orderNumber}, {"refunded", true}});
        case RefundResult::ALREADY_REFUNDED: return Response::error(409, "already refunded");
        case RefundResult::UNKNOWN_ORDER: return Response::error(404, "no such order");
    }
    // Reached only if storage returns a value outside the three cases; leaving out a default lets
    // the compiler warn when the enum grows.
    return Response::error(500, "internal error");
}

Response countAnalytics(Storage& storage, const Request& request) {
    std::optional<std::string> device;
    // As in listPurchases, an empty value means no filter. There is no limit here, because the
    // rows are totals per event rather than single events.
    if (std::optional<std::string_view> d = request.queryValue("device"); d && !d->empty()) {
        device = std::string(*d);
        checkDevice(*device);
    }
    Json events = Json::array();
    for (const AnalyticsCount& c : storage.countAnalytics(device)) {
        events.push_back({{"name", c.name}, {"kind", c.kind}, {"count", c.count}, {"devices", c.devices}});
    }
    return Response::ok({{"events", std::move(events)}});
}

// A missing parameter becomes an empty string, which setVersionRules, checkDevice and
// refundPurchase each refuse with a 400.
std::string param(const RouteParams& params, std::string_view name) {
    auto it = params.find(name);
    return it == params.end() ? std::string() : it->second;
}

}  // namespace

void addAdminRoutes(Router& router, Storage& storage) {
    RouteOptions admin;
    admin.admin = true;
    // Copied after the admin flag is set, so the larger body limit keeps the token check.
    RouteOptions adminLarge = admin;
    adminLarge.maxBodyBytes = kMaxChallengeSetBytes;
    // The lambdas capture this pointer by value because they live on in the router after this
    // function has returned.
    Storage* s = &storage;

    router.add("POST", "/admin/broadcasts",
               guarded([s](const Request& r, const RouteParams&) { return sendBroadcast(*s, r); }), admin);
    router.add("PUT", "/admin/versions/{platform}", guarded([s](const Request& r, const RouteParams& p) {
                   return setVersionRules(*s, r, param(p, "platform"));
               }),
               admin);
    router.add("PUT", "/admin/challenges",
               guarded([s](const Request& r, const RouteParams&) { return publishChallenges(*s, r); }),
               adminLarge);
    router.add("GET", "/admin/challenges",
               guarded([s](const Request& r, const RouteParams&) { return listChallengeSets(*s, r); }),
               admin);
    router.add("GET", "/admin/inbox",
               guarded([s](const Request& r, const RouteParams&) { return listInbox(*s, r); }), admin);
    router.add("GET", "/admin/profiles/{device}", guarded([s](const Request&, const RouteParams& p) {
                   return showProfile(*s, param(p, "device"));
               }),
               admin);
    router.add("PUT", "/admin/profiles/{device}", guarded([s](const Request& r, const RouteParams& p) {
                   return pushProfile(*s, r, param(p, "device"));
               }),
               admin);
    router.add("GET", "/admin/purchases",
               guarded([s](const Request& r, const RouteParams&) { return listPurchases(*s, r); }), admin);
    router.add("POST", "/admin/purchases/{order}/refund", guarded([s](const Request&, const RouteParams& p) {
                   return refundPurchase(*s, param(p, "order"));
               }),
               admin);
    router.add("GET", "/admin/analytics",
               guarded([s](const Request& r, const RouteParams&) { return countAnalytics(*s, r); }), admin);
}

}  // namespace server
