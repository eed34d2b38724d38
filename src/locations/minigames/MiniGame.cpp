#include "locations/minigames/MiniGame.h"

#include "engine/Assets.h"
#include "engine/Log.h"
#include "engine/Tween.h"
#include "engine/widgets/CanvasGroup.h"
#include "engine/widgets/Label.h"
#include "goals/DailyGoalManager.h"
#include "keno/KenoGame.h"
#include "locations/LocationContext.h"
#include "util/Utils.h"

#include <cstdlib>

MiniGame* MiniGame::_instance = nullptr;

namespace {

// The table tells the daily-goals button that the bonus game is over.
void notifyTable() {
    if (KenoGame* table = KenoGame::instance()) table->notifyMiniGameEnded();
}

}  // namespace

const char* toString(MiniGame::MiniGameState state) {
    switch (state) {
        case MiniGame::MiniGameState::NONE: return "NONE";
        case MiniGame::MiniGameState::PLAYING: return "PLAYING";
        case MiniGame::MiniGameState::WAITING: return "WAITING";
    }
    return "";
}

MiniGame::MiniGame(std::string name) : engine::Object(std::move(name)) {}

MiniGame::~MiniGame() {
    if (_instance == this) _instance = nullptr;
}

void MiniGame::onDestroy() {
    if (_instance == this) _instance = nullptr;
}

std::string MiniGame::winningsText(int winnings) {
    return "Current Winnings: " + Utils::formatAmount(winnings) + " coins!";
}

std::string MiniGame::gameOverText(int winnings) {
    return "You won " + Utils::formatAmount(winnings) + " coins!\n<size=-80>GAME OVER</size>";
}

void MiniGame::open(const MiniGameContext& context, OnMiniGameComplete onMiniGameComplete) {
    if (_instance != nullptr) {
        engine::Log::warn("MiniGame: \"{}\" asked for while \"{}\" is open; ignored", context.assetPath(),
                          _instance->miniGameContext().assetPath());
        return;
    }
    engine::Object* root = engine::Assets::instance().instantiate(context.assetPath());
    MiniGame* game = dynamic_cast<MiniGame*>(root);
    if (game == nullptr && root != nullptr) game = root->findInChildren<MiniGame>();
    if (game == nullptr) {
        // The round waits for this completion; without a game it would never go on.
        engine::Log::error("MiniGame: \"{}\" builds no bonus game; the round goes on without one",
                           context.assetPath());
        if (root != nullptr) root->destroy();
        notifyTable();
        if (onMiniGameComplete) onMiniGameComplete(0);
        return;
    }
    game->_onMiniGameComplete = std::move(onMiniGameComplete);
    game->_miniGameContext = context;
    game->init();
    // A game that ended inside its own init has already handed back.
    if (!game->_closed) _instance = game;
}

void MiniGame::switchState(MiniGameState newState) {
    if (newState == _state) return;
    endState();
    _state = newState;
    startState();
    StateChangedEvent.raise(newState);
}

void MiniGame::init() {
    show(true, nullptr);
    bindUI();
    RoundStartedEvent.raise(0);
}

void MiniGame::show(bool shouldShow, std::function<void()> onComplete) {
    if (_canvasGroup == nullptr) return;
    engine::TweenHandle fade = engine::Tween::alpha(_canvasGroup, shouldShow ? 1.0f : 0.0f, SHOW_SECONDS);
    if (onComplete) fade.setOnComplete(std::move(onComplete));
}

void MiniGame::bindUI() {
    if (_winningsText != nullptr) _winningsText->setText(winningsText(_totalWinnings));
}

void MiniGame::startNextRound() {
    ++_currentRound;
    RoundStartedEvent.raise(_currentRound);
}

void MiniGame::awardUser() {
    KenoGame* table = KenoGame::instance();
    const Location location = table != nullptr && table->currentLocation() != nullptr
                                  ? table->currentLocation()->location()
                                  : Location::NONE;
    DailyGoalManager* goals = DailyGoalManager::instance();
    goals->tryCompleteGoal("earn_power", location, _totalWinnings, 0);
    if (table != nullptr && _totalWinnings >= table->currentBetAmount()) {
        goals->tryCompleteGoal("bonus_game", location, 1, 0);
    }
}

void MiniGame::endGame() {
    awardUser();
    if (_gameOverText != nullptr) {
        _gameOverText->setActive(true);
        _gameOverText->setText(gameOverText(_totalWinnings));
        engine::Tween::alpha(_gameOverText, 1.0f, GAME_OVER_FADE_SECONDS);
    }
    engine::Timer::after(this, GAME_OVER_SECONDS, [this] {
        // Without a canvas group there is no fade to wait for; the game still has to hand back.
        if (_canvasGroup == nullptr) {
            close();
            return;
        }
        show(false, [this] { close(); });
    });
}

void MiniGame::close() {
    if (_closed) return;
    _closed = true;
    notifyTable();
    OnMiniGameComplete onComplete = std::move(_onMiniGameComplete);
    _onMiniGameComplete = nullptr;
    const int winnings = _totalWinnings;
    destroy();
    if (_instance == this) _instance = nullptr;
    if (onComplete) onComplete(winnings);
}
