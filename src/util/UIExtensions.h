#pragma once

#include "engine/Tween.h"

#include <functional>

namespace engine {
class CanvasGroup;
}

class UIExtensions {
public:
    // Fades the group from its alpha now to `alpha` over `time` seconds, starting after `delay`.
    // The tween belongs to the application root's object, so it outlives the screen that asked for it;
    // if the group itself goes away first the fade writes nothing more and onComplete never runs.
    static engine::TweenHandle fadeTo(engine::CanvasGroup* canvasGroup, float alpha, float time,
                                      std::function<void()> onComplete, float delay = 0);
};
