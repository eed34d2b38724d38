#pragma once

#include "ui/Popup.h"

#include <functional>
#include <memory>
#include <string>

namespace engine {
class CanvasGroup;
}  // namespace engine
class IAPContext;
class RewardPanel;
class RewardRequest;

// Shows what the game hands the player (a collect, a purchase, the wheel, the piggy bank): the coins
// fly to the bar, and the opener credits them in onParticlesComplete, which runs exactly once, when
// they have landed or earlier when the player closes the popup; onClose runs once when it has gone.
// Rewards asked for while one is showing wait their turn. The popup cannot be closed during its
// first second.
class RewardPopup : public velmora::system::Popup {
public:
    static constexpr const char* kPrefabPath = "Prefabs/Popups/RewardPopup";
    static constexpr float kCloseBlockedSeconds = 1.0f;
    static constexpr float kFadeSeconds = 0.25f;
    static constexpr float kGrowFromScale = 1.3f;
    static constexpr float kGrowSeconds = 0.25f;
    static constexpr float kShrinkSeconds = 0.5f;
    static constexpr float kCloseButtonFadeSeconds = 0.5f;

    explicit RewardPopup(std::string name = "RewardPopup");
    ~RewardPopup() override;

    // Layout references (set by the prefab builder).
    RewardPanel* rewardPanel = nullptr;
    engine::CanvasGroup* _buttonCanvasGroup = nullptr;

    // Coins and powerups.
    static void open(int coinAmount = 0, int powerupAmount = 0, Action onParticlesComplete = nullptr,
                     Action onClose = nullptr);
    // A store pack: its total coins and total powerups.
    static void open(const IAPContext& pack, Action onParticlesComplete = nullptr, Action onClose = nullptr);
    // The free collect: coins plus a separately titled line of bonus coins.
    static void openCollect(int coinAmount, int bonusAmount, Action onParticlesComplete = nullptr,
                            Action onClose = nullptr);

    void initialize(std::shared_ptr<RewardRequest> request);
    void particlesComplete();
    void show(bool shouldShow, Action onComplete = nullptr) override;
    void close() override;
    void onDestroy() override;

    static std::unique_ptr<RewardPopup> createPrefab();
    static void registerPrefab();

private:
    static void openRequest(int coins, int second, bool collect, Action onParticlesComplete, Action onClose);

    std::shared_ptr<RewardRequest> _request;
    bool _closing = false;
};

// The free collect's reward popup; the same screen under its own identifier.
class CollectRewardPopup : public RewardPopup {
public:
    static constexpr const char* kPrefabPath = "Prefabs/Popups/CollectPopup";
    explicit CollectRewardPopup(std::string name = "CollectPopup") : RewardPopup(std::move(name)) {}
    static void registerPrefab();
};
