#pragma once

#include "locations/minigames/MiniGame.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {
class Label;
}
class PonyMiniGameItem;

// Frontier: back a pony in three races. The first race always places the player's pony in the top
// three; every top-three finish scores (3, 2, 1) and the points pick the payout.
class PonyMiniGame : public MiniGame {
public:
    static constexpr const char* ROOM_ART = "frontier";
    static constexpr float START_X_POS = 25.0f;

    PonyMiniGame() : MiniGame("PonyMiniGame") {}

    engine::Object* ponySelectContainer = nullptr;
    engine::Object* placeContainer = nullptr;
    engine::Object* ponyContainer = nullptr;
    engine::Label* placeText = nullptr;
    std::vector<PonyMiniGameItem*> ponyObjects;
    std::vector<std::string> _ponies;
    std::vector<std::string> _places = places();

    engine::Object* endPosRect() const { return _endPosRect; }
    void setEndPosRect(engine::Object* rect) { _endPosRect = rect; }
    static std::vector<std::string> places();

    // A pony button: starts a race with that pony.
    void race(const std::string& pony);
    void onRaceFinished(const std::string& place);
    void startNextRound() override;

    static std::unique_ptr<MiniGame> createPrefab();

private:
    void onRunnerDone(PonyMiniGameItem* runner);

    engine::Object* _endPosRect = nullptr;
    std::string _chosenPlace;
    // Names of the first race, kept for the later ones.
    std::vector<std::string> _names;
};
