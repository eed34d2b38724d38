#pragma once

#include "app/LoginManager.h"
#include "app/MainGame.h"
#include "ui/PopupContext.h"

#include <vector>

namespace engine {
class World;
}

namespace velmora::system {

// The game's two scenes. The program starts in the loading scene (the device identity and the
// loading screen); the loading screen then brings in the main scene (the application root with the
// push-message receiver and the popup manager under it), which builds the lobby, the bars and the
// table on its first frame.
class GameScenes {
public:
    static constexpr const char* LOADING_SCENE = "LoadingScene";
    static constexpr const char* MAIN_SCENE = LoginManager::MAIN_SCENE;

    static void registerLoadingScene(engine::World& world,
                                     LoginManager::Services services = LoginManager::defaultServices());
    // The main scene's root gets `content`; the popup manager gets `popups`, or reads the content
    // folder's popups.json when it is empty.
    static void registerMainScene(engine::World& world, MainGame::Content content,
                                  std::vector<PopupContext> popups = {});
};

}  // namespace velmora::system
