#pragma once

#include "engine/Tween.h"
#include "ui/Popup.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class Button;
class CanvasGroup;
class Image;
class Label;
}  // namespace engine

class TimedChallengeContext;

// The reward of one earned badge: the badge flies onto its rank, then the reward panel counts the
// coins and powerups; Collect pays them (onParticlesComplete) and closes the popup (onClose).
class TimeChallengeRewardPopup : public velmora::system::Popup {
public:
    using Action = std::function<void()>;

    static constexpr const char* kPrefabPath = "Prefabs/Popups/TimeChallengeRewardPopup";
    static constexpr float kFadeInSeconds = 0.3f;
    static constexpr float kLingerSeconds = 0.7f;
    static constexpr float kScaleDownSeconds = 0.5f;
    static constexpr float kRewardPanelSeconds = 0.3f;
    static constexpr float kCountSeconds = 0.6f;
    static constexpr float kPanelWidth = 1400;
    static constexpr float kPanelHeight = 980;

    explicit TimeChallengeRewardPopup(std::string name = "TimeChallengeRewardPopup");

    static void open(const TimedChallengeContext& challenge, int coinAmount, int powerupAmount,
                     Action onParticlesComplete, Action onClose);

    // Layout references (set by the prefab builder).
    engine::CanvasGroup* mainGroup = nullptr;
    engine::CanvasGroup* rewardGroup = nullptr;
    engine::Image* badgeImage = nullptr;
    std::vector<engine::Image*> rankImages;
    engine::Image* floatingBadge = nullptr;
    engine::Label* nameText = nullptr;
    engine::Label* goalText = nullptr;
    engine::Label* coinText = nullptr;
    engine::Label* powerupText = nullptr;
    engine::Object* powerupCounter = nullptr;
    engine::Button* collectButton = nullptr;

    void init(const TimedChallengeContext& challenge, int coins, int powerups, Action onParticlesComplete,
              Action onClose);
    void show(bool shouldShow, Action onComplete = nullptr) override;
    void onCollectClick();
    // The reward was handed over (the collect button is live).
    bool rewardReady() const { return _rewardReady; }

    static std::unique_ptr<TimeChallengeRewardPopup> createPrefab();
    static void registerPrefab();

private:
    int _coins = 0;
    int _powerups = 0;
    int _level = 0;
    bool _paid = false;
    bool _rewardReady = false;
    Action _onParticlesComplete;
    std::string _loadingUrl;
};
