/*
 * Keeps the player's settings and tells listeners when a setter is used. Each setter stores its
 * value and goes through changed(), which saves first, if this is the running game's record, and
 * then raises the event. Copying and assigning skip that path, so they neither save nor notify.
 */
#include "app/SettingsContext.h"

#include "app/MainGame.h"

namespace velmora::system {

const char* toString(GameSpeeds speed) {
    switch (speed) {
        case GameSpeeds::NORMAL: return "NORMAL";
        case GameSpeeds::FAST: return "FAST";
    }
    return "";
}

// SettingsContextExtensions searches these names for "STAGGERED", "RAINBOW" and "SCATTER", so
// changing a name here can change how a style behaves. The result is never null, which that search
// relies on.
const char* toString(AnimationStyles style) {
    switch (style) {
        case AnimationStyles::DEFAULT: return "DEFAULT";
        case AnimationStyles::SMOOTH: return "SMOOTH";
        case AnimationStyles::BOUNCE_IN: return "BOUNCE_IN";
        case AnimationStyles::BOUNCE_IN_STAGGERED: return "BOUNCE_IN_STAGGERED";
        case AnimationStyles::FULL_BOUNCE_IN: return "FULL_BOUNCE_IN";
        case AnimationStyles::FULL_BOUNCE_IN_STAGGERED: return "FULL_BOUNCE_IN_STAGGERED";
        case AnimationStyles::SPRING: return "SPRING";
        case AnimationStyles::SPRING_STAGGERED: return "SPRING_STAGGERED";
        case AnimationStyles::ELASTIC: return "ELASTIC";
        case AnimationStyles::ELASTIC_STAGGERED: return "ELASTIC_STAGGERED";
        case AnimationStyles::RAINBOW: return "RAINBOW";
        case AnimationStyles::RAINBOW_STAGGERED: return "RAINBOW_STAGGERED";
        case AnimationStyles::RAINBOW_SCATTER: return "RAINBOW_SCATTER";
        case AnimationStyles::RAINBOW_SCATTER_STAGGERED: return "RAINBOW_SCATTER_STAGGERED";
    }
    return "";
}

SettingsContext::SettingsContext(bool sfx, GameSpeeds gameSpeed, AnimationStyles animationStyle)
    : _sfx(sfx), _gameSpeed(gameSpeed), _animationStyle(animationStyle) {}

SettingsContext::SettingsContext(const SettingsContext& other)
    : _sfx(other._sfx), _gameSpeed(other._gameSpeed), _animationStyle(other._animationStyle) {}

// The event is left out on purpose of the member list: this record keeps its own listeners, and
// they are not told about the new values.
SettingsContext& SettingsContext::operator=(const SettingsContext& other) {
    _sfx = other._sfx;
    _gameSpeed = other._gameSpeed;
    _animationStyle = other._animationStyle;
    return *this;
}

// The old value is not compared, so setting the same value again still saves and raises the event.
void SettingsContext::setSfx(bool sfx) {
    _sfx = sfx;
    changed();
}

void SettingsContext::setGameSpeed(GameSpeeds gameSpeed) {
    _gameSpeed = gameSpeed;
    changed();
}

void SettingsContext::setAnimationStyle(AnimationStyles animationStyle) {
    _animationStyle = animationStyle;
    changed();
}

// The record is recognised by its address, not its values, so a copy with equal settings is not
// saved. Its own listeners are still told.
void SettingsContext::changed() {
    // Only the running game's record is the player's; a scratch copy (a settings screen preview, a
    // test) must not overwrite the saved settings.
    if (MainGame* game = MainGame::instance(); game != nullptr && &game->settingsContext() == this) {
        game->saveSettings();
    }
    SettingsChangedEvent.raise();
}

}  // namespace velmora::system
