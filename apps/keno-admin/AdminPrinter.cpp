/*
 * Turns parsed server replies into lines on standard output. The printers read fields through
 * text(), number(), flag() and array(), which check the JSON type before converting, so an absent
 * field becomes a fallback instead of an exception. List printers fetch their array first and
 * print a single sentence when it is empty. No state is kept from one call to the next.
 */
#include "AdminPrinter.h"

#include <fmt/format.h>

#include <ctime>
#include <string_view>

namespace AdminPrinter {

namespace {

// Strings come back without quotes and other types as JSON text, so 142 gives "142" and true gives
// "true". Null counts as missing, but an empty string is returned as it is and does not trigger
// the fallback.
std::string text(const engine::Json& object, std::string_view key, std::string fallback = "") {
    if (!object.is_object()) return fallback;
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return fallback;
    if (it->is_string()) return it->get<std::string>();
    return engine::dumpJson(*it);
}

// A fraction is cut towards zero, so 12.9 gives 12. A number sent as a string is not converted and
// gives the fallback.
long long number(const engine::Json& object, std::string_view key, long long fallback = 0) {
    if (!object.is_object()) return fallback;
    auto it = object.find(key);
    if (it == object.end() || !it->is_number()) return fallback;
    // Integers skip the detour through double, which would lose digits above 2^53.
    if (it->is_number_integer()) return it->get<long long>();
    return static_cast<long long>(it->get<double>());
}

// Only a JSON true counts: 1 and "true" both read as false.
bool flag(const engine::Json& object, std::string_view key) {
    if (!object.is_object()) return false;
    auto it = object.find(key);
    return it != object.end() && it->is_boolean() && it->get<bool>();
}

// Returns a reference into the given object, which must outlive its use. The fallback is static
// because a reference to a local would dangle.
const engine::Json& array(const engine::Json& object, std::string_view key) {
    static const engine::Json empty = engine::Json::array();
    if (!object.is_object()) return empty;
    auto it = object.find(key);
    return it != object.end() && it->is_array() ? *it : empty;
}

// A missing or null threshold means the rule is off and reads "never"; 142 reads "below 142".
std::string rule(const engine::Json& reply, std::string_view key) {
    const std::string value = text(reply, key);
    return value.empty() ? "never" : "below " + value;
}

// "1 goal", "3 goals".
std::string count(std::size_t n, std::string_view noun) {
    return fmt::format("{} {}{}", n, noun, n == 1 ? "" : "s");
}

// Messages and names are players' text: keep each listing entry on the lines it was given.
std::string indentLines(const std::string& body, std::string_view indent) {
    std::string out(indent);
    for (char c : body) {
        out += c;
        // Indents after each newline, so a body that ends in one leaves a last line holding only
        // the indent.
        if (c == '\n') out += indent;
    }
    return out;
}

}  // namespace

std::string utcTime(long long unixMs) {
    // number() gives 0 for an absent timestamp, so a missing time prints as a dash instead of
    // 1970.
    if (unixMs <= 0) return "-";
    const std::time_t seconds = static_cast<std::time_t>(unixMs / 1000);
    std::tm tm{};
    // A year too large for std::tm makes the conversion fail; the raw milliseconds are shown then.
    if (!gmtime_r(&seconds, &tm)) return std::to_string(unixMs);
    // A four-digit year needs 23 characters and the terminator.
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S UTC", &tm);
    return buffer;
}

void broadcastSent(const engine::Json& reply) {
    const std::string device = text(reply, "device");
    // An absent or null device means the broadcast went to everyone.
    fmt::print("broadcast {} queued for {}: {} coins, {} powerups\n", number(reply, "id"),
               device.empty() ? "every device" : "device " + device, number(reply, "coins"),
               number(reply, "powerups"));
}

void versionRules(const engine::Json& reply) {
    fmt::print("{}: force update {}, recommend update {}, rewarded update {}\n", text(reply, "platform", "?"),
               rule(reply, "forceBelow"), rule(reply, "recommendBelow"), rule(reply, "rewardedBelow"));
}

void challengesPublished(const engine::Json& reply) {
    const std::string version = text(reply, "version");
    fmt::print("published challenge set {}: {}, version {}, {}\n", number(reply, "id"),
               count(static_cast<std::size_t>(number(reply, "count")), "challenge"),
               version.empty() ? "(none)" : "\"" + version + "\"",
               flag(reply, "draft") ? "draft (clients asking for drafts only)" : "live");
}

void challengeSets(const engine::Json& reply) {
    const engine::Json& sets = array(reply, "sets");
    if (sets.empty()) {
        fmt::print("no challenge sets published\n");
        return;
    }
    // Newest first: the first set that is not a draft is the one clients are served.
    bool liveSeen = false;
    // Sets in the order draft, non-draft, non-draft print as draft, live, replaced. A draft leaves
    // liveSeen alone, so it cannot take the live label from an older set.
    for (const engine::Json& set : sets) {
        std::string state = "draft";
        if (!flag(set, "draft")) {
            state = liveSeen ? "replaced" : "live";
            liveSeen = true;
        }
        const std::string version = text(set, "version");
        const engine::Json& challenges = array(set, "challenges");
        fmt::print("set {}  {}  {}  version {}  {}\n", number(set, "id"), utcTime(number(set, "publishedAt")),
                   state, version.empty() ? "(none)" : version, count(challenges.size(), "challenge"));
        for (const engine::Json& challenge : challenges) {
            // The display text wins; without it the raw targets are shown as JSON, and with
            // neither the " at" part is dropped.
            const std::string targets = text(challenge, "displayTarget", text(challenge, "targets"));
            fmt::print("    {}  {}  {}, {}{}\n", text(challenge, "id", "?"), text(challenge, "displayName"),
                       count(array(challenge, "goals").size(), "goal"),
                       count(array(challenge, "conditions").size(), "condition"),
                       targets.empty() ? "" : "  at " + targets);
        }
    }
}

void inbox(const engine::Json& reply) {
    const engine::Json& messages = array(reply, "messages");
    if (messages.empty()) {
        fmt::print("the support inbox is empty\n");
        return;
    }
    for (const engine::Json& m : messages) {
        const std::string email = text(m, "email");
        fmt::print("#{}  {}  device {}  {}{}\n", number(m, "id"), utcTime(number(m, "createdAt")),
                   text(m, "device"), text(m, "name", "(no name)"), email.empty() ? "" : " <" + email + ">");
        // A message may hold several lines; the indent keeps them apart from the "#id" line of the
        // next entry.
        fmt::print("{}\n", indentLines(text(m, "message"), "    "));
    }
}

void profile(const engine::Json& reply) {
    fmt::print("device {}  revision {}  {}\n", text(reply, "device"), number(reply, "revision"),
               flag(reply, "forcePush") ? "operator copy waiting for the device" : "saved by the device");
    // The account is optional, and anything but an object skips the line. The opt-out flag is
    // looked at only for a device that is registered for push.
    const auto account = reply.find("account");
    if (account != reply.end() && account->is_object()) {
        fmt::print("account: name \"{}\", e-mail \"{}\", opt-in {}, device \"{}\", push {}, updated {}\n",
                   text(*account, "name"), text(*account, "email"), text(*account, "optIn"),
                   text(*account, "deviceName"),
                   !flag(*account, "pushRegistered") ? "not registered"
                   : flag(*account, "pushOptOut")    ? "registered, switched off"
                                                     : "registered",
                   utcTime(number(*account, "updatedAt")));
    }
    const auto player = reply.find("player");
    // Printed whole, with an indent of 2, so fields this tool knows nothing about still show.
    if (player != reply.end()) fmt::print("{}\n", engine::dumpJson(*player, 2));
}

void profilePushed(const engine::Json& reply) {
    fmt::print(
        "stored the profile of device {} (revision {}) as an operator copy: the device takes it on "
        "its next restore\n",
        text(reply, "device"), number(reply, "revision"));
}

void purchases(const engine::Json& reply) {
    const engine::Json& list = array(reply, "purchases");
    if (list.empty()) {
        fmt::print("no purchases\n");
        return;
    }
    // Widths must match the row format below. They are minimums: a longer value is not cut but
    // pushes its row to the right. The 23 of "recorded" is the exact length of a utcTime() result.
    fmt::print("{:<6}  {:<23}  {:<24}  {:<24}  {:<28}  {:>4}  {:>9}  {:<6}  {}\n", "id", "recorded", "device",
               "order", "product", "qty", "cost", "hacked", "refunded");
    for (const engine::Json& p : list) {
        const auto bodyIt = p.find("purchase");
        // The two branches differ in value category, so the result is a temporary copy; binding it
        // to a const reference keeps it alive for the whole iteration.
        const engine::Json& body = bodyIt != p.end() ? *bodyIt : engine::Json::object();
        // Quantity and cost go through text(), so they print whether sent as numbers or strings. A
        // purchase that was not refunded has no refundedAt and shows "-".
        fmt::print("{:<6}  {:<23}  {:<24}  {:<24}  {:<28}  {:>4}  {:>9}  {:<6}  {}\n", number(p, "id"),
                   utcTime(number(p, "createdAt")), text(p, "device"), text(p, "order_number"),
                   text(body, "purchased"), text(body, "qty"), text(body, "cost"),
                   flag(body, "hacked") ? "yes" : "no", utcTime(number(p, "refundedAt")));
    }
}

void refunded(const engine::Json& reply) {
    fmt::print("purchase {} marked refunded\n", text(reply, "order_number"));
}

void analytics(const engine::Json& reply) {
    const engine::Json& list = array(reply, "events");
    if (list.empty()) {
        fmt::print("no analytics events\n");
        return;
    }
    fmt::print("{:<28}  {:<12}  {:>9}  {:>8}\n", "event", "kind", "count", "devices");
    for (const engine::Json& e : list) {
        fmt::print("{:<28}  {:<12}  {:>9}  {:>8}\n", text(e, "name"), text(e, "kind"), number(e, "count"),
                   number(e, "devices"));
    }
}

}  // namespace AdminPrinter
