#pragma once

#include "engine/Object.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {
class CanvasGroup;
class Image;
class Label;
}  // namespace engine

class TimedChallengeProgressContext;

// One badge of the collection: the challenge's picture, its three ranks, and either the completion
// date or (half transparent) the progress towards the current goal.
class TimedChallengeBadgeDisplayItem : public engine::Object {
public:
    static constexpr float kWidth = 500;
    static constexpr float kHeight = 380;
    // The name a badge shows when the challenge it was earned in is no longer known.
    static constexpr const char* kPastChallengeName = "Past Challenge";

    explicit TimedChallengeBadgeDisplayItem(std::string name = "TimedChallengeBadgeDisplayItem");

    engine::Image* badgeImage = nullptr;
    engine::CanvasGroup* badgeGroup = nullptr;
    std::vector<engine::Image*> rankImages;
    engine::Label* nameText = nullptr;
    engine::Label* dateText = nullptr;
    engine::Object* progressBar = nullptr;
    engine::Image* progressFill = nullptr;
    engine::Label* progressText = nullptr;

    void bind(const std::shared_ptr<TimedChallengeProgressContext>& record);
    // The challenge's name, under whichever of its conditions the badge was earned, else
    // kPastChallengeName.
    static std::string displayName(const TimedChallengeProgressContext& record);

    static std::unique_ptr<TimedChallengeBadgeDisplayItem> createPrefab();

private:
    std::string _loadingUrl;
};
