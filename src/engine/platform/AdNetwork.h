#pragma once

#include <memory>
#include <string>
#include <vector>

namespace engine {

// An ad the network delivered; shown through the network that made it.
struct Ad {
    std::string zoneId;
    // Unique per delivery.
    std::string id;
};

// The network's notifications, on the game thread.
class AdNetworkListener {
public:
    virtual ~AdNetworkListener() = default;
    virtual void onConfigurationCompleted() = 0;
    // ad is null when the network answered a request without an ad.
    virtual void onAdDelivered(std::shared_ptr<const Ad> ad) = 0;
    virtual void onRequestFailed(const std::string& zoneId) = 0;
    virtual void onAdExpiring(std::shared_ptr<const Ad> ad) = 0;
    virtual void onRewardGranted(const std::string& zoneId, bool success, const std::string& name,
                                 int amount) = 0;
    virtual void onAdClosed(std::shared_ptr<const Ad> ad) = 0;
};

// A rewarded-video and interstitial ad network.
class AdNetwork {
public:
    virtual ~AdNetwork() = default;
    virtual void setListener(AdNetworkListener* listener) = 0;
    // No options; the zones are the ones requests may name. Until configured, requests fail.
    virtual void configure(const std::string& appId, const std::vector<std::string>& zoneIds) = 0;
    virtual void requestAd(const std::string& zoneId) = 0;
    virtual void showAd(std::shared_ptr<const Ad> ad) = 0;

    static AdNetwork* instance();
    static void setInstance(AdNetwork* network);
};

}  // namespace engine
