#pragma once

#include <string>

namespace engine {
class World;
}

// The --scene values of the achievement and fly-to screens: "achievement-level-up" (Classic's first
// achievement reaching GOLD) and "coin-flight" (a 2,500-coin win flying from the panel under the
// board to the coin counter, a second into the Classic table).
namespace AchievementScenes {
bool handles(const std::string& scene);
// Called after every frame once the lobby is usable; true once the scene's screen is up.
bool drive(const std::string& scene, const engine::World& world);
}  // namespace AchievementScenes
