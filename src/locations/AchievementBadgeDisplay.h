#pragma once

#include "engine/Object.h"

#include <memory>
#include <string>

namespace engine {
class Image;
}

// One badge picture that other screens (the level-up popup, the achievement notice) place, dim and
// fade without knowing how the badge is drawn.
class AchievementBadgeDisplay : public engine::Object {
public:
    explicit AchievementBadgeDisplay(std::string name = "AchievementBadgeDisplay");

    engine::Object* rectTransform() { return _rectTransform; }
    engine::Image* badgeImage() const { return _badgeImage; }

    void init(const std::string& sprite);
    // Red, green and blue to v (0 black … 1 the picture's own colours); alpha kept.
    void setDarkness(float v);
    // Only the alpha.
    void setAlpha(float a);

    // A square badge of `size` units.
    static std::unique_ptr<AchievementBadgeDisplay> createPrefab(float size);

private:
    engine::Object* _rectTransform = this;
    engine::Image* _badgeImage = nullptr;
};
