#pragma once

#include "engine/Object.h"

#include <string>

namespace engine {
class Button;
class Image;
class Label;
}  // namespace engine
class FishMiniGame;

// One fish of the fish pick: a tap shows whether it was a catch and what it paid.
class MiniGameFishItem : public engine::Object {
public:
    explicit MiniGameFishItem(std::string name = "Fish") : engine::Object(std::move(name)) {}

    FishMiniGame* fishGame = nullptr;
    engine::Image* fishImage = nullptr;
    engine::Object* winningObject = nullptr;
    engine::Object* losingObject = nullptr;
    engine::Label* overlayText = nullptr;
    engine::Button* button = nullptr;

    bool isWinner() const { return _isWinner; }
    bool interactable() const { return _interactable; }
    void init(const std::string& sprite);
    void onClick();
    void setInteractable(bool interactable);
    // Wires the button's taps to onClick.
    void bind();

private:
    bool _isWinner = false;
    bool _interactable = true;
};
