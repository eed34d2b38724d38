#pragma once

#include "engine/platform/HttpClient.h"
#include "online/WebRequest.h"
#include "wire/AccountUpdateContext.h"
#include "wire/Broadcast.h"
#include "wire/PurchaseContext.h"
#include "wire/SupportMessageContext.h"
#include "wire/TimedChallengeMessageResponse.h"
#include "wire/VersionCheckMessageResponse.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace velmora::data {
class UserInfo;
}

// The game's only client of its game server: the player profile, purchases, broadcasts, support and
// account messages, the version check and the timed challenges, plus raw downloads for the content
// cache. Every operation is one request with a completion and an error callback (either may be
// empty; that outcome is then dropped). Nothing is queued or retried here and no state is kept
// between requests; the callbacks run on the game thread.
//
// Requests to the game server carry "Authorization: Device <secret>" (UUIDManager::deviceSecret());
// downloads from other hosts do not.
class VelmoraWebServices {
public:
    using OnPlayerRestoreCompleted = std::function<void(const velmora::data::UserInfo& player)>;
    using OnPlayerSaveCompleted = std::function<void()>;
    using OnSavePurchaseCompleted = std::function<void()>;
    using OnBroadcastCompleted =
        std::function<void(const std::string& user, const std::string& email, const std::string& optIn,
                           const std::optional<wire::Broadcast>& broadcast)>;
    using OnSupportMessageSentCompleted = std::function<void()>;
    using OnAccountUpdateMessageSentCompleted = std::function<void()>;
    using OnVersionCheckCompleted = std::function<void(const wire::VersionCheckMessageResponse& response)>;
    using OnGetTimedChallengesCompleted =
        std::function<void(const wire::TimedChallengeMessageResponse& messageResponse)>;
    using OnGetDataCompleted = std::function<void(const std::string& data)>;
    using OnRequestError = std::function<void(const std::string& code, const std::string& error)>;

    // The game's path segment; it is percent-encoded ("Velmora%20Keno") in the URLs sent.
    static constexpr const char* GAME = "Velmora Keno";
    static constexpr const char* USERS_URL = "/users/";
    static constexpr const char* BROADCASTS_URL = "/broadcasts/";
    static constexpr const char* PURCHASE_URL = "/purchases/";
    static constexpr const char* MESSAGES_URL = "/messages/";
    static constexpr const char* VERSIONS_URL = "/versions/";
    static constexpr const char* CHALLENGES_URL = "/challenges/";
    static constexpr const char* ANALYTICS_URL = "/analytics/";
    static constexpr const char* PLATFORM_PREFIX = "/?platform=";
    static constexpr const char* DRAFTS_PREFIX = "&drafts=";
    static constexpr const char* PROXY_URL = "";
    // Overrides the settings file's server (below a --server given to the program).
    static constexpr const char* SERVER_ENVIRONMENT_VARIABLE = "KENO_SERVER";

    static constexpr double CONNECT_TIMEOUT_SECONDS = 10.0;
    static constexpr double REQUEST_TIMEOUT_SECONDS = 10.0;
    // The HTTP client the program installs is made with this limit (createHttpClient does).
    static constexpr int MAX_CONNECTIONS_PER_SERVER = 10;

    static constexpr const char* SERVER_ERROR_CODE = "SERVER ERROR";
    static constexpr const char* SERVER_ERROR_TEXT = "Could not contact server";
    static constexpr const char* MALFORMED_CHALLENGES_CODE = "ERROR: Malformed JSON! Ignoring message.";

    static VelmoraWebServices* instance();
    // Drops the client's settings (base URL, installed HTTP client); the next instance() starts anew.
    static void resetInstance();

    VelmoraWebServices();
    ~VelmoraWebServices();
    VelmoraWebServices(const VelmoraWebServices&) = delete;
    VelmoraWebServices& operator=(const VelmoraWebServices&) = delete;

    // --- transport and settings -----------------------------------------------------------
    // Not owned; must outlive its use here. Null (the start) means a client that fails every request as
    // a transport error on the next frame of the main world.
    void setHttpClient(engine::HttpClient* client);
    engine::HttpClient& httpClient();
    // The client set by setHttpClient or made as the fallback; null before either.
    engine::HttpClient* installedHttpClient() const;
    // libcurl with this client's connection limit, completions posted through the dispatcher.
    static std::unique_ptr<engine::HttpClient> createHttpClient(
        engine::HttpClient::Dispatcher postToGameThread);

    // The game server, e.g. "https://keno.example.com". An empty text goes back to KENO_SERVER and then
    // to the settings file.
    void setBaseUrl(std::string serverUrl);
    // The server chosen: setBaseUrl, else KENO_SERVER, else AppSettings::serverUrl().
    std::string serverUrl() const;
    // The server joined with "/games/".
    std::string BASE_URL() const;
    // BASE_URL followed by the encoded game segment: every game-server path starts here.
    std::string gameUrl() const;
    // The store's rating page.
    std::string RATE_URL() const;
    bool useProxy() const { return _useProxy; }

    // The app version with every "." removed, read as a decimal integer (2.10.1 gives 2101); 0 when the
    // version text is not made of digits and points.
    static int applicationVersion();
    static int parseApplicationVersion(std::string_view versionText);

    // --- operations -----------------------------------------------------------------------
    // The server's copy of the profile, read into a temporary profile for the merge. A reply whose
    // document is missing or does not read fully is an error, never an empty profile.
    WebRequest restorePlayer(OnPlayerRestoreCompleted completed, OnRequestError error);
    // Sends the profile document as given.
    WebRequest savePlayer(const std::string& playerJson, OnPlayerSaveCompleted completed,
                          OnRequestError error);
    WebRequest savePurchase(const wire::PurchaseContext& context, OnSavePurchaseCompleted completed,
                            OnRequestError error);
    WebRequest checkBroadcasts(OnBroadcastCompleted completed, OnRequestError error);
    // A batch of analytics lines, {"events": [{"offset": N, "line": "..."}]}, as the uploader builds it.
    WebRequest postAnalytics(const std::string& batchJson, std::function<void()> completed, OnRequestError error);
    WebRequest sendSupportMessage(const wire::SupportMessageContext& messageContext,
                                  OnSupportMessageSentCompleted completed, OnRequestError error);
    // Nothing is sent (and no callback runs) without a device identity.
    WebRequest sendAccountUpdateMessage(OnAccountUpdateMessageSentCompleted completed, OnRequestError error,
                                        bool ignoreNameAndEmail = false);
    WebRequest checkVersion(OnVersionCheckCompleted completed, OnRequestError error);
    // Nothing is sent (and no callback runs) without a device identity.
    WebRequest getTimedChallenges(OnGetTimedChallengesCompleted completed, OnRequestError error);
    // Any http(s) URL; the body is delivered whatever the status. With autoSendRequest false the caller
    // sends the returned request.
    WebRequest getData(const std::string& url, bool autoSendRequest, OnGetDataCompleted completed,
                       OnRequestError error);
    WebRequest getData(const std::string& url, OnGetDataCompleted completed, OnRequestError error) {
        return getData(url, true, std::move(completed), std::move(error));
    }
    // Opens RATE_URL with the system's URL opener; false when it could not.
    bool openRateURL();

    // The account update as sendAccountUpdateMessage sends it: the player's name, e-mail and opt-in
    // ("1"/"0"), or three empty texts when ignoring them; always the device description and the
    // current push settings.
    static wire::AccountUpdateContext accountUpdateContext(bool ignoreNameAndEmail);

private:
    engine::HttpRequest buildRequest(const char* method, std::string url, std::string body) const;
    WebRequest dispatch(engine::HttpRequest request, engine::HttpCallback onComplete, bool autoSend = true);
    std::string devicePath(const char* collection) const;

    static std::unique_ptr<VelmoraWebServices> _instance;

    engine::HttpClient* _client = nullptr;
    std::unique_ptr<engine::HttpClient> _fallbackClient;
    std::string _baseUrlOverride;
    // Every request would go through PROXY_URL; nothing sets it.
    bool _useProxy = false;
};
