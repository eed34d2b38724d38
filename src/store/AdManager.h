#pragma once

#include "engine/Event.h"
#include "engine/Object.h"

#include <functional>
#include <string>
#include <vector>

// Rewarded and interstitial ads. One lives under the application root (instance() is null until it
// is created). No ad network is connected yet: interstitial requests are recorded and end their flow
// at once, and a rewarded request behaves as a failed request, which still runs its completion (the
// reward is the caller's completion, as when the network has no ad).
class AdManager : public engine::Object {
public:
    static constexpr float REWARDED_TIMEOUT_SECONDS = 30.0f;
    static constexpr float INTERSTITIAL_TIMEOUT_SECONDS = 10.0f;

    using OnAdStartedDelegate = std::function<void()>;
    using OnAdFinishedDelegate = std::function<void()>;
    using OnAdCompleteRewardedDelegate = std::function<void()>;
    engine::Event<> OnAdStartedEvent;
    engine::Event<> OnAdFinishedEvent;
    // Raised every time an ad flow ends.
    engine::Event<> OnAdCompleteRewardedEvent;

    explicit AdManager(std::string name = "AdManager");
    ~AdManager() override;
    static AdManager* instance() { return _instance; }

    // The completion runs once, when the flow ends.
    void requestRewarded(std::function<void()> onComplete);
    // autoPlay false only fetches an ad. Drops a pending rewarded completion.
    void requestInterstitial(bool autoPlay);

    // Every requestInterstitial's autoPlay, in order.
    const std::vector<bool>& interstitialRequests() const { return _interstitialRequests; }
    int rewardedRequests() const { return _rewardedRequests; }
    bool wantsToWatch() const { return _wantsToWatch; }

    void handleAdCompletedEvents();
    void finishVideoWatch();

    void onDestroy() override;

private:
    std::function<void()> _adCompletedCallback;
    bool _wantsToWatch = false;
    std::vector<bool> _interstitialRequests;
    int _rewardedRequests = 0;

    static AdManager* _instance;
};
