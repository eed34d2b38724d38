#pragma once

#include "engine/Object.h"

#include <string>

namespace engine {

// Its descendants are drawn only inside its rect, like a window onto a longer list. Descendants whose
// centre lies outside also count as hidden for readers of what is on screen.
class RectMask : public Object {
public:
    explicit RectMask(std::string name = "RectMask");
    ~RectMask() override;

    // The nearest RectMask above `object` (itself excluded), or null.
    static const RectMask* enclosing(const Object& object);
    // True when an enclosing mask leaves the object's centre outside its rect.
    static bool hides(const Object& object);
    // Masks that exist anywhere: the renderer only looks for them when there are any.
    static int liveCount() { return _live; }

private:
    static int _live;
};

}  // namespace engine
