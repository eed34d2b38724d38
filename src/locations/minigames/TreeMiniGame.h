#pragma once

#include "locations/minigames/MiniGame.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {
class Image;
class Label;
}  // namespace engine

// Old Grove: spin the wheel up to four times to grow the tree; the withered slot ends the game. The
// first spin always grows it.
class TreeMiniGame : public MiniGame {
public:
    static constexpr const char* ROOM_ART = "grove";
    static constexpr int SPINS = 4;

    TreeMiniGame() : MiniGame("TreeMiniGame") {}

    engine::Image* treeImage = nullptr;
    engine::Object* wheel = nullptr;
    std::vector<std::string> treeSprites;
    std::vector<int> wheelRotations;
    engine::Label* growthMessageText = nullptr;

    int currentTree() const { return _currentTree; }
    int currentSpin() const { return _currentSpin; }

    // The spin button.
    void spinWheel();
    void onSpinEnd(int roll);
    void showGrowthMessage(int growth);
    static std::string growthMessage(int growth);

    static std::unique_ptr<MiniGame> createPrefab();

private:
    int _currentTree = 0;
    int _currentSpin = 0;
    engine::Vec3 _messageRest{0, 0, 0};
    bool _messageRestKnown = false;
};
