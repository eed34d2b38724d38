#pragma once

#include "app/MainGame.h"

// Connects the two bars to the application root: created on its first frame, shown in the lobby,
// the bottom one hidden at the table (the top one stays).
class HudBars {
public:
    // TopHud and BottomHud create / resetHud / remove, as the root's bar hooks.
    static velmora::system::MainGame::HudHooks hooks();
    // Installs hooks() on the application root; run before the main scene is built.
    static void install();
};
