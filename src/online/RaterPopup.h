#pragma once

#include "ui/AnimatedPopup.h"

#include <array>
#include <memory>
#include <string>

namespace engine {
class CanvasGroup;
}

// Asks a satisfied player to rate the game: a question first (a yes pays 500 coins and leads on to
// rating, a no offers the support centre), or straight to the rate-us page for a player who has taken
// the reward before or who asked from the settings screen.
class RaterPopup : public velmora::system::AnimatedPopup {
public:
    static constexpr const char* kPrefabPath = "Prefabs/Popups/RaterPopup";
    static constexpr const char* RATED_KEY = "rater_rated";
    static constexpr const char* AWARDED_KEY = "rater_awarded";
    static constexpr const char* CLOSE_KEY = "rater_close";
    static constexpr int REWARD_COINS = 500;
    enum Page : int { QUESTION = 0, THANKS = 1, SORRY = 2, RATE_US = 3 };

    explicit RaterPopup(std::string name = "RaterPopup");

    std::array<engine::CanvasGroup*, 4> pages{};

    // forceLastPage: straight to the rate-us page (the settings screen). Otherwise only when the
    // player's history and free-collect count call for it.
    static void open(bool forceLastPage);
    // Whether the automatic offer after a collect opens the prompt.
    static bool shouldOffer();

    void havingFunYesClicked();
    void HavingFunNoClicked();
    void LaterClicked();
    void RateClicked();
    void ContactClicked();

    static std::unique_ptr<RaterPopup> createPrefab();
    static void registerPrefab();

private:
    void showOnly(int page);
    void turn(int from, int to);
    int _page = QUESTION;
};
