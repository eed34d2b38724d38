#pragma once

#include "engine/Math.h"

#include <string>

namespace engine {
class Button;
class Image;
class Label;
class Object;
}  // namespace engine
class MiniGame;

// What every bonus game's layout is made of: a full-screen canvas over the table and the HUD (under
// the popups), a fading group with the room's background, the title and the winnings line on top and
// the game-over panel, hidden until the end. The game's own objects go into `board`.
struct MiniGameFrame {
    static constexpr int kSortingOrder = 150;

    engine::Object* board = nullptr;
    engine::Label* title = nullptr;

    // `room` is the art folder under art/minigames/.
    static MiniGameFrame build(MiniGame& game, const std::string& room, const std::string& title);

    // An object's picture as a tap target: a button the size of `size` at `position` with a picture
    // child ("Picture") that the caller may swap.
    static engine::Button* addPictureButton(engine::Object* parent, const std::string& name, const std::string& art,
                                            engine::Vec2 size, engine::Vec2 position, engine::Image** picture = nullptr);
    // A picture that takes no taps.
    static engine::Image* addPicture(engine::Object* parent, const std::string& name, const std::string& art,
                                     engine::Vec2 size, engine::Vec2 position);
    // Position of item i of n laid out in rows of `columns`, centred on `center`.
    static engine::Vec2 gridPosition(int i, int n, int columns, engine::Vec2 cell, engine::Vec2 center);
    // Where the games' art lives: "art/minigames/<room>/<file>".
    static std::string art(const std::string& room, const std::string& file);
};
