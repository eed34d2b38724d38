#pragma once

#include <string>

// --scene notification: a level-3 player's first goal of the day is made ready, so its notice
// slides in over the lobby. False (with the reason) when the day holds no goal it can make ready.
bool startNotificationScene(std::string& why);
