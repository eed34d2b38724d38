#pragma once

#include <string>

// The --scene values that show one of the service screens over the lobby (settings, how-to-play,
// support centre, reminders, rating, update prompts, the push-message popup).
bool isServiceScene(const std::string& scene);
// Opens the scene's screen; false for a scene that is not one of these.
bool startServiceScene(const std::string& scene);
