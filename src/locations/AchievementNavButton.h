#pragma once

#include "engine/widgets/Button.h"

#include <memory>
#include <string>

// The trophy at the table: opens the achievements of the room being played.
class AchievementNavButton : public engine::Button {
public:
    static constexpr float kSize = 130;

    explicit AchievementNavButton(std::string name = "AchievementNavButton");

    void onClick();

    static std::unique_ptr<AchievementNavButton> createPrefab();
};
