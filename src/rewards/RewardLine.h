#pragma once

#include "engine/Math.h"

#include <string>

namespace engine {
class Label;
class Object;
}  // namespace engine

// One line of a reward screen: a band with an optional title over an icon and a "+amount", and the
// point the amount's fly-to starts from. Shared by the reward and gift popups.
struct RewardLine {
    engine::Object* root = nullptr;
    engine::Label* title = nullptr;
    engine::Label* amount = nullptr;
    engine::Object* plosionPoint = nullptr;

    static constexpr float kWidth = 900;
    static constexpr float kHeight = 170;

    static RewardLine add(engine::Object* parent, const std::string& name, const std::string& iconArt,
                          const std::string& titleText, engine::Vec2 position);
};
