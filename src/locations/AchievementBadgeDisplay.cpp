/*
 * Wraps a single image so that its sprite, brightness and alpha can be changed separately. The
 * image exists only in badges made by the prefab factory; on a badge constructed directly the
 * setters do nothing.
 */
#include "locations/AchievementBadgeDisplay.h"

#include "engine/widgets/Image.h"

#include <algorithm>
#include <cmath>

AchievementBadgeDisplay::AchievementBadgeDisplay(std::string name) : engine::Object(std::move(name)) {}

void AchievementBadgeDisplay::init(const std::string& sprite) {
    if (_badgeImage != nullptr) _badgeImage->setSprite(sprite);
}

void AchievementBadgeDisplay::setDarkness(float v) {
    if (_badgeImage == nullptr) return;
    // NaN fails both comparisons in clamp and would pass straight through, so it is turned into
    // full brightness first.
    v = std::isnan(v) ? 1.0f : std::clamp(v, 0.0f, 1.0f);
    engine::Color c = _badgeImage->color();
    c.r = c.g = c.b = v;
    _badgeImage->setColor(c);
}

void AchievementBadgeDisplay::setAlpha(float a) {
    if (_badgeImage == nullptr) return;
    // Starting from the current colour keeps the tint, so setDarkness and setAlpha work in either
    // order.
    engine::Color c = _badgeImage->color();
    c.a = std::isnan(a) ? 1.0f : std::clamp(a, 0.0f, 1.0f);
    _badgeImage->setColor(c);
}

std::unique_ptr<AchievementBadgeDisplay> AchievementBadgeDisplay::createPrefab(float size) {
    auto badge = std::make_unique<AchievementBadgeDisplay>();
    badge->setSize(size, size);
    auto* image = badge->addChild<engine::Image>("Badge");
    image->stretchToParent();
    image->setPreserveAspect(true);
    image->setRaycastTarget(false);
    badge->_badgeImage = image;
    return badge;
}
