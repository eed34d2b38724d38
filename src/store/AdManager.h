#pragma once

#include "engine/Event.h"
#include "engine/Object.h"
#include "engine/Tween.h"
#include "engine/platform/AdNetwork.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// Rewarded and interstitial ads through the platform's ad network. One lives under the application
// root. The caller's completion of a rewarded request runs once, at the first of: reward granted, ad
// closed, request failed, or (when nothing is to be shown) ad delivered; so a request that fails
// still rewards, which is how the game treats a network with no ad. The loading overlay covers the
// wait and goes at the end of the flow or after 30 s (10 s for an interstitial), whichever is first.
class AdManager : public engine::Object, public engine::AdNetworkListener {
public:
    static constexpr float REWARDED_TIMEOUT_SECONDS = 30.0f;
    static constexpr float INTERSTITIAL_TIMEOUT_SECONDS = 10.0f;

    using OnAdStartedDelegate = std::function<void()>;
    using OnAdFinishedDelegate = std::function<void()>;
    using OnAdCompleteRewardedDelegate = std::function<void()>;
    // Declared for listeners; the network gives no moment to raise them at.
    engine::Event<> OnAdStartedEvent;
    engine::Event<> OnAdFinishedEvent;
    // Raised every time an ad flow ends.
    engine::Event<> OnAdCompleteRewardedEvent;

    // The identifiers' forms: an application id is three letters and 18 lower-case hex digits, a
    // zone id two letters and 18 (the first character may be any letter, upper or lower case).
    static bool isValidAppId(const std::string& id);
    static bool isValidZoneId(const std::string& id);

    // The identifiers come from the settings (adAppId, adRewardedZone, adInterstitialZone).
    explicit AdManager(std::string name = "AdManager");
    AdManager(std::string appId, std::string rewardedId, std::string interstitialId,
              std::string name = "AdManager");
    ~AdManager() override;
    static AdManager* instance() { return _instance; }

    const std::string& appId() const { return _appId; }
    const std::string& rewardedId() const { return _rewardedId; }
    const std::string& interstitialId() const { return _interstitialId; }

    // The completion runs once, when the flow ends.
    void requestRewarded(std::function<void()> onComplete);
    // autoPlay false only fetches an ad. Drops a pending rewarded completion.
    void requestInterstitial(bool autoPlay);

    // Every requestInterstitial's autoPlay, in order.
    const std::vector<bool>& interstitialRequests() const { return _interstitialRequests; }
    int rewardedRequests() const { return _rewardedRequests; }
    bool wantsToWatch() const { return _wantsToWatch; }
    // The last ad the network delivered; null once it expired.
    std::shared_ptr<const engine::Ad> Ad() const { return _ad; }

    void handleAdCompletedEvents();
    void finishVideoWatch();

    // engine::AdNetworkListener
    void onConfigurationCompleted() override;
    void onAdDelivered(std::shared_ptr<const engine::Ad> ad) override;
    void onRequestFailed(const std::string& zoneId) override;
    void onAdExpiring(std::shared_ptr<const engine::Ad> ad) override;
    void onRewardGranted(const std::string& zoneId, bool success, const std::string& name,
                         int amount) override;
    void onAdClosed(std::shared_ptr<const engine::Ad> ad) override;

    // Configures the network (when there is an app id) and takes its notifications.
    void start() override;
    void onDestroy() override;

private:
    void request(const std::string& zoneId);
    void releaseNetwork();

    std::string _appId;
    std::string _rewardedId;
    std::string _interstitialId;
    std::shared_ptr<const engine::Ad> _ad;
    std::function<void()> _adCompletedCallback;
    bool _wantsToWatch = false;
    std::vector<bool> _interstitialRequests;
    int _rewardedRequests = 0;
    engine::AdNetwork* _network = nullptr;
    engine::TweenHandle _overlayTimeout;

    static AdManager* _instance;
};
