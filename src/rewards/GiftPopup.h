#pragma once

#include "engine/Tween.h"
#include "ui/Popup.h"

#include <memory>
#include <string>
#include <vector>

class RankUpExplosion;

namespace engine {
class Animator;
class CanvasGroup;
class Image;
class Label;
}  // namespace engine
class RewardRequest;

// A wrapped present the player taps open (the daily-goals meter's rewards). It grows in, idles with
// a bounce or a shake now and then, bursts on the tap to show its coins and powerups, which fly to
// the bar; the opener credits them in onParticlesComplete, exactly once (also when the player closes
// early), and onClose runs once when the popup has gone. Shares the reward popups' line: one reward
// on screen at a time.
class GiftPopup : public velmora::system::Popup {
public:
    enum class GiftType : int { DAILYGOALS_METER_1 = 0, DAILYGOALS_METER_2 = 1, ACHIEVEMENT_COMPLETE = 2 };
    static constexpr int kGiftTypeCount = 3;

    static constexpr const char* kPrefabPath = "Prefabs/Popups/GiftPopup";
    static constexpr const char* ANIM_GIFT_IDLE = "Gift_Idle";
    static constexpr const char* ANIM_GIFT_BOUNCE = "Gift_Bounce";
    static constexpr const char* ANIM_GIFT_SHAKE = "Gift_Shake";

    static constexpr float kIntroDelaySeconds = 0.5f;
    static constexpr float kInputBlockedSeconds = 1.5f;
    static constexpr float kRewardDelaySeconds = 0.5f;
    static constexpr float kParticlesSeconds = 1.0f;

    explicit GiftPopup(std::string name = "GiftPopup");
    ~GiftPopup() override;

    // Layout references (set by the prefab builder).
    engine::Label* _titleText = nullptr;
    engine::CanvasGroup* _raysCanvasGroup = nullptr;
    engine::CanvasGroup* _giftButtonCanvasGroup = nullptr;
    engine::CanvasGroup* _doneButtonCanvasGroup = nullptr;
    engine::CanvasGroup* _giftCanvasGroup = nullptr;
    engine::Object* _giftContainer = nullptr;
    engine::Animator* _giftAnimator = nullptr;
    RankUpExplosion* _explosionEffect = nullptr;
    engine::CanvasGroup* _rewardsPanelCanvasGroup = nullptr;
    engine::Object* _coinContainer = nullptr;
    engine::Label* _coinAmountText = nullptr;
    engine::Object* _coinPlosionPoint = nullptr;
    engine::Object* _powerupContainer = nullptr;
    engine::Label* _powerupAmountText = nullptr;
    engine::Object* _powerupPlosionPoint = nullptr;
    // One picture per GiftType.
    std::vector<std::string> _giftTemplates;

    static void open(GiftType giftType, int coinAmount = 0, int powerupAmount = 0,
                     Action onParticlesComplete = nullptr, Action onClose = nullptr);

    void init(GiftType giftType);
    // The gift.
    void onClick();
    void showRewardAnim();
    void particlesComplete();
    // The done button.
    void close() override;
    void onDestroy() override;

    bool giftInputBlocked() const { return _blockGiftInput; }
    engine::Image* giftObject() const { return _giftObject; }

    static std::unique_ptr<GiftPopup> createPrefab();
    static void registerPrefab();

private:
    void idleStep();
    void stopIdle();

    engine::Image* _giftObject = nullptr;
    engine::TweenHandle _giftAnimSequence;
    int _particlesTweenId = -1;
    engine::TweenHandle _particlesTimer;
    bool _blockGiftInput = true;
    bool _closing = false;
    int _coinAmount = 0;
    int _powerupAmount = 0;
    std::shared_ptr<RewardRequest> _request;
};

const char* toString(GiftPopup::GiftType type);
