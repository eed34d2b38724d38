#include "store/AdManager.h"

#include "app/Loading.h"
#include "engine/Tween.h"

AdManager* AdManager::_instance = nullptr;

AdManager::AdManager(std::string name) : engine::Object(std::move(name)) {
    _instance = this;
}

AdManager::~AdManager() {
    if (_instance == this) _instance = nullptr;
}

void AdManager::onDestroy() {
    if (_instance == this) _instance = nullptr;
}

void AdManager::requestRewarded(std::function<void()> onComplete) {
    _adCompletedCallback = std::move(onComplete);
    _wantsToWatch = true;
    ++_rewardedRequests;
    Loading::show(true);
    engine::Timer::after(this, REWARDED_TIMEOUT_SECONDS, [] { Loading::show(false); });
    // No ad network is connected: the request fails, as an unconfigured network reports it, on the
    // next frame.
    engine::Timer::after(this, 0.0, [this] { handleAdCompletedEvents(); });
}

void AdManager::requestInterstitial(bool autoPlay) {
    _adCompletedCallback = nullptr;
    _wantsToWatch = autoPlay;
    _interstitialRequests.push_back(autoPlay);
    if (autoPlay) {
        Loading::show(true);
        engine::Timer::after(this, INTERSTITIAL_TIMEOUT_SECONDS, [] { Loading::show(false); });
    }
    engine::Timer::after(this, 0.0, [this] { handleAdCompletedEvents(); });
}

void AdManager::handleAdCompletedEvents() {
    if (_adCompletedCallback) {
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
