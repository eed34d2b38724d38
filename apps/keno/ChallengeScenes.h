#pragma once

#include <string>

// --scene challenges | challenge-badges | challenge-reward: the challenge screens, once the start-up
// popups are over. True when `scene` is one of them (started now or waiting to start).
namespace ChallengeScenes {

bool handles(const std::string& scene);
// Called every frame with the lobby usable; returns true once the screen has been opened.
bool drive(const std::string& scene);

}  // namespace ChallengeScenes
