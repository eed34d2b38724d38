#pragma once

#include "engine/platform/AdNetwork.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {

// The desktop's stand-in for the ad network. It answers requests the way its setting says:
//   fill      an ad is delivered; shown, it plays a placeholder video (15 s rewarded, 5 s interstitial)
//             that may be closed at any moment; played to the end it reports the reward (rewarded
//             zone) and then the close
//   no-fill   the request fails at once (nothing to show)
//   fail      the request fails after a network-like delay
//   expire    an ad is delivered and expires straight away; showing it closes it unwatched
//   silent    the network never answers
// An empty application id leaves it unconfigured: every request fails.
class SandboxAdNetwork final : public AdNetwork {
public:
    enum class Outcome : int { FILL = 0, NO_FILL, FAIL, EXPIRE, SILENT };
    static std::optional<Outcome> outcomeFromName(const std::string& name);
    static const char* toString(Outcome outcome);

    static constexpr double REWARDED_VIDEO_SECONDS = 15.0;
    static constexpr double INTERSTITIAL_VIDEO_SECONDS = 5.0;
    static constexpr double DELIVERY_SECONDS = 0.5;
    static constexpr double FAILURE_SECONDS = 2.0;

    // What the ad screen shows. It calls `closed(watchedToTheEnd)` once, when it goes.
    struct Showing {
        std::shared_ptr<const Ad> ad;
        bool rewarded = false;
        double videoSeconds = REWARDED_VIDEO_SECONDS;
        std::function<void(bool watchedToTheEnd)> closed;
    };
    using Presenter = std::function<void(Showing showing)>;

    explicit SandboxAdNetwork(Outcome outcome = Outcome::FILL);
    ~SandboxAdNetwork() override;

    void setOutcome(Outcome outcome) { _outcome = outcome; }
    Outcome outcome() const { return _outcome; }
    // Without a presenter an ad plays to the end unseen (tests).
    void setPresenter(Presenter presenter) { _presenter = std::move(presenter); }

    void setListener(AdNetworkListener* listener) override { _listener = listener; }
    void configure(const std::string& appId, const std::vector<std::string>& zoneIds) override;
    void requestAd(const std::string& zoneId) override;
    void showAd(std::shared_ptr<const Ad> ad) override;

    bool configured() const { return _configured; }
    // The zone configured first is the rewarded one.
    bool isRewardedZone(const std::string& zoneId) const {
        return !_zones.empty() && _zones.front() == zoneId;
    }
    int adsShown() const { return _adsShown; }

private:
    void later(double seconds, std::function<void()> fn);

    Outcome _outcome;
    AdNetworkListener* _listener = nullptr;
    Presenter _presenter;
    bool _configured = false;
    std::vector<std::string> _zones;
    int _nextAd = 1;
    int _adsShown = 0;
    std::shared_ptr<int> _lifetime = std::make_shared<int>(0);
};

}  // namespace engine
