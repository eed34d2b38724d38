#pragma once

#include "engine/Event.h"
#include "engine/Object.h"
#include "locations/minigames/MiniGameContext.h"

#include <functional>
#include <string>

namespace engine {
class CanvasGroup;
class Label;
}  // namespace engine

// Base of the eight bonus games. A game is the root object of the layout registered under its
// context's asset path; open() builds it, hands it the context and the completion, and it reports
// its winnings when it closes (after telling the table, KenoGame::notifyMiniGameEnded).
//
// A game's layout builder wires _gameOverText, _winningsText and _canvasGroup (each optional).
class MiniGame : public engine::Object {
public:
    enum class MiniGameState : int {
        NONE = 0,     // just opened
        PLAYING = 1,  // a pick is being resolved or animated; further picks are refused
        WAITING = 2,  // between picks, or finishing
    };

    static constexpr float SHOW_SECONDS = 0.15f;
    static constexpr float GAME_OVER_FADE_SECONDS = 0.5f;
    static constexpr float GAME_OVER_SECONDS = 2.5f;

    using OnStateChanged = std::function<void(MiniGameState newState)>;
    using OnRoundStarted = std::function<void(int round)>;
    using OnMiniGameComplete = std::function<void(int winnings)>;

    engine::Event<MiniGameState> StateChangedEvent;
    engine::Event<int> RoundStartedEvent;

    explicit MiniGame(std::string name = "MiniGame");
    ~MiniGame() override;

    // Opens the game registered under context.assetPath(). Ignored (its completion never runs) while
    // another game is open. A path that builds no MiniGame is logged and completes at once with 0, so
    // the round that asked for it goes on.
    static void open(const MiniGameContext& context, OnMiniGameComplete onMiniGameComplete);
    // The open game, or null.
    static MiniGame* instance() { return _instance; }

    int currentRound() const { return _currentRound; }
    int totalPoints() const { return _totalPoints; }
    int totalWinnings() const { return _totalWinnings; }
    int winStreak() const { return _winStreak; }
    MiniGameState state() const { return _state; }
    const MiniGameContext& miniGameContext() const { return _miniGameContext; }

    virtual void switchState(MiniGameState newState);
    virtual void startState() {}
    virtual void endState() {}
    // Shows the game, binds the winnings line and raises RoundStartedEvent(0).
    virtual void init();
    // Tells the table the game ended, hands the winnings to the completion and destroys the game.
    virtual void close();
    // Fades the canvas group to 1 or 0 over SHOW_SECONDS, then onComplete; without a canvas group
    // nothing happens and onComplete is not called.
    virtual void show(bool shouldShow, std::function<void()> onComplete = nullptr);
    virtual void bindUI();
    virtual void startNextRound();
    // Reports to the daily goals, shows the game-over text and closes after GAME_OVER_SECONDS.
    virtual void endGame();
    // "earn_power" with the winnings, and "bonus_game" when they reach the table's bet.
    virtual void awardUser();

    void onDestroy() override;

    // "Current Winnings: 12,500 coins!"
    static std::string winningsText(int winnings);
    // "You won 12,500 coins!\n<size=-80>GAME OVER</size>"
    static std::string gameOverText(int winnings);

protected:
    int _currentRound = 0;
    int _totalPoints = 0;
    int _totalWinnings = 0;
    int _winStreak = 0;
    MiniGameState _state = MiniGameState::NONE;
    MiniGameContext _miniGameContext;
    engine::Label* _gameOverText = nullptr;
    engine::Label* _winningsText = nullptr;
    engine::CanvasGroup* _canvasGroup = nullptr;
    OnMiniGameComplete _onMiniGameComplete;

public:
    // Layout wiring.
    void setGameOverText(engine::Label* label) { _gameOverText = label; }
    void setWinningsText(engine::Label* label) { _winningsText = label; }
    void setCanvasGroup(engine::CanvasGroup* group) { _canvasGroup = group; }
    engine::Label* gameOverTextLabel() const { return _gameOverText; }
    engine::Label* winningsTextLabel() const { return _winningsText; }
    engine::CanvasGroup* canvasGroup() const { return _canvasGroup; }

private:
    bool _closed = false;
    static MiniGame* _instance;
};

const char* toString(MiniGame::MiniGameState state);
