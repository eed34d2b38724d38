#pragma once

#include "engine/Object.h"
#include "engine/Tween.h"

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
class LocationContext;

// One card of the challenges screen, bound to one challenge: its badges, name, reward, goal, where
// and at what bet it counts, progress and time left; or, with a badge to pay, the collect button.
class TimedChallengeDisplayItem : public engine::Object {
public:
    static constexpr const char* ASSET_PATH = "Prefabs/TimedChallengeDisplayItem";
    static constexpr float kWidth = 1560;
    static constexpr float kHeight = 720;

    explicit TimedChallengeDisplayItem(std::string name = "TimedChallengeDisplayItem");

    // Layout references (set by the prefab builder).
    std::vector<engine::Image*> rankImages;
    engine::Image* badgeImage = nullptr;
    engine::Object* loadingIndicator = nullptr;
    engine::Label* nameText = nullptr;
    engine::Label* rewardText = nullptr;
    engine::Label* secondRewardText = nullptr;
    engine::Label* goalText = nullptr;
    engine::Label* locationText = nullptr;
    engine::Button* infoButton = nullptr;
    engine::Object* infoBubble = nullptr;
    engine::Label* infoBubbleText = nullptr;
    engine::Button* goButton = nullptr;
    engine::Label* minBetText = nullptr;
    engine::Object* progressBar = nullptr;
    engine::Image* progressFill = nullptr;
    engine::Label* progressText = nullptr;
    engine::Object* timePanel = nullptr;
    engine::Label* timeText = nullptr;
    engine::Label* completeText = nullptr;
    engine::Button* collectButton = nullptr;
    engine::Object* inProgressPanel = nullptr;

    void bind(TimedChallengeContext* challenge);
    // The progress part only (progress events).
    void refreshProgress();
    // The time-left line; called once a second while the challenge has an end.
    void refreshTime();
    TimedChallengeContext* challenge() const { return _challenge; }
    // The unlocked locations whose display name occurs in the challenge's targets.
    std::vector<const LocationContext*> playableLocations() const;

    void onGoClick();
    void onCollectClick();
    void onInfoClick();

    void update() override;

    static std::unique_ptr<TimedChallengeDisplayItem> createPrefab();
    static void registerPrefab();

private:
    TimedChallengeContext* _challenge = nullptr;
    std::string _boundId;
    std::string _loadingUrl;
    double _nextTimeRefresh = 0;
    bool _timeUpdates = false;
    engine::TweenHandle _completeTween;
};
