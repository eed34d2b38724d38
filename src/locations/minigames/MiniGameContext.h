#pragma once

#include "engine/Json.h"

#include <string>
#include <vector>

// The bonus game of one location: which game, the asset it is built from and the multipliers of
// the current bet that its rules index into.
class MiniGameContext {
public:
    // Numbered independently of Location; the two are never converted into each other by value.
    enum class MiniGame : int {
        NONE = 0,
        SEA_OF_TREASURES = 1,
        OLD_GROVE = 2,
        OMEGA_CENTAURI = 3,
        THE_LOST_CITY = 4,
        HRODIJORD = 5,
        FRONTIER = 6,
        CARAVAN = 7,
        NEANDERTHAL = 8,
    };

    MiniGameContext() = default;
    MiniGameContext(MiniGame miniGame, std::string assetPath, std::vector<float> payoutMultiplier = {})
        : _miniGame(miniGame),
          _assetPath(std::move(assetPath)),
          _payoutMultiplier(std::move(payoutMultiplier)) {}

    MiniGame miniGame() const { return _miniGame; }
    const std::string& assetPath() const { return _assetPath; }
    const std::vector<float>& payoutMultiplier() const { return _payoutMultiplier; }
    void setMiniGame(MiniGame miniGame) { _miniGame = miniGame; }
    void setAssetPath(std::string assetPath) { _assetPath = std::move(assetPath); }
    void setPayoutMultiplier(std::vector<float> payoutMultiplier) {
        _payoutMultiplier = std::move(payoutMultiplier);
    }

    JSON_FIELDS(_miniGame, _assetPath, _payoutMultiplier)

private:
    MiniGame _miniGame = MiniGame::NONE;
    std::string _assetPath;
    std::vector<float> _payoutMultiplier;
};

// Member name ("FRONTIER"); "" outside the enumeration.
const char* toString(MiniGameContext::MiniGame miniGame);
