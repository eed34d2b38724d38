// keno-admin: the live-ops operator's command line against keno-server's admin API.
// Exit codes: 0 done, 1 the server refused or could not be reached, 2 the command line was wrong.

#include "AdminConnection.h"
#include "AdminPrinter.h"

#include "engine/Json.h"
#include "wire/ProfileDocument.h"

#include <fmt/format.h>
#include <CLI/CLI.hpp>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>

namespace {

constexpr int kRefused = 1;
constexpr int kUsageError = 2;
constexpr const char* kDefaultServer = "http://127.0.0.1:8787";

// A problem with what the operator typed or pointed at; reported before anything is sent.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// One request, ready to send, plus the printer for its reply. The path already holds its encoded
// segments and query. The printer runs only for an accepted reply, and not with --json.
struct Call {
    std::string method;
    std::string path;
    std::string body;
    std::function<void(const engine::Json&)> present;
};

// A variable that is set but empty counts as unset.
std::string envOr(const char* name, std::string fallback) {
    const char* value = std::getenv(name);
    return value && *value ? std::string(value) : fallback;
}

// Binary mode keeps the bytes as they are on disk. Failures become UsageError, so they end with
// exit code 2 before any request.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw UsageError("cannot read " + path);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The iterators stop in the same way at the end of the file and at a read error; bad() tells
    // the two apart, so a partly read file is not used.
    if (in.bad()) throw UsageError("cannot read " + path);
    return bytes;
}

// Checks the syntax and the outermost type only; each command checks the fields it needs.
engine::Json readJsonObject(const std::string& path) {
    std::string error;
    std::optional<engine::Json> json = engine::parseJson(readFile(path), &error);
    if (!json) throw UsageError(path + " is not valid JSON: " + error);
    if (!json->is_object()) throw UsageError(path + " must hold a JSON object");
    return *json;
}

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return "";
    // Cannot fail here, since a character other than whitespace was already found from the front.
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// A token file takes precedence, and an empty one is an error instead of a reason to try the
// environment. Only the file's text is trimmed, because editors end files with a newline; a
// variable with a stray space is refused by the loop below.
std::string loadToken(const std::string& tokenFile) {
    std::string token = tokenFile.empty() ? envOr("KENO_ADMIN_TOKEN", "") : trimmed(readFile(tokenFile));
    if (token.empty()) {
        throw UsageError(tokenFile.empty() ? "no admin token: give --token-file FILE or set KENO_ADMIN_TOKEN"
                                           : tokenFile + " holds no token");
    }
    for (unsigned char c : token) {
        // Anything else could not be sent as one header value.
        if (c < 0x21 || c > 0x7e) throw UsageError("the admin token holds spaces or control characters");
    }
    return token;
}

std::string checkedServerUrl(std::string url) {
    // rfind with position 0 looks only at the start, so this is a prefix test. A bare host name
    // without a scheme is refused.
    if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) {
        throw UsageError("--server must be an http:// or https:// address");
    }
    while (!url.empty() && url.back() == '/') url.pop_back();
    return url;
}

// "142" or "1.4.2": the client's own version number is its version text without the points.
std::optional<long long> versionNumber(const std::string& text, const char* option) {
    // An option left out stays empty and becomes nullopt, which orNull() turns into the JSON null
    // that switches the rule off.
    if (text.empty()) return std::nullopt;
    std::string digits;
    // Starting as true refuses a leading point in the same branch that refuses two in a row, so
    // ".1" and "1..2" both fail.
    bool lastWasPoint = true;
    for (char c : text) {
        if (c == '.' && !lastWasPoint) {
            lastWasPoint = true;
        } else if (c >= '0' && c <= '9') {
            digits += c;
            lastWasPoint = false;
        } else {
            throw UsageError(
                fmt::format("{} takes a version such as 142 or 1.4.2, not \"{}\"", option, text));
        }
    }
    // Still true at the end means the text stops on a point, as in "1.4.". The cap of 15 digits
    // keeps std::stoll below from overflowing a long long.
    if (lastWasPoint || digits.size() > 15) {
        throw UsageError(fmt::format("{} takes a version such as 142 or 1.4.2, not \"{}\"", option, text));
    }
    return std::stoll(digits);
}

engine::Json orNull(const std::optional<long long>& value) {
    return value ? engine::Json(*value) : engine::Json(nullptr);
}

// The server's own error text when it gave one, else the status.
std::string refusalText(const AdminConnection::Reply& reply) {
    // A body that is not JSON, such as a proxy's error page, gives nullopt here and falls through
    // to the status text.
    std::optional<engine::Json> json = engine::parseJson(reply.body);
    if (json && json->is_object()) {
        auto it = json->find("error");
        if (it != json->end() && it->is_string() && !it->get<std::string>().empty()) {
            return it->get<std::string>();
        }
    }
    // Reached only when a 404 carried no error text of its own, so a specific message from the
    // server is not hidden by this hint.
    if (reply.status == 404) return "not found (is the admin API switched on for this server?)";
    return fmt::format("the server answered HTTP {}", reply.status);
}

// Sends the call, prints the outcome and returns the process exit code. Replies go to standard
// output and complaints to standard error, so output can be piped without mixing the two.
int perform(const Call& call, const std::string& serverUrl, const std::string& token, bool rawJson) {
    AdminConnection connection(serverUrl, token);
    const AdminConnection::Reply reply = connection.send(call.method, call.path, call.body);
    // Without an answer the status is meaningless, so this case must come before the checks on
    // status and body.
    if (!reply.reached) {
        std::fprintf(stderr, "keno-admin: could not reach server at %s\n", connection.serverUrl().c_str());
        return kRefused;
    }
    std::optional<engine::Json> json = engine::parseJson(reply.body);
    // A 2xx status is not enough: the body must be a JSON object whose "success" is true. A 200
    // with "success": false is a refusal and exits with 1.
    const bool accepted = reply.status >= 200 && reply.status < 300 && json && json->is_object() &&
                          json->value("success", false);
    if (!accepted) {
        // With --json the body of a refusal is printed too, so a script can read the server's
        // details next to exit code 1.
        if (rawJson && !reply.body.empty()) fmt::print("{}\n", reply.body);
        std::fprintf(stderr, "keno-admin: %s\n", refusalText(reply).c_str());
        return kRefused;
    }
    if (rawJson) {
        fmt::print("{}\n", reply.body);
    } else {
        call.present(*json);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Live-ops commands against the Velmora Keno game server", "keno-admin"};
    // Exactly one command is required. The groups below repeat the rule for their own subcommands,
    // so a bare "broadcast" is a parse error.
    app.require_subcommand(1);
    // --server, --token-file and --json may also follow the command, where operators tend to add them.
    app.fallthrough();

    // The environment supplies the starting value and --server overwrites it. The address is
    // checked after parsing, so both sources pass the same test.
    std::string serverUrl = envOr("KENO_SERVER", kDefaultServer);
    std::string tokenFile;
    bool rawJson = false;
    app.add_option("--server", serverUrl,
                   "Game server address (default: $KENO_SERVER or " + std::string(kDefaultServer) + ")");
    app.add_option("--token-file", tokenFile, "File holding the admin token (default: $KENO_ADMIN_TOKEN)");
    app.add_flag("--json", rawJson, "Print the server's JSON reply as it came");

    // The chosen leaf command fills this while the line is parsed; it runs after parsing succeeded.
    std::function<Call()> buildCall;

    // broadcast send
    CLI::App* broadcast = app.add_subcommand("broadcast", "Server gifts and messages to players");
    broadcast->require_subcommand(1);
    CLI::App* broadcastSend =
        broadcast->add_subcommand("send", "Queue a broadcast for one device or for all");
    // The options write into locals of main, and the callbacks and buildCall hold references to
    // them. They must stay in main's scope, because buildCall runs after parsing has ended.
    std::string bDevice, bMessage;
    bool bAll = false;
    long long bCoins = 0, bPowerups = 0;
    CLI::Option* deviceOpt = broadcastSend->add_option("--device", bDevice, "Device id of the one recipient");
    CLI::Option* allOpt = broadcastSend->add_flag("--all", bAll, "Every device (each receives it once)");
    // Giving both is a parse error; giving neither is caught in the callback below.
    deviceOpt->excludes(allOpt);
    broadcastSend->add_option("--message", bMessage, "Text the player sees")->required();
    // Broadcast amounts cannot be negative; the upper bound is the largest signed 32-bit value.
    broadcastSend->add_option("--coins", bCoins, "Coins attached")->check(CLI::Range(0LL, 2147483647LL));
    broadcastSend->add_option("--powerups", bPowerups, "Powerups attached")
        ->check(CLI::Range(0LL, 2147483647LL));
    // Callbacks run inside app.parse(), where only CLI::ParseError is caught. A check made here
    // must throw a CLI error; UsageError belongs in buildCall, which runs under the second try.
    broadcastSend->callback([&] {
        if (bDevice.empty() && !bAll) throw CLI::ValidationError("give --device ID or --all");
        buildCall = [&] {
            // Only the test is trimmed: a message of spaces is refused, while spaces around real
            // text are sent as typed.
            if (trimmed(bMessage).empty()) throw UsageError("--message must not be empty");
            // A null device addresses everyone. Coins and powerups are sent even when they are 0.
            engine::Json body = {{"device", bAll ? engine::Json(nullptr) : engine::Json(bDevice)},
                                 {"message", bMessage},
                                 {"coins", bCoins},
                                 {"powerups", bPowerups}};
            return Call{"POST", "/admin/broadcasts", engine::dumpJson(body), AdminPrinter::broadcastSent};
        };
    });

    // version rules
    CLI::App* version = app.add_subcommand("version", "Update prompts by application version");
    version->require_subcommand(1);
    CLI::App* versionRules = version->add_subcommand(
        "rules", "Replace a platform's update rules; a rule left out is switched off");
    std::string vPlatform, vForce, vRecommend, vRewarded;
    versionRules->add_option("--platform", vPlatform, "Platform the rules are for")
        ->required()
        ->check(CLI::IsMember({"android", "ios"}));
    versionRules->add_option("--force-below", vForce, "Versions below this must update (142 or 1.4.2)");
    versionRules->add_option("--recommend-below", vRecommend, "Versions below this are asked to update");
    versionRules->add_option("--rewarded-below", vRewarded,
                             "Versions below this are offered a reward to update");
    versionRules->callback([&] {
        buildCall = [&] {
            // The request replaces the whole rule set, so all three keys are present. With only
            // --force-below 1.4.0 the body holds forceBelow 140 and null for the other two.
            engine::Json body = {{"forceBelow", orNull(versionNumber(vForce, "--force-below"))},
                                 {"recommendBelow", orNull(versionNumber(vRecommend, "--recommend-below"))},
                                 {"rewardedBelow", orNull(versionNumber(vRewarded, "--rewarded-below"))}};
            return Call{"PUT", "/admin/versions/" + percentEncode(vPlatform), engine::dumpJson(body),
                        AdminPrinter::versionRules};
        };
    });

    // challenges publish / list
    CLI::App* challenges = app.add_subcommand("challenges", "Timed challenge sets");
    challenges->require_subcommand(1);
    CLI::App* challengesPublish = challenges->add_subcommand(
        "publish", "Publish a challenge set file ({version?, draft?, challenges})");
    std::string cFile;
    bool cDraft = false;
    challengesPublish->add_option("FILE", cFile, "JSON file of the set")->required();
    challengesPublish->add_flag("--draft", cDraft,
                                "Publish as a draft (served only to clients asking for drafts)");
    challengesPublish->callback([&] {
        buildCall = [&] {
            // The file is read when the call is built, so a mistake elsewhere on the command line
            // is reported without opening it.
            engine::Json set = readJsonObject(cFile);
            auto list = set.find("challenges");
            if (list == set.end() || !list->is_array()) {
                throw UsageError(cFile + " needs a \"challenges\" array");
            }
            // A file already marked as a draft stays one; --draft cannot be undone by leaving it out.
            const bool fileDraft =
                set.contains("draft") && set["draft"].is_boolean() && set["draft"].get<bool>();
            // The key is written in either case, so the server receives a boolean even if the file
            // had none.
            set["draft"] = cDraft || fileDraft;
            return Call{"PUT", "/admin/challenges", engine::dumpJson(set), AdminPrinter::challengesPublished};
        };
    });
    // Lists are newest first; the server gives 200 entries unless asked for up to 1000.
    int listLimit = 0;
    // The list commands that use this share one listLimit. That works because a single leaf
    // command runs per invocation.
    auto addLimit = [&](CLI::App* list) {
        list->add_option("--limit", listLimit, "At most this many, newest first (server default 200)")
            ->check(CLI::Range(1, 1000));
    };
    auto withLimit = [&](std::string path) {
        // 0 means the option was not given, since the range check refuses it on the command line.
        // A path that already has a query gets "&": "/admin/purchases?device=a" with limit 50 ends
        // in "?device=a&limit=50".
        if (listLimit > 0)
            path += (path.find('?') == std::string::npos ? "?limit=" : "&limit=") + std::to_string(listLimit);
        return path;
    };

    CLI::App* challengesList = challenges->add_subcommand("list", "Published sets, newest first");
    addLimit(challengesList);
    challengesList->callback([&] {
        buildCall = [&] {
            // A GET carries no body, and an empty body also leaves out the Content-Type header.
            return Call{"GET", withLimit("/admin/challenges"), "", AdminPrinter::challengeSets};
        };
    });

    // inbox list
    CLI::App* inbox = app.add_subcommand("inbox", "The support inbox");
    inbox->require_subcommand(1);
    CLI::App* inboxList = inbox->add_subcommand("list", "Support messages, newest first");
    addLimit(inboxList);
    inboxList->callback([&] {
        buildCall = [&] { return Call{"GET", withLimit("/admin/inbox"), "", AdminPrinter::inbox}; };
    });

    // profile show / push
    CLI::App* profile = app.add_subcommand("profile", "Player profiles on the server");
    profile->require_subcommand(1);
    CLI::App* profileShow = profile->add_subcommand("show", "Print a device's stored profile");
    // show and push both write to pDevice; only one of them can be chosen.
    std::string pDevice, pFile;
    profileShow->add_option("DEVICE", pDevice, "Device id")->required();
    profileShow->callback([&] {
        buildCall = [&] {
            // Encoding keeps a slash or question mark in the id within its one path segment.
            return Call{"GET", "/admin/profiles/" + percentEncode(pDevice), "", AdminPrinter::profile};
        };
    });
    CLI::App* profilePush =
        profile->add_subcommand("push", "Store a profile document that replaces the device's copy");
    profilePush->add_option("DEVICE", pDevice, "Device id")->required();
    profilePush->add_option("FILE", pFile, "JSON file of the profile document")->required();
    profilePush->callback([&] {
        buildCall = [&] {
            const engine::Json document = readJsonObject(pFile);
            // The server runs the same check; failing here says which file is wrong before anything is sent.
            std::string problem;
            if (!wire::validateProfileDocument(document, problem)) {
                throw UsageError(pFile + " is not a profile document the game can read: " + problem);
            }
            // Sends the parsed document written out again, not the file's bytes, so whitespace and
            // formatting may differ.
            return Call{"PUT", "/admin/profiles/" + percentEncode(pDevice), engine::dumpJson(document),
                        AdminPrinter::profilePushed};
        };
    });

    // push send | list
    CLI::App* pushCommand = app.add_subcommand("push", "Push messages through the relay (sent while the game runs)");
    pushCommand->require_subcommand(1);
    CLI::App* pushSend = pushCommand->add_subcommand("send", "Queue a push message for one device or for all");
    std::string hDevice, hMessage;
    bool hAll = false, hAllowDebit = false;
    // Optional, so that an amount left out differs from 0: "--coins 0" counts as given and is
    // sent.
    std::optional<long long> hCoins, hPowerups;
    CLI::Option* hDeviceOpt = pushSend->add_option("--device", hDevice, "Device id of the one recipient");
    CLI::Option* hAllOpt = pushSend->add_flag("--all", hAll, "Every registered device");
    hDeviceOpt->excludes(hAllOpt);
    pushSend->add_option("--message", hMessage, "Text of the popup (at most 200 characters)");
    // Unlike a broadcast, a push may carry a negative amount; the sign is checked against
    // --allow-debit when the call is built.
    pushSend->add_option("--coins", hCoins, "Coins to credit")->check(CLI::Range(-2147483647LL, 2147483647LL));
    pushSend->add_option("--powerups", hPowerups, "Powerups to credit")->check(CLI::Range(-2147483647LL, 2147483647LL));
    pushSend->add_flag("--allow-debit", hAllowDebit, "Allow negative amounts (they take from the balance)");
    pushSend->callback([&] {
        if (hDevice.empty() && !hAll) throw CLI::ValidationError("give --device ID or --all");
        buildCall = [&] {
            // A push may consist of coins or powerups alone, so the message is optional, but an
            // empty push is refused.
            if (hMessage.empty() && !hCoins && !hPowerups)
                throw UsageError("give at least one of --message, --coins, --powerups");
            std::size_t characters = 0;
            // Counts UTF-8 characters, not bytes: continuation bytes have the form 10xxxxxx and
            // are skipped. An "é" is stored as C3 A9 and adds 1, so 200 accented letters pass
            // although they take 400 bytes.
            for (unsigned char c : hMessage) characters += (c & 0xC0) != 0x80;
            if (characters > 200) throw UsageError("--message is over 200 characters");
            // One negative amount is enough to need the flag: --coins -50 --powerups 3 stops here
            // without it.
            if (((hCoins && *hCoins < 0) || (hPowerups && *hPowerups < 0)) && !hAllowDebit)
                throw UsageError("negative amounts take from the player's balance; add --allow-debit");
            engine::Json body = engine::Json::object();
            // This endpoint takes an explicit "all" key, where a broadcast marks everyone with a
            // null device.
            if (hAll) body["all"] = true; else body["device"] = hDevice;
            // Fields that were not given are left out of the body instead of being sent as null or
            // 0.
            if (!hMessage.empty()) body["message"] = hMessage;
            if (hCoins) body["coins"] = *hCoins;
            if (hPowerups) body["powerups"] = *hPowerups;
            if (hAllowDebit) body["allowDebit"] = true;
            // The printer captures nothing, so it can be called after buildCall has returned.
            return Call{"POST", "/admin/push", engine::dumpJson(body), [](const engine::Json& reply) {
                            // A reply with "queued" reports totals over many devices; otherwise it
                            // names one device and its message number.
                            if (reply.contains("queued")) {
                                fmt::print("push queued for {} devices, {} skipped (opted out or queue full)\n",
                                           reply.value("queued", 0LL), reply.value("skipped", 0LL));
                            } else {
                                fmt::print("push queued for device {} as message {}\n", reply.value("device", ""),
                                           reply.value("seq", 0LL));
                            }
                        }};
        };
    });
    CLI::App* pushList = pushCommand->add_subcommand("list", "Push messages not yet delivered, newest first");
    std::string hListDevice;
    pushList->add_option("--device", hListDevice, "Only this device's messages");
    pushList->callback([&] {
        buildCall = [&] {
            std::string path = "/admin/push";
            if (!hListDevice.empty()) path += "?device=" + percentEncode(hListDevice);
            return Call{"GET", path, "", [](const engine::Json& reply) {
                            // Named instead of written inline, so that both branches below are
                            // const lvalues and list refers to the reply without a copy.
                            const engine::Json empty = engine::Json::array();
                            const engine::Json& list = reply.contains("messages") ? reply["messages"] : empty;
                            if (list.empty()) fmt::print("no push messages waiting\n");
                            for (const engine::Json& m : list) {
                                // Coins and powerups inside "data" are read as strings, hence the
                                // fallback "0" in quotes.
                                const engine::Json data = m.value("data", engine::Json::object());
                                fmt::print("{}  #{}  coins {}  powerups {}  {}\n", m.value("device", ""),
                                           m.value("seq", 0LL), data.value("coins", "0"), data.value("powerups", "0"),
                                           data.value("message", ""));
                            }
                        }};
        };
    });

    // purchases list
    CLI::App* purchases = app.add_subcommand("purchases", "Recorded store purchases");
    purchases->require_subcommand(1);
    CLI::App* purchasesList = purchases->add_subcommand("list", "Purchases, newest first");
    std::string uDevice;
    purchasesList->add_option("--device", uDevice, "Only this device's purchases");
    addLimit(purchasesList);
    purchasesList->callback([&] {
        buildCall = [&] {
            std::string path = "/admin/purchases";
            // The device goes in before withLimit(), which looks for the "?" to choose its
            // separator.
            if (!uDevice.empty()) path += "?device=" + percentEncode(uDevice);
            return Call{"GET", withLimit(path), "", AdminPrinter::purchases};
        };
    });

    // purchases refund ORDER
    CLI::App* purchasesRefund = purchases->add_subcommand("refund", "Mark a purchase refunded (its record stays)");
    std::string rOrder;
    purchasesRefund->add_option("ORDER", rOrder, "The store's order number")->required();
    purchasesRefund->callback([&] {
        buildCall = [&] {
            // The order number is in the path and the request needs no body. The encoding stops a
            // slash in it from changing which endpoint is addressed.
            return Call{"POST", "/admin/purchases/" + percentEncode(rOrder) + "/refund", "", AdminPrinter::refunded};
        };
    });

    // analytics
    CLI::App* analytics = app.add_subcommand("analytics", "Uploaded analytics events, counted by event");
    std::string aDevice;
    analytics->add_option("--device", aDevice, "Only this device's events");
    // analytics has no subcommands, so the top-level command is itself the leaf that sets
    // buildCall.
    analytics->callback([&] {
        buildCall = [&] {
            std::string path = "/admin/analytics";
            if (!aDevice.empty()) path += "?device=" + percentEncode(aDevice);
            return Call{"GET", path, "", AdminPrinter::analytics};
        };
    });

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // exit() prints the help or the error text. It returns 0 for --help; the library's various
        // error codes are all folded into 2.
        return app.exit(e) == 0 ? 0 : kUsageError;
    }

    try {
        // Address and token are checked before buildCall runs, so a missing token is reported
        // before a bad challenge or profile file.
        const std::string server = checkedServerUrl(serverUrl);
        const std::string token = loadToken(tokenFile);
        // Calling an empty std::function throws std::bad_function_call, which the handler below
        // does not catch.
        if (!buildCall) throw UsageError("nothing to do; see --help");
        // buildCall() is evaluated as an argument, so its UsageErrors are thrown before perform()
        // opens a connection.
        return perform(buildCall(), server, token, rawJson);
    } catch (const UsageError& e) {
        std::fprintf(stderr, "keno-admin: %s\n", e.what());
        return kUsageError;
    }
}
