#pragma once

#include <string>

// The --scene values of the reward screens: "wheel", "wheel-spin", "reward", "reward-collect", "gift"
// and "piggy", put up over the lobby once it is usable.
namespace RewardScenes {
bool isRewardScene(const std::string& scene);
// Opens the scene's screen.
void start(const std::string& scene);
// Called after every frame while the scene runs (the spin of "wheel-spin" waits for the wheel).
void drive(const std::string& scene);
}  // namespace RewardScenes
