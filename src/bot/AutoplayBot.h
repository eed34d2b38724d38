#pragma once

#include "engine/Event.h"
#include "engine/Json.h"
#include "engine/Math.h"
#include "engine/Ref.h"

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace velmora::system {
class Popup;
}
#include "engine/Json.h"

namespace engine {
class Object;
class World;
}  // namespace engine
namespace velmora::system {
class Popup;
}  // namespace velmora::system

// Plays rounds the way a player does: every action is a tap (pointer down, then up a frame later)
// at the centre of a real button, and only when the widgets' own hit test says the button is what
// the finger would touch. It opens the location from its lobby tile, picks with the auto-pick button
// (or cell by cell until it has its picks), chooses the bet from the bet panel, presses play, clears
// what gets in the way (message boxes through their OK button; the level-up popup closes itself) and
// repeats. Running out of coins ends the run.
class AutoplayBot {
public:
    struct Options {
        int rounds = 0;
        std::string location;
        int picks = 0;
        int bet = 0;
        std::string summaryFile;
        std::string roundsLogFile;
        std::uint64_t seed = 0;
        // Whenever a goal waits to be turned in, open the goals screen and close it again.
        bool claimGoals = false;
        // Keep a powerup running: press the powerup button before a round whenever none is on.
        bool powerup = false;
        // Before the rounds: take the free collect, then the double dip (a video, then its coins).
        bool collect = false;
        bool doubleDip = false;
        // Store packs bought through the store's tiles before the rounds, in order.
        std::vector<std::string> buys;
    };

    enum class Outcome : int { RUNNING = 0, DONE, OUT_OF_COINS, FAILED };

    // No action is taken for this long (game time) at one step: the run has stalled.
    static constexpr double kStallSeconds = 120.0;
    // A popup the bot cannot close is waited for this long.
    static constexpr double kPopupPatienceSeconds = 30.0;

    AutoplayBot(engine::World& world, Options options);
    ~AutoplayBot();
    AutoplayBot(const AutoplayBot&) = delete;
    AutoplayBot& operator=(const AutoplayBot&) = delete;

    // Looks at the game after a frame and queues the next input; call once per frame.
    Outcome afterFrame();
    Outcome outcome() const { return _outcome; }
    // Why the run failed (FAILED), in words for the terminal.
    const std::string& failure() const { return _failure; }
    int roundsPlayed() const { return _rounds; }
    // Writes the summary file (when one was asked for); false with the reason when it could not.
    bool writeSummary(const std::string& outcomeText, std::string* error) const;
    // The log file could not be written at some point.
    bool roundsLogFailed() const { return _roundsLogFailed; }

private:
    enum class Step : int {
        WAIT_LOBBY = 0,
        COLLECT,
        BUY,
        OPEN_LOCATION,
        WAIT_TABLE,
        PICK,
        SET_BET,
        PLAY,
        WAIT_ROUND_START,
        WAIT_ROUND_END,
        WAIT_IDLE,
        FINISHED,
    };

    struct Round {
        int bet = 0;
        std::vector<int> picks;
        std::vector<int> drawn;
        std::vector<std::pair<int, bool>> landed;
        int matches = 0;
        int payout = 0;
        // The bonus game the round opened: {game, steps: [{text, won, winnings}], total}; null if none.
        engine::Json bonus;
    };

    static const char* toString(Step step);

    void goTo(Step step);
    Outcome fail(std::string reason);
    Outcome outOfCoins();
    // Taps the object if the hit test at its centre reaches it; false (nothing queued) otherwise.
    bool tap(engine::Object* target);
    bool hittable(engine::Object* target, engine::Vec2* centre = nullptr) const;
    // Handles an open popup; true while one is in the way.
    bool handlePopups(Outcome& outcome);
    // The challenge screens: collects a badge's reward, closes the challenges and badge screens.
    bool handleChallengePopups(velmora::system::Popup* top, Outcome& outcome);
    // The goals screen on top: close it (its closing sequence turns in and claims) and wait.
    bool handleDailyGoalsPopup(velmora::system::Popup* top, Outcome& outcome);
    // The meter's gift and wheel: the one of their buttons a finger can reach now.
    bool handleMeterRewardPopup(velmora::system::Popup* top, Outcome& outcome);
    // --claim-goals between rounds: opens the goals screen when a goal waits; true when it did.
    bool openGoalsWhenOneWaits();
    void writeGoalsSummary(engine::Json& summary) const;
    // Follows the slide-in notices as they show, for the summary's "notifications".
    void connectNotifications();
    void writeNotificationsSummary(engine::Json& summary) const;
    // Plays an open bonus game by tapping what the hit test reaches; true while one is open.
    bool handleBonusGame(Outcome& outcome);
    // With --powerup: presses the powerup button when none is running and the player has one;
    // true when it pressed (the round waits a frame).
    bool powerupWanted();
    // Update prompt, reminders, rating prompt, settings screens and the push gift popup; false when
    // `top` is none of them (AutoplayBotServicePopups.cpp).
    bool handleServicePopup(velmora::system::Popup* top, Outcome& outcome);
    void connectTable();
    void recordRoundEnd();
    void writeRoundLine(int index, const Round& round);
    void captureStart();

    Outcome stepWaitLobby();
    // The free collect and the double dip, through the top bar's collect button.
    Outcome stepCollect();
    // The reward popup: its collect button once the coins have landed.
    bool handleRewardPopup(velmora::system::Popup* top, Outcome& outcome);
    Outcome stepOpenLocation();
    Outcome stepWaitTable();
    Outcome stepPick();
    Outcome stepSetBet();
    Outcome stepPlay();
    Outcome stepWaitRoundStart();
    Outcome stepWaitRoundEnd();
    Outcome stepWaitIdle();
    // The store: opened from the coin or powerup counter, the pack's tile, then the payment sheet.
    Outcome stepBuy();
    bool handleStore(velmora::system::Popup* top, Outcome& outcome);
    // The piggy bank is broken from its own popup, as a player would: the piggy on the top bar,
    // then its buy button (AutoplayBotPiggy.cpp). Outside the buying step the popup is closed.
    Outcome stepBuyPiggy();
    bool handlePiggy(velmora::system::Popup* top, Outcome& outcome);
    // Interstitials are closed at once; a rewarded video is watched to the end.
    bool handleAdScreen();
    void connectPurchases();
    // Drags the lobby's scroll view so that a tile outside the view comes in.
    bool scrollTowards(engine::Object* tile);

    engine::World& _world;
    Options _options;
    Outcome _outcome = Outcome::RUNNING;
    std::string _failure;
    Step _step = Step::WAIT_LOBBY;
    double _stepSince = 0;
    double _popupSince = -1;
    // The popup on top when the patience above started: each popup gets its own.
    const velmora::system::Popup* _popupTop = nullptr;

    // A tap in progress: the pointer went down last frame and lifts this frame.
    bool _pointerHeld = false;
    engine::Vec2 _pointerAt{};
    // Drag in progress over the lobby.
    std::vector<engine::Vec2> _dragPath;

    std::mt19937_64 _random;
    int _playAttempts = 0;
    bool _autoPickedThisRound = false;
    int _tileTaps = 0;
    double _goalsOpenedAt = -1;

    // Round bookkeeping.
    engine::ScopedConnection _stateConnection;
    engine::ScopedConnection _wonConnection;
    engine::Ref<engine::Object> _connectedTable;
    bool _roundRunning = false;
    Round _current;
    int _rounds = 0;
    long long _totalBet = 0;
    long long _totalWon = 0;
    bool _started = false;
    int _coinsStart = 0;
    int _levelStart = 0;
    int _ticketsStart = 0;
    int _playsStart = 0;
    long long _challengeCoinsStart = 0;
    long long _challengePowerupsStart = 0;

    // Bonus games: the open one, what was tapped in it and whether the game took the last tap.
    engine::Ref<engine::Object> _bonusGame;
    engine::ScopedConnection _bonusStepConnection;
    std::vector<engine::Ref<engine::Object>> _bonusTaken;
    std::vector<engine::Ref<engine::Object>> _bonusRefused;
    engine::Ref<engine::Object> _bonusPending;
    double _bonusTapAt = -1;
    double _bonusOpenedAt = 0;
    int _bonusStepsSeen = 0;
    int _bonusStateAtTap = 0;
    int _bonusGames = 0;
    long long _bonusWon = 0;
    // The round before which the powerup button was last pressed (pressed once per round at most).
    int _powerupTapRound = -1;
    // The collect step: what is asked for next and what was paid.
    enum class CollectPhase : int { COLLECT = 0, WAIT_COLLECT, DOUBLE_DIP, WAIT_DOUBLE_DIP, DONE };
    CollectPhase _collectPhase = CollectPhase::COLLECT;
    int _collectsAtTap = 0;
    long long _pendingCollectCoins = 0;
    int _collects = 0;
    int _doubleDips = 0;
    long long _collectCoins = 0;
    long long _doubleDipCoins = 0;
    // Store and ads.
    std::size_t _buyIndex = 0;
    double _buyStarted = -1;
    int _creditsAtBuyStart = 0;
    int _credits = 0;
    engine::ScopedConnection _purchaseConnection;
    struct Purchase {
        std::string sku;
        std::string order;
        int coins = 0;
        int powerups = 0;
        bool restored = false;
        // Credited after the run's starting balances were taken, so part of its coin equation.
        bool counted = false;
    };
    std::vector<Purchase> _purchases;
    std::vector<std::string> _messages;
    const void* _lastMessage = nullptr;
    std::string _lastMessageTitle;
    int _ads = 0;
    const void* _lastAd = nullptr;

    // Slide-in notices seen: {type, text, shownAt, tableState}.
    engine::Ref<engine::Object> _connectedNotifications;
    engine::ScopedConnection _notificationConnection;
    engine::Json _notifications = engine::Json::array();

    std::FILE* _roundsLog = nullptr;
    bool _roundsLogFailed = false;
};
