#pragma once

#include "engine/World.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Canvas.h"
#include "engine/widgets/EventSystem.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/ScrollView.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>

namespace widgets_test {

using namespace engine;

// A world with an EventSystem and a screen-sized root canvas (canvas pixels, origin bottom-left).
class UiTest : public ::testing::Test {
protected:
    World world;
    EventSystem events{world};
    Canvas* canvas = world.instantiate<Canvas>("Canvas");

    static constexpr double kFrame = 1.0 / 60.0;

    void frame(int n = 1) {
        for (int i = 0; i < n; ++i) world.tick(kFrame);
    }

    // Centres the object at (x, y) in its parent's bottom-left based frame.
    template <class T>
    static T* place(T* o, float x, float y, float w, float h) {
        o->setAnchors({0, 0}, {0, 0});
        o->setPivot({0.5f, 0.5f});
        o->setLocalPosition(x, y);
        o->setSize(w, h);
        return o;
    }

    // A button with a full-size background image (its raycast target), counting clicks.
    Button* makeButton(Object* parent, const std::string& name, float x, float y, float w = 200,
                       float h = 100, int* clicks = nullptr) {
        auto* b = place(parent->addChild<Button>(name), x, y, w, h);
        b->addChild<Image>(fmt::format("{}/bg", name))->stretchToParent();
        if (clicks != nullptr) b->ClickedEvent.add([clicks] { ++*clicks; });
        return b;
    }

    void down(Vec2 p, int id = 0) {
        world.input().pointerDown(p, id);
        frame();
    }
    void move(Vec2 p, int id = 0) {
        world.input().pointerMove(p, id);
        frame();
    }
    void up(Vec2 p, int id = 0) {
        world.input().pointerUp(p, id);
        frame();
    }
    void tap(Vec2 p, int id = 0) {
        down(p, id);
        up(p, id);
    }
    // Press at `from`, move to `to` in `steps` frames, release there.
    void drag(Vec2 from, Vec2 to, int steps = 5, int id = 0) {
        down(from, id);
        for (int i = 1; i <= steps; ++i) {
            const float t = static_cast<float>(i) / static_cast<float>(steps);
            move({from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t}, id);
        }
        up(to, id);
    }
};

}  // namespace widgets_test
