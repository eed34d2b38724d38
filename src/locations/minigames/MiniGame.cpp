/*
 * Runs the life of a bonus game, one open at a time. open builds the layout, stores the completion
 * and context, and calls init, which fades the game in. Derived games then take taps through
 * acceptTap, work out winnings and report them with noteStep. endGame awards the goals, shows the
 * result and, after a delay, fades out and closes. Closing and early destruction both lead to
 * handBack, which the _closed flag limits to a single run.
 */
#include "locations/minigames/MiniGame.h"

#include "engine/Assets.h"
#include "engine/Log.h"
#include "engine/Tween.h"
#include "engine/widgets/CanvasGroup.h"
#include "engine/widgets/Label.h"
#include "engine/World.h"
#include "goals/DailyGoalManager.h"
#include "keno/KenoGame.h"
#include "locations/LocationContext.h"
#include "locations/minigames/MiniGameContextExtensions.h"
#include "locations/minigames/MiniGameRules.h"
#include "profile/UserInfo.h"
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
    // Reached only by a value outside the enumeration.
    return "";
}

MiniGame::MiniGame(std::string name) : engine::Object(std::move(name)) {}

MiniGame::~MiniGame() {
    // The pointer is cleared only by the game it names, so destroying another one leaves the open
    // game registered.
    if (_instance == this) _instance = nullptr;
}

void MiniGame::onDestroy() {
    if (_instance == this) _instance = nullptr;
    handBack();
}

int MiniGame::currentBet() {
    const KenoGame* table = KenoGame::instance();
    return table != nullptr ? table->currentBetAmount() : 0;
}

void MiniGame::incrementAchievement(const std::string& suffix) {
    // Without a table, or with a table that has no location, the achievement is not counted.
    if (KenoGame::instance() != nullptr && KenoGame::instance()->currentLocation() != nullptr)
        velmora::data::UserInfo::instance()->incrementAchievement(suffix, 1);
}

int MiniGame::multiplierPay(int index) const {
    const std::vector<float>& list = _miniGameContext.payoutMultiplier();
    // With five multipliers the valid indexes are 0 to 4; index 5 is logged and pays 0 instead of
    // reading past the list.
    if (index < 0 || index >= static_cast<int>(list.size())) {
        engine::Log::error("MiniGame: \"{}\" reads multiplier {} of {}; pays 0", _miniGameContext.assetPath(), index,
                           list.size());
        return 0;
    }
    return MiniGameRules::pay(list[static_cast<std::size_t>(index)], currentBet());
}

bool MiniGame::acceptTap() {
    if (_closed || _gameEnded) return false;
    // The alpha test refuses taps during the fade-in; the tween test also covers the start of the
    // fade-out, when alpha is still 1.
    if (_canvasGroup != nullptr && (_canvasGroup->alpha() < 1 || engine::Tween::isTweening(_canvasGroup)))
        return false;
    const engine::World* w = world();
    const std::int64_t frame = w != nullptr ? w->time().frameCount : 0;
    // _tapFrame starts at -1, so a first tap in frame 0 passes. Without a world the frame stays 0,
    // and one tap is all that gets through.
    if (frame == _tapFrame) return false;
    _tapFrame = frame;
    return true;
}

void MiniGame::noteStep(const std::string& text) {
    // Stored before the event, so a listener that reads lastStepText gets this step. Callers
    // update _totalWinnings first, since the event carries it.
    _lastStepText = text;
    StepResolvedEvent.raise(text, _totalWinnings);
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
    registerIfMissing(context.assetPath());
    engine::Object* root = engine::Assets::instance().instantiate(context.assetPath());
    // The game may be the root itself or sit somewhere below it.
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
    // Both are set before init because a game may end inside it: handing back needs the
    // completion, and multiplierPay reads the context. The game is not yet in _instance while init
    // runs.
    game->_onMiniGameComplete = std::move(onMiniGameComplete);
    game->_miniGameContext = context;
    game->init();
    // A game that ended inside its own init has already handed back.
    if (!game->_closed) _instance = game;
}

void MiniGame::registerIfMissing(const std::string& assetPath) {
    // Layouts are registered only for a path that names a known game; any other path is left to
    // fail when it is instantiated.
    if (!engine::Assets::instance().has(assetPath) && miniGameAt(assetPath) != MiniGameContext::MiniGame::NONE)
        registerPrefabs();
}

void MiniGame::announce(const MiniGameContext& context) {
    registerIfMissing(context.assetPath());
    engine::Assets::instance().announce(context.assetPath());
}

void MiniGame::switchState(MiniGameState newState) {
    if (newState == _state) return;
    // endState still sees the old state and startState sees the new one; listeners hear of it
    // after both.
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
    // Counted up before the event, so listeners get the same number from currentRound().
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
    // Winnings equal to the bet are enough: at a bet of 500, 500 counts and 499 does not. Without
    // a table this goal is skipped.
    if (table != nullptr && _totalWinnings >= table->currentBetAmount()) {
        goals->tryCompleteGoal("bonus_game", location, 1, 0);
    }
}

void MiniGame::endGame() {
    if (_gameEnded) return;
    // Set first, so a second call returns at once and acceptTap refuses taps from here on.
    _gameEnded = true;
    awardUser();
    if (_gameOverPanel != nullptr) _gameOverPanel->setActive(true);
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
        // The fade ends about 2.65 seconds after endGame and the fallback timer fires at about
        // 2.75; whichever closes first, the other finds _closed set.
        show(false, [this] { close(); });
        // Someone cancelling the fade (a tween sweep over the canvas group) must not leave the round
        // waiting for a hand-back that never comes.
        engine::Timer::after(this, SHOW_SECONDS + 0.1, [this] { close(); });
    });
}

void MiniGame::close() {
    if (_closed) return;
    // onDestroy calls handBack too; the first call does the work and the other returns at its
    // _closed check.
    destroy();
    handBack();
}

void MiniGame::handBack() {
    if (_closed) return;
    // The flag and _instance are settled before anyone is called, so a completion that opens
    // another game is not refused because of this one.
    _closed = true;
    if (_instance == this) _instance = nullptr;
    notifyTable();
    // Moved into a local and cleared on the game before it runs, so the game holds no completion
    // that could be called again.
    OnMiniGameComplete onComplete = std::move(_onMiniGameComplete);
    _onMiniGameComplete = nullptr;
    if (onComplete) onComplete(_totalWinnings);
}

std::string MiniGame::assetPathOf(MiniGameContext::MiniGame miniGame) {
    const std::string identifier = MiniGameContextExtensions::toIdentifier(miniGame);
    return identifier.empty() ? std::string() : "Prefabs/MiniGames/" + identifier;
}

MiniGameContext::MiniGame MiniGame::miniGameAt(const std::string& assetPath) {
    constexpr std::string_view kFolder = "Prefabs/MiniGames/";
    // rfind from position 0 tests the start of the path only; a folder name further along does not
    // count.
    if (assetPath.rfind(kFolder, 0) != 0) return MiniGameContext::MiniGame::NONE;
    return MiniGameContextExtensions::toMiniGame(std::string_view(assetPath).substr(kFolder.size()));
}
