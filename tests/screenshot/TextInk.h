#pragma once

#include "engine/Math.h"

namespace engine {
class Label;
class Object;
}  // namespace engine

// Where a label's glyphs really land, drawn by the real renderer: layout tests use it to check that
// a text fits its box beside the buttons, which only the text library can tell.
namespace textink {

// A box in some object's local units, y up.
struct Box {
    float left = 0, bottom = 0, right = 0, top = 0;
    bool empty() const { return right < left || top < bottom; }
    bool overlaps(const Box& o) const {
        return left < o.right && o.left < right && bottom < o.top && o.bottom < top;
    }
    bool contains(const Box& o, float slack = 1) const {
        return o.left >= left - slack && o.right <= right + slack && o.bottom >= bottom - slack &&
               o.top <= top + slack;
    }
};

// The rect of `object` in the local units of its ancestor `frame`.
Box boxIn(const engine::Object& frame, const engine::Object& object);

// The ink of `label`'s text as drawn in its own rect, in the local units of `frame`; empty when
// nothing is drawn.
Box inkIn(const engine::Object& frame, const engine::Label& label);

// Whether the text is drawn whole: a one-line label the text library would shorten with "…" is not.
bool drawnWhole(const engine::Label& label);

}  // namespace textink
