#pragma once

#include "engine/Event.h"
#include "engine/Object.h"
#include "locations/minigames/MiniGameContext.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace engine {
class CanvasGroup;
class Image;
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
    using OnStepResolved = std::function<void(const std::string& text, int winnings)>;

    engine::Event<MiniGameState> StateChangedEvent;
    engine::Event<int> RoundStartedEvent;
    // After every resolved tap, race or spin: what the game showed for it ("gold", "first place!",
    // "+1 tree growth!") and the winnings after it. The table keeps the round in flight up to date
    // from it; logs read it.
    engine::Event<const std::string&, int> StepResolvedEvent;

    // Where the game of each kind is registered ("Prefabs/MiniGames/FrontierMiniGame").
    static std::string assetPathOf(MiniGameContext::MiniGame miniGame);
    // The kind of game an asset path builds; NONE for any other path.
    static MiniGameContext::MiniGame miniGameAt(const std::string& assetPath);
    // Registers the eight games' layouts (open() does this itself when they are missing).
    static void registerPrefabs();

    explicit MiniGame(std::string name = "MiniGame");
    ~MiniGame() override;

    // Opens the game registered under context.assetPath(). Ignored (its completion never runs) while
    // another game is open. A path that builds no MiniGame is logged and completes at once with 0, so
    // the round that asked for it goes on.
    static void open(const MiniGameContext& context, OnMiniGameComplete onMiniGameComplete);
    // The game of that context is about to open (its banner shows): asks for its art ahead, as a
    // popup's is asked for a frame before it is built.
    static void announce(const MiniGameContext& context);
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

    // A game torn down before it closed (the table rebuilt, the program leaving) still hands its
    // winnings back, once.
    void onDestroy() override;

    // An object of the game may take a tap now: no other tap is resolving (see acceptTap). Taking it
    // marks the frame. The fish pick, whose fish are picked while it plays, has its own rule.
    virtual bool takesTap() { return _state != MiniGameState::PLAYING && acceptTap(); }

    // The text shown for the last resolved step; empty before the first.
    const std::string& lastStepText() const { return _lastStepText; }
    // True once the game-over sequence has begun.
    bool gameEnded() const { return _gameEnded; }
    // The table's current bet; 0 without a table.
    static int currentBet();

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
    bool _gameEnded = false;
    engine::Object* _gameOverPanel = nullptr;
    std::string _lastStepText;

    // A tap may go through: the game is shown and not fading, not over, and no other tap was taken
    // in this frame. Taking it marks the frame.
    bool acceptTap();
    // Records a resolved step and raises StepResolvedEvent.
    void noteStep(const std::string& text);
    // The bet times the multiplier list's entry `index`, truncated; 0 (logged) past the list, which
    // the content checks rule out.
    int multiplierPay(int index) const;
    // Counts an achievement of the table's location.
    static void incrementAchievement(const std::string& suffix);

public:
    // Layout wiring.
    void setGameOverText(engine::Label* label) { _gameOverText = label; }
    void setWinningsText(engine::Label* label) { _winningsText = label; }
    void setCanvasGroup(engine::CanvasGroup* group) { _canvasGroup = group; }
    // Shown with the game-over text (optional).
    void setGameOverPanel(engine::Object* panel) { _gameOverPanel = panel; }
    engine::Label* gameOverTextLabel() const { return _gameOverText; }
    engine::Label* winningsTextLabel() const { return _winningsText; }
    engine::CanvasGroup* canvasGroup() const { return _canvasGroup; }

    // A picture the game swaps in on one of its images as it plays (a rock's gold, the tree's later
    // stages), so that its art can be made before the game opens; `bounce` is the largest scale the
    // image takes while it shows it (1: it holds still).
    struct LaterLook {
        engine::Image* image = nullptr;
        std::string sprite;
        float bounce = 1;
    };
    void addLaterLook(engine::Image* image, std::string sprite, float bounce = 1) {
        _laterLooks.push_back({image, std::move(sprite), bounce});
    }
    const std::vector<LaterLook>& laterLooks() const { return _laterLooks; }

private:
    std::vector<LaterLook> _laterLooks;
    bool _closed = false;
    std::int64_t _tapFrame = -1;
    void handBack();
    // The eight games register their layouts when one of them is first asked for.
    static void registerIfMissing(const std::string& assetPath);
    static MiniGame* _instance;
};

const char* toString(MiniGame::MiniGameState state);
