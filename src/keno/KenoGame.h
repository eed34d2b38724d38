#pragma once

#include "engine/Event.h"
#include "engine/Object.h"
#include "keno/KenoGameOddsContext.h"
#include "keno/KenoGameState.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class Canvas;
class Image;
class LayoutGroup;
}  // namespace engine
namespace velmora::system {
enum class AnimationStyles : int;
}
class KenoBoard;
class KenoBall;
class BigWinAnimation;
class RedBallMultiplierBanner;
class LocationContext;

// The one Keno table. It owns the round: takes the bet, draws twenty numbers, lays the balls out,
// pays from the pay table, applies red balls (doubling in the classic room, the bonus game elsewhere),
// credits the player and reports to goals, achievements, challenges and analytics. Built once from
// ASSET_PATH and reused for every location; leaving to the lobby only disables its canvas.
class KenoGame : public engine::Object {
public:
    static constexpr const char* ASSET_PATH = "Prefabs/KenoGame";

    using OnKenoGameStateChanged = std::function<void(KenoGameState newState)>;
    using OnBetAmountSet = std::function<void(int amount, bool isMax, bool wasAdjusted)>;
    using OnPowerupEnded = std::function<void()>;
    using OnPowerupActivated = std::function<void()>;
    using OnAutoSpinChanged = std::function<void(bool active)>;
    using OnWon = std::function<void(int amountWon)>;
    using OnLose = std::function<void()>;
    using OnBigWin = std::function<void(int winAmount, bool isMega)>;
    using OnMiniGameEnded = std::function<void()>;
    using OnRedBallPayoutMultiplied = std::function<void(int redBallCount)>;

    engine::Event<KenoGameState> KenoGameStateChangedEvent;
    engine::Event<int, bool, bool> BetAmountSetEvent;
    engine::Event<> PowerupEndedEvent;
    engine::Event<> PowerupActivatedEvent;
    engine::Event<bool> AutoSpinChangedEvent;
    engine::Event<int> WonEvent;
    engine::Event<> LoseEvent;
    engine::Event<int, bool> BigWinEvent;
    engine::Event<> MiniGameEndedEvent;
    engine::Event<int> RedBallPayoutMultipliedEvent;

    explicit KenoGame(std::string name = "KenoGame");
    ~KenoGame() override;

    // --- static data --------------------------------------------------------------------------
    static KenoGame* instance() { return _instance; }
    // Row = picks − 1, column = matches.
    static const std::vector<std::vector<float>>& PAYOUTS();
    static const std::vector<int>& betAmounts();

    // --- scene references (set by the prefab builder; non-owning) ---------------------------------
    engine::Canvas* canvas = nullptr;
    engine::Object* miniGameBanner = nullptr;
    RedBallMultiplierBanner* redBallMultiplierBanner = nullptr;
    BigWinAnimation* bigWinAnimation = nullptr;
    engine::Image* backgroundImage = nullptr;
    // Counts plays for interstitial pacing; lives as long as the table.
    int adSpins = 10;

    void setKenoBoard(KenoBoard* board) { _kenoBoard = board; }
    void setPanels(engine::Object* leftPanel, engine::Object* rightPanel) {
        _leftPanelContainerRect = leftPanel;
        _rightPanelContainerRect = rightPanel;
    }
    void setBallContainers(engine::Object* pool, engine::LayoutGroup* leftGrid,
                           engine::LayoutGroup* rightGrid) {
        _ballPoolContainer = pool;
        _leftBallGrid = leftGrid;
        _rightBallGrid = rightGrid;
    }
    void setBalls(std::vector<KenoBall*> balls) { _balls = std::move(balls); }
    const std::vector<KenoBall*>& balls() const { return _balls; }
    engine::Object* ballPoolContainer() const { return _ballPoolContainer; }
    engine::LayoutGroup* leftBallGrid() const { return _leftBallGrid; }
    engine::LayoutGroup* rightBallGrid() const { return _rightBallGrid; }
    engine::Object* leftPanelContainerRect() const { return _leftPanelContainerRect; }
    engine::Object* rightPanelContainerRect() const { return _rightPanelContainerRect; }

    // Red-ball odds by pick count (scene data; defaults in KenoGameOddsContext::defaults()).
    const std::vector<float>& miniGameOdds() const { return _miniGameOdds; }
    const std::vector<float>& miniGameRedOdds() const { return _miniGameRedOdds; }
    void setOdds(const KenoGameOddsContext& odds);
    KenoGameOddsContext odds() const;

    // --- properties ---------------------------------------------------------------------------
    // The location the table was last initialised for; null before the first init.
    const LocationContext* currentLocation() const { return _currentLocation.get(); }
    KenoGameState state() const { return _state; }
    KenoBoard* kenoBoard() const { return _kenoBoard; }
    int currentBetAmount() const { return _currentBetAmount; }
    const std::vector<int>& chosenNumbers() const { return _chosenNumbers; }
    const std::vector<int>& winningNumbers() const { return _winningNumbers; }
    float forceWinChance() const { return _forceWinChance; }
    void setForceWinChance(float chance) { _forceWinChance = chance; }
    bool wonMiniGame() const { return _wonMiniGame; }
    bool powerupActive() const { return _powerupActive; }
    bool autoSpinActive() const { return _autoSpinActive; }
    // Raises AutoSpinChangedEvent even when the value is unchanged; the screen never sleeps while on.
    void setAutoSpinActive(bool active);
    int currentPayout() const { return _currentPayout; }
    int currentStreak() const { return _currentStreak; }
    int redBallCount() const { return _redBallCount; }

    // --- derived properties ---------------------------------------------------------------------
    // The player's animation setting, or the location's default when the setting is DEFAULT.
    velmora::system::AnimationStyles currentAnimationStyle() const;
    // The ladder entries the player's level opens, in ladder order (a new list on every read).
    std::vector<int> avaliableBetAmounts() const;
    // The largest open bet the coins cover (scanning from the top); the first entry if none is.
    int maxBet() const;
    bool isMax() const { return _currentBetAmount == maxBet(); }

    // --- operations ---------------------------------------------------------------------------
    // Instantiates ASSET_PATH when no table exists.
    static void create();
    // Creates the table if missing, stops auto-spin, resets the board and shows or hides the canvas.
    static void resetKenoGame(bool activate);
    // Instant play (designers' tools, quick simulations): a round runs from PLAYING back to
    // PICKING_NUMBERS inside play(), without ball flights, banners or the big-win overlay. Outcomes,
    // coins, goals and achievements are exactly those of the animated round.
    static void setInstantRounds(bool instant) { _instantRounds = instant; }
    static bool instantRounds() { return _instantRounds; }
    void activateCanvas(bool active);
    void init(const LocationContext& location);
    void play();
    void setBet(int amount, bool wasAdjusted = false);
    void activatePowerup();
    void endPowerup();
    void notifyMiniGameEnded();

    void switchState(KenoGameState state);
    void processNextState();

    // Replaces winningNumbers with the numbers in both lists, ascending.
    void calculateWinners(const std::vector<int>& chosen, const std::vector<int>& picked);
    int getPayout();
    // Smallest match count for the current picks whose multiplier reaches desiredPayout; 0 if none.
    int calculateBigWin(float desiredPayout) const;

    // Builds the table with its canvas, background, side panels, board, ball pool and columns, twenty
    // balls, the bonus-game banner, the red-ball banner and the big-win overlay.
    static std::unique_ptr<KenoGame> createPrefab();
    // Makes the table buildable by ASSET_PATH (create() does this itself when nobody has).
    static void registerPrefab();

    // --- lifecycle ----------------------------------------------------------------------------
    void awake() override;
    void start() override;
    void onDestroy() override;

private:
    void handleStateChange(KenoGameState state);
    void handlePlaying();
    void handleEndPlaying();
    void handleCheckClassicRedBall();
    void handleCheckMiniGame();
    void handleAwardWinnings();
    void handleCheckDailyGoals();
    // The completion handed to an animation the round waits for in `waitingState`.
    std::function<void()> continueFrom(KenoGameState waitingState);

    void pickBalls(int forceWinners);
    void animateBalls(std::function<void()> onComplete);
    void resetBalls();
    void awardUser();
    void showMiniGameBanner(bool show, std::function<void()> onComplete);
    void startMiniGame(std::function<void(int winnings)> onMiniGameComplete);

    // The round in flight on the device (RoundInFlight): held from the bet's save, given its draw and
    // then each bonus step, cleared in the save that credits the round.
    void holdRoundInFlight();
    void recordDrawInFlight();
    void recordBonusInFlight(int winnings);
    void clearRoundInFlight();

    // Daily-goal report for the current location.
    void reportGoal(const std::string& trait, int amount = 1, int requirement = 0);
    void incrementAchievement(const std::string& suffix);
    const std::vector<int>& selectedNumbers() const;
    std::string currentLocationName() const;
    bool currentLocationHasMiniGame() const;

    static KenoGame* _instance;
    static inline bool _instantRounds = false;

    std::vector<float> _miniGameOdds;
    std::vector<float> _miniGameRedOdds;
    std::unique_ptr<LocationContext> _currentLocation;
    KenoGameState _state = KenoGameState::NONE;
    KenoBoard* _kenoBoard = nullptr;
    engine::Object* _rightPanelContainerRect = nullptr;
    engine::Object* _leftPanelContainerRect = nullptr;
    engine::Object* _ballPoolContainer = nullptr;
    engine::LayoutGroup* _leftBallGrid = nullptr;
    engine::LayoutGroup* _rightBallGrid = nullptr;
    std::vector<KenoBall*> _balls;
    int _currentBetAmount = 0;
    std::vector<int> _chosenNumbers;
    std::vector<int> _winningNumbers;
    float _forceWinChance = 0.1f;
    int _currentStreak = 0;
    int _redBallCount = 0;
    bool _powerupActive = false;
    bool _wonMiniGame = false;
    int _currentPayout = 0;
    bool _autoSpinActive = false;
    // Which drawn balls were red, in draw order.
    std::vector<bool> _drawnRed;
};
