/*
 * Steps the ball animation style on a tap and shows the current style as text. The tap writes the
 * setting and leaves the label to onSettingsChanged.
 */
#include "hud/SettingsAnimationButton.h"

#include "app/MainGame.h"
#include "app/SettingsContextExtensions.h"
#include "engine/widgets/Label.h"

using velmora::system::AnimationStyles;
using velmora::system::MainGame;

SettingsAnimationButton::SettingsAnimationButton(std::string name) : SettingsButton(std::move(name)) {}

void SettingsAnimationButton::onClick() {
    MainGame* game = MainGame::instance();
    if (game == nullptr) return;
    auto& settings = game->settingsContext();
    // The modulo wraps the last style to value 0: with n styles, n - 1 gives n % n = 0. This needs
    // enum values that run from 0 without gaps.
    const int next =
        (static_cast<int>(settings.animationStyle()) + 1) % velmora::system::kAnimationStylesCount;
    settings.setAnimationStyle(static_cast<AnimationStyles>(next));
}

void SettingsAnimationButton::onSettingsChanged() {
    const MainGame* game = MainGame::instance();
    const AnimationStyles style =
        game != nullptr ? game->settingsContext().animationStyle() : AnimationStyles::DEFAULT;
    if (statusText != nullptr)
        statusText->setText(velmora::system::SettingsContextExtensions::asString(style));
}
