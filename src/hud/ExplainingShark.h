#pragma once

#include "engine/Object.h"

#include <memory>
#include <string>

namespace engine {
class Animator;
}

// The guide of the how-to-play pages: a shark that flips round whenever the page turns.
class ExplainingShark : public engine::Object {
public:
    static constexpr const char* ART = "art/how_to_play/shark.svg";
    static constexpr const char* FLIP_STATE = "Flip";
    static constexpr float FLIP_SECONDS = 0.5f;

    explicit ExplainingShark(std::string name = "ExplainingShark");

    engine::Animator* animator = nullptr;

    void flipShark();

    // The shark picture with its animator, sized `size`.
    static std::unique_ptr<ExplainingShark> createPrefab(float size);
};
