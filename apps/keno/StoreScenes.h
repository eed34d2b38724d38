#pragma once

#include <string>

// The --scene screens of the store, the payment sheet and the ads, each set up over the lobby.
bool isStoreScene(const std::string& scene);
void startStoreScene(const std::string& scene);
