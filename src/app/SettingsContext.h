#pragma once

#include "engine/Event.h"

#include <functional>

namespace velmora::system {

// How fast the balls of a round are drawn.
enum class GameSpeeds : int {
    NORMAL = 0,
    FAST = 1,
};

// How a drawn ball enters the tray. DEFAULT means "the location's own style". The member names carry
// meaning for the table: "STAGGERED" alternates the tray columns, "RAINBOW" makes the ball glow while
// it enters, "SCATTER" starts it at a random angle (see SettingsContextExtensions::isStaggered & co.).
enum class AnimationStyles : int {
    DEFAULT = 0,
    SMOOTH = 1,
    BOUNCE_IN = 2,
    BOUNCE_IN_STAGGERED = 3,
    FULL_BOUNCE_IN = 4,
    FULL_BOUNCE_IN_STAGGERED = 5,
    SPRING = 6,
    SPRING_STAGGERED = 7,
    ELASTIC = 8,
    ELASTIC_STAGGERED = 9,
    RAINBOW = 10,
    RAINBOW_STAGGERED = 11,
    RAINBOW_SCATTER = 12,
    RAINBOW_SCATTER_STAGGERED = 13,
};
inline constexpr int kAnimationStylesCount = 14;

// Member names ("NORMAL", "BOUNCE_IN_STAGGERED"); "" for a value outside the enumeration.
const char* toString(GameSpeeds speed);
const char* toString(AnimationStyles style);

// The player's settings. Every setter stores the value, saves the settings (when this is the
// record of the running MainGame) and raises SettingsChangedEvent. Its JSON form, kept under the
// preference key "Settings", has the keys "_sfx", "_gameSpeed" and "_animationStyle".
class SettingsContext {
public:
    using OnSettingsChanged = std::function<void()>;
    engine::Event<> SettingsChangedEvent;

    SettingsContext() = default;
    SettingsContext(bool sfx, GameSpeeds gameSpeed, AnimationStyles animationStyle);
    // Copies carry the values only: listeners stay with the record they subscribed to.
    SettingsContext(const SettingsContext& other);
    SettingsContext& operator=(const SettingsContext& other);

    bool sfx() const { return _sfx; }
    GameSpeeds gameSpeed() const { return _gameSpeed; }
    AnimationStyles animationStyle() const { return _animationStyle; }
    void setSfx(bool sfx);
    void setGameSpeed(GameSpeeds gameSpeed);
    void setAnimationStyle(AnimationStyles animationStyle);

    template <class V>
    void visitFields(V& v) {
        v("_sfx", _sfx);
        v("_gameSpeed", _gameSpeed);
        v("_animationStyle", _animationStyle);
    }

private:
    void changed();

    bool _sfx = true;
    GameSpeeds _gameSpeed = GameSpeeds::NORMAL;
    AnimationStyles _animationStyle = AnimationStyles::DEFAULT;
};

}  // namespace velmora::system
