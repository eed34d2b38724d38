/*
 * Gathers the static entry points of both bars into one set of callbacks, so the application root
 * can drive the bars through them without naming their classes.
 */
#include "hud/HudBars.h"

#include "hud/BottomHud.h"
#include "hud/TopHud.h"

velmora::system::MainGame::HudHooks HudBars::hooks() {
    velmora::system::MainGame::HudHooks hooks;
    hooks.createTopHud = [] { TopHud::create(); };
    hooks.createBottomHud = [] { BottomHud::create(); };
    hooks.resetTopHud = [] { TopHud::resetHud(); };
    hooks.resetBottomHud = [] { BottomHud::resetHud(); };
    hooks.removeBottomHud = [] { BottomHud::remove(); };
    return hooks;
}

void HudBars::install() {
    velmora::system::MainGame::setHudHooks(hooks());
}
