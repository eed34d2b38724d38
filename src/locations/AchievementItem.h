#pragma once

#include "engine/Object.h"
#include "locations/AchievementContext.h"

#include <string>
#include <vector>

namespace engine {
class Image;
class Label;
}  // namespace engine

// One achievement on the achievements screen: its badge at the current level, name, what to do
// next and the count towards it.
class AchievementItem : public engine::Object {
public:
    explicit AchievementItem(std::string name = "AchievementItem");

    void init(const AchievementContext& achievement, std::vector<std::string> sprites);
    void bindUI();
    // "<b>…</b>\n<color=#ccc>Do this 50 times for SILVER", or "MAX" at diamond.
    static std::string descriptionFor(const AchievementContext& achievement);
    static std::string totalFor(const AchievementContext& achievement);

    engine::Label* nameText = nullptr;
    engine::Label* descriptionText = nullptr;
    engine::Label* totalText = nullptr;
    engine::Image* achievementIcon = nullptr;

private:
    AchievementContext _achievementContext;
    std::vector<std::string> _achievementSprites;
};
