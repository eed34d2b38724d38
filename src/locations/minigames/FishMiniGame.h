#pragma once

#include "locations/minigames/MiniGame.h"

#include <memory>
#include <string>
#include <vector>

class MiniGameFishItem;

// Sea of Treasures: pick fish round by round; catches add up until a fish gets away. The first two
// picks of a game always win.
class FishMiniGame : public MiniGame {
public:
    static constexpr const char* ROOM_ART = "sea";
    static constexpr float HIDDEN_Y = -1000;

    FishMiniGame() : MiniGame("FishMiniGame") {}

    engine::Object* fishContainer = nullptr;
    std::vector<int> fishRounds;
    std::vector<int> roundTotals;
    std::vector<float> _fishOdds;
    std::vector<std::string> fishSprites;
    std::vector<MiniGameFishItem*> fish;

    int currentFish() const { return _currentFish; }
    int roundFish() const { return _roundFish; }
    const std::vector<float>& fishOdds() const { return _fishOdds; }

    bool takesTap() override;
    // Whether a winning pick made now is paid: not the fifth pick of a round from the third round on.
    bool pickCounts() const;
    // What a paid pick made now is worth (the multiplier of the picks made before it).
    int pickValue() const;

    void init() override;
    void initFish(int n);
    void selectFish(bool isWinner, int winnings);
    void startNextRound() override;
    void endGame() override;

    static std::unique_ptr<MiniGame> createPrefab();

private:
    int _currentFish = 0;
    int _roundFish = 0;
};
