/*
 * Turns the game's calls to its server into HTTP requests and the replies into callbacks. A
 * typical operation builds its address from serverUrl(), lets buildRequest() add the timeouts and
 * the credential, and hands the request with a reply handler to dispatch(). When the reply comes,
 * handleReply() sorts out transport failures, refusals by status, unreadable bodies and refusals
 * in the envelope, then calls at most one of the two callbacks. getData() skips that sorting and
 * passes on the raw body. UUIDManager::init() should have run before, since the identity and the
 * secret are read while a request is being built.
 */
#include "online/VelmoraWebServices.h"

#include "app/AppSettings.h"
#include "app/MainGame.h"
#include "app/PushNotificationsContext.h"
#include "engine/Json.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/platform/AppInfo.h"
#include "engine/platform/CurlHttpClient.h"
#include "engine/platform/Preferences.h"
#include "online/OfflineHttpClient.h"
#include "online/UUIDManager.h"
#include "profile/UserInfo.h"
#include "wire/BroadcastMessageResponse.h"
#include "wire/Json.h"
#include "wire/MessageResponse.h"
#include "wire/PercentEncode.h"
#include "wire/PlayerMessageResponse.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <utility>

std::unique_ptr<VelmoraWebServices> VelmoraWebServices::_instance;

namespace {

using engine::HttpResponse;
using engine::HttpState;
using OnRequestError = VelmoraWebServices::OnRequestError;

// Only the timed-challenge reply reports its own code and its own text for an unreadable body.
enum class ReplyRules { STANDARD, TIMED_CHALLENGES };

// Besides the 2xx range 304 passes as well: 204 and 304 give true, 302 and 404 give false.
bool isSuccessStatus(int status) {
    return (status >= 200 && status < 300) || status == 304;
}

// A failed transport has no HTTP status to report, so the callback gets a fixed code and text.
void handleMessageError(const OnRequestError& error) {
    if (error) error(VelmoraWebServices::SERVER_ERROR_CODE, VelmoraWebServices::SERVER_ERROR_TEXT);
}

// True when the request finished and its reply is to be read; the transport outcomes end here.
bool finished(const HttpResponse& response, const OnRequestError& error) {
    switch (response.state) {
        case HttpState::FINISHED: return true;
        case HttpState::ERROR:
        case HttpState::TIMED_OUT: handleMessageError(error); return false;
        // An aborted request was given up by its caller, who expects nothing more from it.
        case HttpState::ABORTED:
        case HttpState::NONE: return false;
    }
    return false;
}

// A refusal by status: the server's error text when the body carries one, else the body itself.
void handleMessageErrorCode(const HttpResponse& response, const OnRequestError& error) {
    // The raw body is the fallback text. A 404 whose envelope carries the error "gone" gives the
    // callback "404" and "gone"; a 502 with an HTML page gives "502" and the page itself.
    std::string text = response.body;
    if (!response.body.empty()) {
        std::string problem;
        std::optional<wire::Json> json = wire::parseJson(response.body, &problem);
        if (json && json->is_object()) {
            wire::MessageResponse envelope;
            wire::fromJson(*json, envelope);
            if (envelope.error) text = *envelope.error;
        } else {
            engine::Log::error("Malformed JSON error: {}", json ? "the reply is not a JSON object" : problem);
        }
    }
    if (error) error(std::to_string(response.statusCode), text);
}

template <class Reply>
using OnReply = std::function<void(const Reply& reply, const std::string& status)>;

// The checks run from the outside in: transport, status, readable body, then the envelope's own
// success flag. A stage that fails returns, so the later ones can rely on the earlier, and at most
// one callback runs for a response. Either callback may be empty.
template <class Reply>
void handleReply(const HttpResponse& response, ReplyRules rules, const OnReply<Reply>& onSuccess,
                 const OnRequestError& error) {
    if (!finished(response, error)) return;
    if (!isSuccessStatus(response.statusCode)) {
        handleMessageErrorCode(response, error);
        return;
    }
    const std::string status = std::to_string(response.statusCode);
    Reply reply;
    std::string problem;
    if (response.body.empty()) {
        problem = "the reply is empty";
    } else if (!wire::fromJsonText(response.body, reply, &problem) && problem.empty()) {
        // A failed read may come without a reason. A text is put in then, because from here on an
        // empty problem means a readable reply.
        problem = "the reply does not read";
    }
    if (!problem.empty()) {
        if (!error) return;
        if (rules == ReplyRules::TIMED_CHALLENGES) {
            error(VelmoraWebServices::MALFORMED_CHALLENGES_CODE, problem);
        } else {
            error(status, problem);
        }
        return;
    }
    if (reply.success) {
        if (onSuccess) onSuccess(reply, status);
        return;
    }
    // Refused within a success status: the code is then "200", which is how the profile's save tells a
    // refused copy from a network failure.
    if (error) error(rules == ReplyRules::TIMED_CHALLENGES ? reply.code : status, reply.error.value_or(""));
}

// The callbacks are captured by value, since the response can arrive after the operation that made
// the handler has returned.
template <class Reply>
engine::HttpCallback replyHandler(ReplyRules rules, OnReply<Reply> onSuccess, OnRequestError error) {
    return [rules, onSuccess = std::move(onSuccess), error = std::move(error)](const HttpResponse& response) {
        handleReply<Reply>(response, rules, onSuccess, error);
    };
}

// Replies that carry nothing beyond the envelope.
engine::HttpCallback envelopeHandler(std::function<void()> completed, OnRequestError error) {
    return replyHandler<wire::MessageResponse>(
        ReplyRules::STANDARD,
        [completed = std::move(completed)](const wire::MessageResponse&, const std::string&) {
            if (completed) completed();
        },
        std::move(error));
}

bool isLoopbackHost(std::string_view url) {
    for (std::string_view prefix : {"http://127.0.0.1", "http://localhost", "http://[::1]"}) {
        if (url.substr(0, prefix.size()) == prefix) {
            // The character after the prefix has to end the host name: localhost:8080 and
            // localhost/games/ pass, while localhost.example does not.
            if (url.size() == prefix.size()) return true;
            const char next = url[prefix.size()];
            if (next == ':' || next == '/') return true;
        }
    }
    return false;
}

velmora::system::PushNotificationsContext currentPushSettings() {
    if (velmora::system::MainGame* main = velmora::system::MainGame::instance())
        return main->pushNotificationsContext();
    // Before the main scene exists the settings are only in the preferences, where it keeps them.
    velmora::system::PushNotificationsContext settings;
    // Without a store or a stored text the default settings are returned.
    if (engine::Preferences* prefs = engine::Preferences::instance()) {
        const std::string text = prefs->getString(velmora::system::MainGame::PUSH_NOTIFICATION_SETTINGS_KEY);
        if (!text.empty()) engine::fromJsonText(text, settings);
    }
    return settings;
}

}  // namespace

// Made on first use. resetInstance() drops the object together with its client pointer and base
// URL override, so the next call here starts afresh.
VelmoraWebServices* VelmoraWebServices::instance() {
    if (!_instance) _instance = std::make_unique<VelmoraWebServices>();
    return _instance.get();
}

void VelmoraWebServices::resetInstance() {
    _instance.reset();
}

VelmoraWebServices::VelmoraWebServices() = default;
VelmoraWebServices::~VelmoraWebServices() = default;

// --- transport and settings ------------------------------------------------------------------

void VelmoraWebServices::setHttpClient(engine::HttpClient* client) {
    // The client is not owned and has to outlive its use here. Null brings back the offline
    // fallback.
    _client = client;
}

engine::HttpClient& VelmoraWebServices::httpClient() {
    if (_client != nullptr) return *_client;
    if (!_fallbackClient) {
        engine::Log::warn("game server: no HTTP client installed; every request fails as if offline");
        // Looked up at each post: the world the fallback was made in may be gone by then.
        _fallbackClient = std::make_unique<OfflineHttpClient>([](std::function<void()> fn) {
            // With no main world the completion is dropped, as there is no queue to run it on.
            if (engine::World* world = engine::World::main()) world->post(std::move(fn));
        });
    }
    return *_fallbackClient;
}

// Unlike httpClient() this does not make the fallback, so it gives null until a client is set or
// httpClient() has needed the fallback.
engine::HttpClient* VelmoraWebServices::installedHttpClient() const {
    return _client != nullptr ? _client : _fallbackClient.get();
}

// The new client belongs to the caller and is not installed yet; that takes setHttpClient(). The
// dispatcher is how its completions get back to the game thread.
std::unique_ptr<engine::HttpClient> VelmoraWebServices::createHttpClient(
    engine::HttpClient::Dispatcher postToGameThread) {
    return std::make_unique<engine::CurlHttpClient>(std::move(postToGameThread), MAX_CONNECTIONS_PER_SERVER);
}

void VelmoraWebServices::setBaseUrl(std::string serverUrl) {
    _baseUrlOverride = std::move(serverUrl);
}

std::string VelmoraWebServices::serverUrl() const {
    // The first match wins: the override, then the environment variable, then the app settings. An
    // empty value counts as unset for the first two.
    if (!_baseUrlOverride.empty()) return _baseUrlOverride;
    if (const char* env = std::getenv(SERVER_ENVIRONMENT_VARIABLE); env != nullptr && *env != '\0')
        return env;
    return AppSettings::instance()->serverUrl();
}

std::string VelmoraWebServices::BASE_URL() const {
    // Trailing slashes are stripped so that "host//" and "host" both give "host/games/". The
    // closing slash matters to buildRequest(), which compares request addresses with this text.
    std::string server = serverUrl();
    while (!server.empty() && server.back() == '/') server.pop_back();
    return server + "/games/";
}

std::string VelmoraWebServices::gameUrl() const {
    return BASE_URL() + wire::percentEncode(GAME);
}

std::string VelmoraWebServices::RATE_URL() const {
    return AppSettings::instance()->ratingUrl();
}

int VelmoraWebServices::applicationVersion() {
    return parseApplicationVersion(engine::AppInfo::instance()->version());
}

// Drops the points and reads the digits as one number: "1.2.3" gives 123 and "1.10.0" gives 1100.
// A letter, an empty text or a number too large for int gives 0 with a warning.
int VelmoraWebServices::parseApplicationVersion(std::string_view versionText) {
    std::string digits;
    for (char c : versionText) {
        if (c == '.') continue;
        if (!std::isdigit(static_cast<unsigned char>(c))) {
            engine::Log::warn("application version '{}' is not made of digits and points", versionText);
            return 0;
        }
        digits += c;
    }
    int version = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), version);
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size()) {
        engine::Log::warn("application version '{}' does not give a version number", versionText);
        return 0;
    }
    return version;
}

engine::HttpRequest VelmoraWebServices::buildRequest(const char* method, std::string url,
                                                     std::string body) const {
    engine::HttpRequest request;
    request.method = method;
    request.url = std::move(url);
    request.body = std::move(body);
    request.connectTimeoutSeconds = CONNECT_TIMEOUT_SECONDS;
    request.timeoutSeconds = REQUEST_TIMEOUT_SECONDS;
    if (_useProxy) request.proxy = PROXY_URL;
    request.headers.push_back({"Content-Type", "application/json"});

    // The secret proves the install to our server only; another host must never see it.
    const std::string base = BASE_URL();
    const std::string& secret = UUIDManager::deviceSecret();
    // The secret is empty until UUIDManager::init() has run, and a request then goes out without
    // the header. The prefix test uses the base with its closing "/games/", so a host whose name
    // merely starts the same way does not match. Addresses outside the base can come in through
    // getData().
    if (!secret.empty() && request.url.compare(0, base.size(), base) == 0) {
        if (request.url.compare(0, 7, "http://") == 0 && !isLoopbackHost(request.url)) {
            // Static, so the warning appears once per run and not with each request. Loopback
            // hosts are exempt because that traffic stays on the device.
            static bool warned = false;
            if (!warned) {
                warned = true;
                engine::Log::warn("game server {} is plain http; its device credential travels unencrypted",
                                  serverUrl());
            }
        }
        request.headers.push_back({"Authorization", "Device " + secret});
    }
    return request;
}

WebRequest VelmoraWebServices::dispatch(engine::HttpRequest request, engine::HttpCallback onComplete,
                                        bool autoSend) {
    // With autoSend false the request is returned unsent, and the caller has to call send() on it.
    WebRequest webRequest(std::move(request), std::move(onComplete));
    if (autoSend) webRequest.send();
    return webRequest;
}

// The collection has to bring its own slashes, and the result has no closing one; callers add "/"
// or the platform part where they need it. The identity is percent-encoded, so it stays a single
// path segment. With no identity the path ends right after the collection.
std::string VelmoraWebServices::devicePath(const char* collection) const {
    return gameUrl() + collection + wire::percentEncode(UUIDManager::device());
}

// --- operations ------------------------------------------------------------------------------

WebRequest VelmoraWebServices::restorePlayer(OnPlayerRestoreCompleted completed, OnRequestError error) {
    // error is copied here and moved only in the call below, because both this handler and
    // replyHandler() report through it.
    auto onReply = [completed = std::move(completed), error](const wire::PlayerMessageResponse& reply,
                                                             const std::string& status) {
        // An empty profile taken for the server's copy would overwrite the player's name and progress.
        if (!reply.player || !reply.player->is_object()) {
            if (error) error(status, "the reply holds no profile document");
            return;
        }
        // The document is read into a local object, so a half-read profile does not reach
        // completed. The object ends when the callback returns, and what is to be kept must be
        // copied there.
        velmora::data::UserInfo player;
        std::string problem;
        if (!player.readJson(*reply.player, &problem)) {
            if (error) error(status, "the profile document does not read: " + problem);
            return;
        }
        if (completed) completed(player);
    };
    return dispatch(buildRequest("GET", devicePath(USERS_URL) + "/", {}),
                    replyHandler<wire::PlayerMessageResponse>(ReplyRules::STANDARD, std::move(onReply),
                                                              std::move(error)));
}

WebRequest VelmoraWebServices::savePlayer(const std::string& playerJson, OnPlayerSaveCompleted completed,
                                          OnRequestError error) {
    // The profile in the reply is ignored; the callback only says that the server took the copy.
    auto onReply = [completed = std::move(completed)](const wire::PlayerMessageResponse&,
                                                      const std::string&) {
        if (completed) completed();
    };
    const std::string url = devicePath(USERS_URL) + PLATFORM_PREFIX + velmora::data::UserInfo::platform();
    return dispatch(buildRequest("PUT", url, playerJson),
                    replyHandler<wire::PlayerMessageResponse>(ReplyRules::STANDARD, std::move(onReply),
                                                              std::move(error)));
}

WebRequest VelmoraWebServices::savePurchase(const wire::PurchaseContext& context,
                                            OnSavePurchaseCompleted completed, OnRequestError error) {
    const std::string url = devicePath(PURCHASE_URL) + PLATFORM_PREFIX + velmora::data::UserInfo::platform();
    return dispatch(buildRequest("PUT", url, wire::toJsonText(context)),
                    envelopeHandler(std::move(completed), std::move(error)));
}

WebRequest VelmoraWebServices::postAnalytics(const std::string& batchJson, std::function<void()> completed,
                                             OnRequestError error) {
    return dispatch(buildRequest("POST", devicePath(ANALYTICS_URL) + "/", batchJson),
                    envelopeHandler(std::move(completed), std::move(error)));
}

WebRequest VelmoraWebServices::checkBroadcasts(OnBroadcastCompleted completed, OnRequestError error) {
    auto onReply = [completed = std::move(completed)](const wire::BroadcastMessageResponse& reply,
                                                      const std::string&) {
        if (completed) completed(reply.showName, reply.email, reply.optIn, reply.broadcast);
    };
    return dispatch(buildRequest("GET", devicePath(BROADCASTS_URL) + "/", {}),
                    replyHandler<wire::BroadcastMessageResponse>(ReplyRules::STANDARD, std::move(onReply),
                                                                 std::move(error)));
}

WebRequest VelmoraWebServices::sendSupportMessage(const wire::SupportMessageContext& messageContext,
                                                  OnSupportMessageSentCompleted completed,
                                                  OnRequestError error) {
    // The address holds no device identity, unlike the account update below, so a message can go
    // out on a run that has none.
    return dispatch(buildRequest("POST", gameUrl() + MESSAGES_URL, wire::toJsonText(messageContext)),
                    envelopeHandler(std::move(completed), std::move(error)));
}

WebRequest VelmoraWebServices::sendAccountUpdateMessage(OnAccountUpdateMessageSentCompleted completed,
                                                        OnRequestError error, bool ignoreNameAndEmail) {
    // Without an identity an empty WebRequest comes back and neither callback runs, so a caller
    // must not wait for one.
    if (UUIDManager::device().empty()) return {};
    return dispatch(buildRequest("PUT", devicePath(MESSAGES_URL),
                                 wire::toJsonText(accountUpdateContext(ignoreNameAndEmail))),
                    envelopeHandler(std::move(completed), std::move(error)));
}

WebRequest VelmoraWebServices::checkVersion(OnVersionCheckCompleted completed, OnRequestError error) {
    auto onReply = [completed = std::move(completed)](const wire::VersionCheckMessageResponse& reply,
                                                      const std::string&) {
        if (completed) completed(reply);
    };
    // Version 1.2.3 puts 123 in the path. No device identity is needed, so the check can go out
    // even when none could be made.
    const std::string url = gameUrl() + VERSIONS_URL + std::to_string(applicationVersion()) +
                            PLATFORM_PREFIX + velmora::data::UserInfo::platform();
    return dispatch(buildRequest("GET", url, {}),
                    replyHandler<wire::VersionCheckMessageResponse>(ReplyRules::STANDARD, std::move(onReply),
                                                                    std::move(error)));
}

WebRequest VelmoraWebServices::getTimedChallenges(OnGetTimedChallengesCompleted completed,
                                                  OnRequestError error) {
    // The address below does not use the identity, yet the same silent return applies: an empty
    // request and no callback.
    if (UUIDManager::device().empty()) return {};
    auto onReply = [completed = std::move(completed)](const wire::TimedChallengeMessageResponse& reply,
                                                      const std::string&) {
        if (completed) completed(reply);
    };
    const std::string url = gameUrl() + CHALLENGES_URL + std::to_string(applicationVersion()) +
                            PLATFORM_PREFIX + velmora::data::UserInfo::platform() + DRAFTS_PREFIX + "false";
    return dispatch(buildRequest("GET", url, {}),
                    replyHandler<wire::TimedChallengeMessageResponse>(ReplyRules::TIMED_CHALLENGES,
                                                                      std::move(onReply), std::move(error)));
}

WebRequest VelmoraWebServices::getData(const std::string& url, bool autoSendRequest,
                                       OnGetDataCompleted completed, OnRequestError error) {
    auto onComplete = [completed = std::move(completed),
                       error = std::move(error)](const HttpResponse& response) {
        // The status is not looked at: the body of a 404 reaches completed just like that of a
        // 200, so the caller has to judge the text itself.
        if (!finished(response, error)) return;
        if (completed) completed(response.body);
    };
    return dispatch(buildRequest("GET", url, {}), std::move(onComplete), autoSendRequest);
}

bool VelmoraWebServices::openRateURL() {
    return engine::AppInfo::instance()->openURL(RATE_URL());
}

wire::AccountUpdateContext VelmoraWebServices::accountUpdateContext(bool ignoreNameAndEmail) {
    // The pointer is used directly below, so the UserInfo instance must exist before an account
    // update is built.
    const velmora::data::UserInfo* user = velmora::data::UserInfo::instance();
    wire::AccountUpdateContext context;
    // When these are left out the three fields keep their defaults; the device model and push
    // settings are filled in either way. optIn travels as text, "1" or "0".
    if (!ignoreNameAndEmail) {
        context.name = user->Name();
        context.email = user->Email();
        context.optIn = user->OptIn() ? "1" : "0";
    }
    context.dname = user->DeviceModel();
    const velmora::system::PushNotificationsContext push = currentPushSettings();
    // The braces fill the wire type by position, so the values must stay in its order: token,
    // opt_out, extra.
    context.push_notif = wire::PushNotificationsContext{push.token, push.opt_out, push.extra};
    return context;
}
