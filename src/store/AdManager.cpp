/*
 * Requests rewarded and interstitial ads from the engine's ad network and listens for the outcome.
 * A request records whether the ad should play on arrival and may put up the loading overlay. The
 * network's callbacks then either show the delivered ad or go to one completion path, which runs
 * the caller's callback, raises the completion event and hides the overlay. The pending callback
 * and the play flag are single fields shared by both kinds of request, so the latest request
 * decides them.
 */
#include "store/AdManager.h"

#include "app/AppSettings.h"
#include "app/Loading.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "util/Utils.h"

#include <cctype>
#include <utility>

AdManager* AdManager::_instance = nullptr;

namespace {

bool isIdOfForm(const std::string& id, std::size_t letters) {
    // The id is the letters plus 18 lowercase hex characters: 21 in total for an application id,
    // 20 for a zone id.
    if (id.size() != letters + 18) return false;
    for (std::size_t i = 0; i < id.size(); ++i) {
        // The ctype functions are undefined for negative values, which a plain char may hold.
        const unsigned char c = static_cast<unsigned char>(id[i]);
        if (i < letters) {
            if (!std::isalpha(c)) return false;
        } else if (!(std::isdigit(c) || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool AdManager::isValidAppId(const std::string& id) {
    return isIdOfForm(id, 3);
}

bool AdManager::isValidZoneId(const std::string& id) {
    return isIdOfForm(id, 2);
}

AdManager::AdManager(std::string name)
    : AdManager(AppSettings::instance()->adAppId(), AppSettings::instance()->adRewardedZone(),
                AppSettings::instance()->adInterstitialZone(), std::move(name)) {}

AdManager::AdManager(std::string appId, std::string rewardedId, std::string interstitialId, std::string name)
    : engine::Object(std::move(name)),
      _appId(std::move(appId)),
      _rewardedId(std::move(rewardedId)),
      _interstitialId(std::move(interstitialId)) {
    // The newest manager becomes the instance; an older one destroyed later leaves it alone,
    // because both teardown paths compare with this first.
    _instance = this;
}

AdManager::~AdManager() {
    releaseNetwork();
    if (_instance == this) _instance = nullptr;
}

void AdManager::start() {
    _network = engine::AdNetwork::instance();
    if (_network == nullptr) return;
    // The listener is set even without an application id, so failed requests still report back
    // here.
    _network->setListener(this);
    if (_appId.empty()) {
        Utils::log("AdManager: no application id; the ad network stays unconfigured");
        return;
    }
    _network->configure(_appId, {_rewardedId, _interstitialId});
}

void AdManager::onDestroy() {
    releaseNetwork();
    if (_instance == this) _instance = nullptr;
}

void AdManager::releaseNetwork() {
    // The listener is cleared only if the network taken earlier is still the current one; a stale
    // pointer is compared but not dereferenced. Clearing _network makes a second call harmless, as
    // onDestroy() and the destructor both come here.
    if (_network != nullptr && engine::AdNetwork::instance() == _network) _network->setListener(nullptr);
    _network = nullptr;
}

void AdManager::request(const std::string& zoneId) {
    // Before start() (created this frame) the network is taken now, so the request is not lost.
    if (_network == nullptr && engine::AdNetwork::instance() != nullptr) {
        _network = engine::AdNetwork::instance();
        _network->setListener(this);
        if (!_appId.empty()) _network->configure(_appId, {_rewardedId, _interstitialId});
    }
    if (_network != nullptr) {
        _network->requestAd(zoneId);
        return;
    }
    // No network in this build: it answers as an unconfigured network does, with a failed request,
    // in its own time (the next frame).
    engine::Ref<AdManager> self = refAs<AdManager>();
    // The timer captures a reference that is checked when it fires, so a manager gone by then is
    // skipped.
    engine::Timer::after(this, 0.0, [self, zoneId] {
        if (AdManager* ads = self.get()) ads->onRequestFailed(zoneId);
    });
}

void AdManager::requestRewarded(std::function<void()> onComplete) {
    _adCompletedCallback = std::move(onComplete);
    _wantsToWatch = true;
    ++_rewardedRequests;
    request(_rewardedId);
    Loading::show(true);
    // The earlier timer has to go first, or it would hide the overlay of this newer request too
    // soon.
    _overlayTimeout.cancel();
    // The timeout only hides the overlay. The callback and the play flag stay, so an ad delivered
    // later is still shown.
    _overlayTimeout = engine::Timer::after(this, REWARDED_TIMEOUT_SECONDS, [] { Loading::show(false); });
}

void AdManager::requestInterstitial(bool autoPlay) {
    // Drops a rewarded callback still pending, so that this ad's completion cannot run it.
    _adCompletedCallback = nullptr;
    // With autoPlay false the delivered ad is kept in _ad without being shown, and delivery itself
    // counts as completion.
    _wantsToWatch = autoPlay;
    _interstitialRequests.push_back(autoPlay);
    request(_interstitialId);
    if (autoPlay) {
        Loading::show(true);
        _overlayTimeout.cancel();
        _overlayTimeout =
            engine::Timer::after(this, INTERSTITIAL_TIMEOUT_SECONDS, [] { Loading::show(false); });
    }
}

void AdManager::handleAdCompletedEvents() {
    if (_adCompletedCallback) {
        // Taken out before the call so that it runs once per request: if a reward and then a close
        // are reported, the second finds no callback but still raises the event. The explicit null
        // is needed because a moved-from std::function has an unspecified state.
        std::function<void()> callback = std::move(_adCompletedCallback);
        _adCompletedCallback = nullptr;
        callback();
    }
    OnAdCompleteRewardedEvent.raise();
    finishVideoWatch();
}

void AdManager::finishVideoWatch() {
    _wantsToWatch = false;
    Loading::show(false);
}

void AdManager::onConfigurationCompleted() {
    Utils::log("AdManager: ad network configured");
}

void AdManager::onAdDelivered(std::shared_ptr<const engine::Ad> ad) {
    _ad = std::move(ad);
    if (!_ad) return;
    if (_wantsToWatch) {
        if (_network != nullptr) _network->showAd(_ad);
        return;
    }
    handleAdCompletedEvents();
}

void AdManager::onRequestFailed(const std::string& zoneId) {
    Utils::log("AdManager: request for zone {} failed", zoneId);
    // A failure ends the request as a finished ad does, so a caller waiting on the callback or the
    // event still goes on.
    handleAdCompletedEvents();
}

void AdManager::onAdExpiring(std::shared_ptr<const engine::Ad>) {
    // Releases this manager's share of the stored ad; the play flag and any pending callback are
    // untouched.
    _ad = nullptr;
}

void AdManager::onRewardGranted(const std::string&, bool, const std::string&, int) {
    handleAdCompletedEvents();
}

void AdManager::onAdClosed(std::shared_ptr<const engine::Ad>) {
    handleAdCompletedEvents();
}
