/*
 * Runs a round from the press of play to the payout as a chain of states. play checks picks,
 * location, coins and ad pacing; switchState then announces each state and runs its handler, which
 * either advances at once or gives an animation a continueFrom callback to advance later. The
 * draw, red-ball count and payout are members handed from state to state, so the order matters:
 * the payout is computed, multiplied, topped up by the bonus game and then awarded. The table also
 * opens locations, holds the bet and manages powerups.
 */
#include "keno/KenoGame.h"

#include "app/Loading.h"
#include "app/MainGame.h"
#include "app/SettingsContext.h"
#include "app/SettingsContextExtensions.h"
#include "engine/Assets.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/Tween.h"
#include "engine/platform/AppInfo.h"
#include "engine/platform/Preferences.h"
#include "engine/widgets/Canvas.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/LayoutGroup.h"
#include "goals/DailyGoalManager.h"
#include "goals/TimedChallengeManager.h"
#include "keno/BigWinAnimation.h"
#include "keno/KenoBall.h"
#include "keno/KenoBoard.h"
#include "keno/KenoPayouts.h"
#include "keno/RedBallMultiplierBanner.h"
#include "locations/LocationContext.h"
#include "locations/minigames/MiniGame.h"
#include "profile/UserInfo.h"
#include "store/AdManager.h"
#include "store/AnalyticsEvents.h"
#include "store/AnalyticsManager.h"
#include "store/OutOfPopup.h"
#include "ui/PopupManager.h"
#include "util/SoundManager.h"
#include "util/Utils.h"

#include <algorithm>
#include <cstdint>
#include <limits>

using velmora::data::UserInfo;
using velmora::system::AnimationStyles;
using velmora::system::GameSpeeds;
using velmora::system::MainGame;
using velmora::system::PopupManager;
using velmora::system::SettingsContextExtensions;

namespace {

constexpr const char* kLastBetKey = "lastBet";
// Side panels give way to the notch on wide phones.
constexpr float kNotchInset = 112;
constexpr double kMiniGameBannerSeconds = 2.0;
// Interstitials are paced over this many plays.
constexpr int kAdSpinPeriod = 120;
constexpr int kAdMinimumLevel = 10;

// Sums are made in 64 bits and brought back here, so 2147483600 coins plus 100 stop at 2147483647
// instead of wrapping to a negative number.
int clampToInt(std::int64_t value) {
    if (value > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (value < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

void playSound(SoundManager::Sound sound) {
    if (SoundManager* sounds = SoundManager::instance()) sounds->playSound(sound);
}

// Moves one vertical edge of a rect inwards, keeping the other edge where it is.
void insetLeftEdge(engine::Object* rect, float inset) {
    if (rect == nullptr) return;
    const engine::Vec2 size = rect->size();
    const engine::Vec3 p = rect->localPosition();
    rect->setSize(size.x - inset, size.y);
    // The position is that of the pivot, which moves by its share of the inset. With pivot 0.5 and
    // inset 112 the rect moves 56 to the right while losing 112 of width, so its right edge stays
    // put.
    rect->setLocalPosition({p.x + inset * (1 - rect->pivot().x), p.y, p.z});
}

void insetRightEdge(engine::Object* rect, float inset) {
    if (rect == nullptr) return;
    const engine::Vec2 size = rect->size();
    const engine::Vec3 p = rect->localPosition();
    rect->setSize(size.x - inset, size.y);
    // The mirror case: a pivot at the right edge (1) moves by the whole inset, one at the left
    // edge (0) not at all.
    rect->setLocalPosition({p.x - inset * rect->pivot().x, p.y, p.z});
}

}  // namespace

KenoGame* KenoGame::_instance = nullptr;

KenoGame::KenoGame(std::string name) : engine::Object(std::move(name)) {
    setOdds(KenoGameOddsContext::defaults());
    // The newest table becomes the live one. The destructor and onDestroy clear the pointer only
    // while it still names their own table, so the end of an older table does not drop a newer
    // one.
    _instance = this;
}

KenoGame::~KenoGame() {
    if (_instance == this) _instance = nullptr;
}

const std::vector<std::vector<float>>& KenoGame::PAYOUTS() {
    return KenoPayouts::table();
}

const std::vector<int>& KenoGame::betAmounts() {
    return KenoPayouts::betLadder();
}

// Short tables are accepted with a warning. animateBalls indexes them by pick count and uses 0
// past the end, so a table with five entries covers 0 to 4 picks and a five-pick round has no red
// balls.
void KenoGame::setOdds(const KenoGameOddsContext& odds) {
    if (static_cast<int>(odds.miniGameOdds.size()) < KenoGameOddsContext::ENTRIES ||
        static_cast<int>(odds.miniGameRedOdds.size()) < KenoGameOddsContext::ENTRIES) {
        engine::Log::warn(
            "KenoGame: red-ball odds have {} and {} entries, {} expected; missing pick counts "
            "get no red balls",
            odds.miniGameOdds.size(), odds.miniGameRedOdds.size(), KenoGameOddsContext::ENTRIES);
    }
    _miniGameOdds = odds.miniGameOdds;
    _miniGameRedOdds = odds.miniGameRedOdds;
}

KenoGameOddsContext KenoGame::odds() const {
    KenoGameOddsContext odds;
    odds.miniGameOdds = _miniGameOdds;
    odds.miniGameRedOdds = _miniGameRedOdds;
    return odds;
}

// --- properties ---------------------------------------------------------------------------------

void KenoGame::setAutoSpinActive(bool active) {
    _autoSpinActive = active;
    // Raised even when the value has not changed, so listeners must cope with repeats.
    AutoSpinChangedEvent.raise(active);
    if (engine::AppInfo* app = engine::AppInfo::instance()) {
        app->setSleepTimeout(active ? engine::AppInfo::kSleepNever : engine::AppInfo::kSleepSystemSetting);
    }
}

AnimationStyles KenoGame::currentAnimationStyle() const {
    if (const MainGame* main = MainGame::instance()) {
        const AnimationStyles chosen = main->settingsContext().animationStyle();
        // DEFAULT in the settings stands for no choice by the player and leaves the style to the
        // location.
        if (chosen != AnimationStyles::DEFAULT) return chosen;
    }
    return _currentLocation != nullptr ? _currentLocation->defaultAnimStyle() : AnimationStyles::DEFAULT;
}

// Each level opens one more bet from the bottom of the ladder: level 3 gives the first three, and
// a level beyond the ladder's length gives all of it.
std::vector<int> KenoGame::avaliableBetAmounts() const {
    const std::vector<int>& ladder = betAmounts();
    const int level = UserInfo::instance()->Level();
    std::vector<int> open;
    for (int i = 0; i < static_cast<int>(ladder.size()) && i <= level - 1; ++i) open.push_back(ladder[i]);
    return open;
}

// Searches the open bets from the last to the first for one the coins cover; with open bets of 1,
// 5 and 10 and 7 coins that would be 5. When none is covered it still returns the lowest bet, so
// callers must compare the coins themselves.
int KenoGame::maxBet() const {
    const std::vector<int> open = avaliableBetAmounts();
    const int coins = UserInfo::instance()->Coins();
    for (auto it = open.rbegin(); it != open.rend(); ++it) {
        if (*it <= coins) return *it;
    }
    return betAmounts().front();
}

// --- creation and reset ---------------------------------------------------------------------------

void KenoGame::create() {
    // An existing table is kept. A new one publishes itself through _instance in its constructor,
    // which is why the result of instantiate is not used.
    if (_instance != nullptr) return;
    if (!engine::Assets::instance().has(ASSET_PATH)) registerPrefab();
    engine::Assets::instance().instantiate(ASSET_PATH);
}

// Creates the table on demand, stops auto-spin and clears the board's marks. The round state, the
// bet and the location are not touched; init sets those.
void KenoGame::resetKenoGame(bool activate) {
    create();
    KenoGame* table = _instance;
    if (table == nullptr) return;
    table->setAutoSpinActive(false);
    if (table->_kenoBoard != nullptr) table->_kenoBoard->reset();
    table->activateCanvas(activate);
}

void KenoGame::activateCanvas(bool active) {
    if (canvas != nullptr) canvas->setEnabled(active);
}

void KenoGame::awake() {
    // The table stays hidden until resetKenoGame or another caller enables the canvas.
    activateCanvas(false);
}

void KenoGame::start() {
    if (Utils::isWideScreen() && Utils::hasNotch()) {
        insetRightEdge(_rightPanelContainerRect, kNotchInset);
        insetLeftEdge(_leftPanelContainerRect, kNotchInset);
    }
}

void KenoGame::onDestroy() {
    if (_instance == this) _instance = nullptr;
}

// --- opening a location ---------------------------------------------------------------------------

void KenoGame::init(const LocationContext& location) {
    Loading::show(false);
    AnalyticsEvents::locationLoaded(location.displayName(), UserInfo::instance()->firstSession());

    // The table keeps its own copy, so it does not depend on how long the caller's location lives.
    // It is set before the board's init because the cells read their colours from it.
    _currentLocation = std::make_unique<LocationContext>(location);
    if (backgroundImage != nullptr) {
        backgroundImage->setColor(location.backgroundColor());
        backgroundImage->setSprite(Utils::spriteFromTexture(location.background()));
    }
    // The last room's draw has nothing to say about this one.
    resetBalls();
    if (_kenoBoard != nullptr) _kenoBoard->init(location.maxSelects());
    // Also abandons a round still in progress: callbacks made by continueFrom find another state
    // than the one they waited in and do nothing. If the table was already picking, no event is
    // raised.
    switchState(KenoGameState::PICKING_NUMBERS);

    int bet = betAmounts().front();
    if (engine::Preferences* prefs = engine::Preferences::instance();
        prefs != nullptr && prefs->hasKey(kLastBetKey)) {
        bet = prefs->getInt(kLastBetKey, bet);
    }
    // setBet limits the amount from above only, so a stored value of zero or less has to be
    // replaced here.
    if (bet <= 0) bet = betAmounts().front();
    setBet(bet, false);

    // A powerup still running when the player left resumes without spending another.
    if (UserInfo::instance()->PowerPlays() > 0) activatePowerup();
}

// --- bets and powerups ----------------------------------------------------------------------------

void KenoGame::setBet(int amount, bool wasAdjusted) {
    const int max = maxBet();
    if (amount > max) {
        // Starts over with the limit itself, so the event, the analytics and the stored value see
        // the final bet once and not the refused amount.
        setBet(max, false);
        return;
    }
    _currentBetAmount = amount;
    BetAmountSetEvent.raise(amount, amount == max, wasAdjusted);
    if (_currentBetAmount == maxBet())
        AnalyticsEvents::maxBetPushed(amount);
    // maxBet falls back to the lowest bet when the coins cover none, so the bet can still exceed
    // them here. The popup opens, but the bet is kept and stored.
    if (UserInfo::instance()->Coins() < _currentBetAmount) OutOfPopup::open(true, nullptr);
    if (engine::Preferences* prefs = engine::Preferences::instance()) prefs->setInt(kLastBetKey, amount);
}

void KenoGame::activatePowerup() {
    UserInfo* user = UserInfo::instance();
    if (user->Powerups() <= 0 && user->PowerPlays() <= 0) {
        OutOfPopup::open(false, nullptr);
        return;
    }
    // A powerup is spent only when no power plays remain: 3 powerups and 0 plays become 2 and 10,
    // while 4 remaining plays simply continue.
    if (user->PowerPlays() <= 0) {
        user->setPowerups(user->Powerups() - 1);
        user->setPowerPlays(10);
    }
    _powerupActive = true;
    AnalyticsEvents::usedPowerup(user->Powerups(), currentLocationName());
    PowerupActivatedEvent.raise();
}

void KenoGame::endPowerup() {
    // Leftover power plays are dropped, so a red-ball bonus won with 6 plays left ends the powerup
    // as well. The event is raised even if no powerup was running.
    _powerupActive = false;
    UserInfo::instance()->setPowerPlays(0);
    PowerupEndedEvent.raise();
}

void KenoGame::notifyMiniGameEnded() {
    MiniGameEndedEvent.raise();
}

// --- starting a round -----------------------------------------------------------------------------

void KenoGame::play() {
    // The play button checks this too; without picks there is no pay-table row to pay from.
    if (_kenoBoard == nullptr || _kenoBoard->selectedNumbers().empty()) {
        engine::Log::warn("KenoGame: play refused, no numbers picked");
        return;
    }
    if (_currentLocation == nullptr) {
        engine::Log::warn("KenoGame: play refused, no location opened");
        return;
    }
    UserInfo* user = UserInfo::instance();
    if (user->Coins() < _currentBetAmount) {
        // The popup may answer after the table is gone, so its callback holds a Ref and checks it
        // instead of capturing this.
        const engine::Ref<KenoGame> self = refAs<KenoGame>();
        OutOfPopup::open(true, [self] {
            if (KenoGame* table = self.get()) table->setBet(table->maxBet(), true);
        });
        setAutoSpinActive(false);
        return;
    }

    reportGoal("spin");
    incrementAchievement("_spins");
    // The count is still 10 only before the powerup's first round, since handlePlaying takes one
    // off for each round.
    if (user->PowerPlays() == 10) reportGoal("power_up");
    if (const MainGame* main = MainGame::instance();
        main != nullptr && main->isHighestUnlockedLocation(*_currentLocation)) {
        reportGoal("play_highest_unlocked");
    }
    if (_currentBetAmount == maxBet()) reportGoal("bet_max");
    // The thresholds are nested, so a bet of 1000 reports both goals.
    if (_currentBetAmount >= 100) {
        reportGoal("bet_100");
        if (_currentBetAmount >= 1000) {
            reportGoal("bet_1000");
            AnalyticsEvents::bet1000();
        }
    }

    // Counted for all players; level and purchases only decide whether an ad follows. At 120 one
    // is requested and the round still plays. At 122 the press ends with the ad and the counter
    // moves on to 123, so the next press makes it 124 and plays.
    adSpins += 1;
    if (user->Level() >= kAdMinimumLevel && user->Purchases() <= 0) {
        if (adSpins % kAdSpinPeriod == 0) {
            if (AdManager* ads = AdManager::instance()) ads->requestInterstitial(false);
        } else if (adSpins % kAdSpinPeriod == 2) {
            // This press shows the ad instead of a round; the next press plays.
            adSpins += 1;
            if (AdManager* ads = AdManager::instance()) ads->requestInterstitial(true);
            setAutoSpinActive(false);
            return;
        }
    }

    switchState(KenoGameState::PLAYING);
}

// --- state machine ----------------------------------------------------------------------------------

void KenoGame::switchState(KenoGameState state) {
    // Setting the current state again neither raises the event nor reruns its handler.
    if (state == _state) return;
    _state = state;
    // Listeners hear of the state before its handler acts, so on PLAYING the cells lock their
    // touches before any ball is drawn. A handler may advance at once, so _state can be several
    // steps further on when this call returns.
    KenoGameStateChangedEvent.raise(state);
    handleStateChange(state);
}

// The chain is fixed, and a step with nothing to do is entered and left again rather than skipped,
// so listeners see each state. NONE and PICKING_NUMBERS do not advance from here: play starts a
// round.
void KenoGame::processNextState() {
    switch (_state) {
        case KenoGameState::NONE:
        case KenoGameState::PICKING_NUMBERS: return;
        case KenoGameState::PLAYING: switchState(KenoGameState::END_PLAYING); return;
        case KenoGameState::END_PLAYING: switchState(KenoGameState::CHECK_CLASSIC_RED_BALL); return;
        case KenoGameState::CHECK_CLASSIC_RED_BALL: switchState(KenoGameState::CHECK_MINI_GAME); return;
        case KenoGameState::CHECK_MINI_GAME: switchState(KenoGameState::AWARD_WINNINGS); return;
        case KenoGameState::AWARD_WINNINGS: switchState(KenoGameState::CHECK_DAILY_GOALS); return;
        case KenoGameState::CHECK_DAILY_GOALS: switchState(KenoGameState::PICKING_NUMBERS); return;
    }
}

// Makes the callback an animation uses to resume the round. It also checks that the table still
// exists, and a second call finds the state changed and does nothing.
std::function<void()> KenoGame::continueFrom(KenoGameState waitingState) {
    // An animation that ends after the round has moved on (the table re-opened for another location)
    // must not push the new round along.
    return [self = refAs<KenoGame>(), waitingState] {
        KenoGame* table = self.get();
        if (table != nullptr && table->_state == waitingState) table->processNextState();
    };
}

void KenoGame::handleStateChange(KenoGameState state) {
    switch (state) {
        case KenoGameState::NONE:
        case KenoGameState::PICKING_NUMBERS: return;
        case KenoGameState::PLAYING: handlePlaying(); return;
        case KenoGameState::END_PLAYING: handleEndPlaying(); return;
        case KenoGameState::CHECK_CLASSIC_RED_BALL: handleCheckClassicRedBall(); return;
        case KenoGameState::CHECK_MINI_GAME: handleCheckMiniGame(); return;
        case KenoGameState::AWARD_WINNINGS: handleAwardWinnings(); return;
        case KenoGameState::CHECK_DAILY_GOALS: handleCheckDailyGoals(); return;
    }
}

void KenoGame::handlePlaying() {
    playSound(SoundManager::Sound::PLAY);
    UserInfo* user = UserInfo::instance();
    user->setPlays(user->Plays() + 1);
    // Paired with clearRoundInFlight in handleAwardWinnings: between the two calls the bet has
    // been taken and the payout not yet paid.
    holdRoundInFlight();
    user->setCoins(user->Coins() - _currentBetAmount);
    user->setTickets(KenoPayouts::ticketsAfterBet(user->Tickets(), _currentBetAmount));
    // Must start from zero, because each counted ball doubles the payout later in the round.
    _redBallCount = 0;

    int forcedMatches = 0;
    // A pending forced win is rolled for in each round and cleared only when the roll succeeds, so
    // it can wait through several rounds. It is turned into a number of matches for the current
    // picks.
    if (user->forceWin() > 0 && engine::Random::value() < _forceWinChance) {
        forcedMatches = calculateBigWin(user->forceWin());
        user->setForceWin(0);
    }

    // Removes the marks of the last round. It must come before animateBalls, which in instant
    // rounds lands every ball before it returns.
    if (_kenoBoard != nullptr) _kenoBoard->reset();
    pickBalls(forcedMatches);
    // Only the count drops here. _powerupActive stays set until handleEndPlaying, so the last
    // power play, which brings the count to 0, still draws with the powerup's odds.
    if (_powerupActive) user->setPowerPlays(user->PowerPlays() - 1);
    animateBalls(continueFrom(KenoGameState::PLAYING));
}

void KenoGame::handleEndPlaying() {
    if (_powerupActive && UserInfo::instance()->PowerPlays() <= 0) endPowerup();
    _currentPayout = getPayout();
    processNextState();
}

void KenoGame::handleCheckClassicRedBall() {
    // A location with a bonus game leaves the win to CHECK_MINI_GAME. On the classic path the flag
    // is not cleared here either, as that next state does it on the way through.
    if (currentLocationHasMiniGame() || !_wonMiniGame) {
        processNextState();
        return;
    }
    // The base is at least the bet, so a red ball pays even when the matches do not: bet 10,
    // payout 0 and two red hits give 10, 20, 40. Capping after each doubling keeps the 64-bit
    // value from overflowing, whatever the number of balls.
    std::int64_t payout = std::max(_currentPayout, _currentBetAmount);
    for (int i = 0; i < _redBallCount; ++i)
        payout = std::min<std::int64_t>(payout * 2, std::numeric_limits<int>::max());
    _currentPayout = clampToInt(payout);

    reportGoal("earn_power", _currentPayout);
    if (_redBallCount == 1) incrementAchievement("_red");
    if (_redBallCount > 1) incrementAchievement("_multired");
    RedBallPayoutMultipliedEvent.raise(_redBallCount);
    if (_currentPayout > _currentBetAmount) reportGoal("bonus_game");

    playSound(SoundManager::Sound::REDBALL);
    // Three hits give 8. The shift stops at 30 because 1 shifted by 31 no longer fits a signed
    // int.
    const int multiplier = 1 << std::min(_redBallCount, 30);
    if (redBallMultiplierBanner != nullptr && !_instantRounds) {
        redBallMultiplierBanner->showMultiplierBanner(multiplier,
                                                      continueFrom(KenoGameState::CHECK_CLASSIC_RED_BALL));
        endPowerup();
    } else {
        // The powerup has to end before processNextState, which may run through the rest of the
        // round before returning.
        endPowerup();
        processNextState();
    }
}

void KenoGame::handleCheckMiniGame() {
    if (!_wonMiniGame || !currentLocationHasMiniGame()) {
        // animateBalls sets the flag but does not clear it, so both paths of this state must;
        // otherwise the next round would start as a bonus win.
        _wonMiniGame = false;
        processNextState();
        return;
    }
    if (PopupManager* popups = PopupManager::instance()) popups->closeAll();
    const engine::Ref<KenoGame> self = refAs<KenoGame>();
    // The steps follow one another through callbacks: banner, bonus game, winnings added to the
    // payout, next state. In instant rounds the banner step calls back at once, before this
    // function goes on.
    showMiniGameBanner(true, [self] {
        KenoGame* table = self.get();
        if (table == nullptr) return;
        table->_wonMiniGame = false;
        table->endPowerup();
        const std::function<void()> next = table->continueFrom(KenoGameState::CHECK_MINI_GAME);
        table->startMiniGame([self, next](int winnings) {
            KenoGame* t = self.get();
            if (t == nullptr) return;
            // Winnings from a game that finishes after the table has moved on are not added to
            // another round's payout; next makes the same check before advancing.
            if (t->_state == KenoGameState::CHECK_MINI_GAME) {
                t->_currentPayout = clampToInt(static_cast<std::int64_t>(t->_currentPayout) + winnings);
            }
            next();
        });
    });
    setAutoSpinActive(false);
    // Drops an action queued during the round, so handleCheckDailyGoals does not run it after the
    // bonus.
    DailyGoalManager::instance()->setQueuedDailyGoalAction(nullptr);
}

void KenoGame::handleAwardWinnings() {
    clearRoundInFlight();
    awardUser();
    UserInfo* user = UserInfo::instance();
    // Experience grows by the bet, won or lost. The save follows once coins and experience are
    // both up to date.
    user->setExperience(user->Experience() + _currentBetAmount);
    user->save(false);

    if (!KenoPayouts::isBigWin(_currentPayout, _currentBetAmount)) {
        processNextState();
        return;
    }
    if (PopupManager* popups = PopupManager::instance()) popups->closeAll();
    reportGoal("win_big");
    const bool isMega = KenoPayouts::isMegaWin(_currentPayout, _currentBetAmount);
    if (isMega) reportGoal("win_mega");
    const std::function<void()> next = continueFrom(KenoGameState::AWARD_WINNINGS);
    const bool overlay = bigWinAnimation != nullptr && !_instantRounds;
    // With the overlay the animation holds the round here until it calls next.
    if (overlay) bigWinAnimation->init(_currentPayout, isMega, false, next);
    BigWinEvent.raise(_currentPayout, isMega);
    DailyGoalManager::instance()->setQueuedDailyGoalAction(nullptr);
    // Called last, because without the overlay it runs on into handleCheckDailyGoals at once, and
    // by then the queued action must already be dropped.
    if (!overlay) next();
}

void KenoGame::handleCheckDailyGoals() {
    // A goals-screen action asked for during the round runs now, between rounds.
    if (DailyGoalManager* goals = DailyGoalManager::instance(); goals->hasQueuedDailyGoalAction()) {
        setAutoSpinActive(false);
        // Copied out and cleared before it runs, so an action that queues another does not have
        // the new one wiped.
        std::function<void()> action = goals->queuedDailyGoalAction();
        goals->setQueuedDailyGoalAction(nullptr);
        action();
    }
    if (_currentLocation != nullptr && TimedChallengeManager::instance() != nullptr) {
        // Uses the final payout, with red balls and bonus winnings included.
        TimedChallengeManager::instance()->tryAddSpinProgress(*_currentLocation, _currentPayout,
                                                              _currentBetAmount);
    }
    // If the action opened a location, init has already put the table in PICKING_NUMBERS and this
    // does nothing.
    processNextState();
}

// --- the draw -------------------------------------------------------------------------------------

int KenoGame::calculateBigWin(float desiredPayout) const {
    return KenoPayouts::matchesForMultiplier(static_cast<int>(selectedNumbers().size()), desiredPayout);
}

// Empties the draw and returns the balls from the side columns, where animateBalls placed them, to
// the pool. What moves is the ball's mainRect if it has one, else the ball itself.
void KenoGame::resetBalls() {
    _chosenNumbers.clear();
    for (KenoBall* ball : _balls) {
        if (ball == nullptr) continue;
        engine::Object* rect = ball->mainRect != nullptr ? ball->mainRect : ball;
        if (_ballPoolContainer != nullptr && rect->parent() != _ballPoolContainer)
            rect->setParent(_ballPoolContainer);
        ball->reset();
    }
}

void KenoGame::pickBalls(int forceWinners) {
    resetBalls();
    const std::vector<int>& picks = selectedNumbers();
    KenoPayouts::EngineRandom random;
    KenoPayouts::Draw draw{};
    KenoPayouts::drawForced(random, picks, forceWinners, draw);
    // The whole draw is fixed before a ball moves. The animation merely reveals this list, and
    // getPayout counts its matches from the same one.
    _chosenNumbers.assign(draw.begin(), draw.end());
}

void KenoGame::animateBalls(std::function<void()> onComplete) {
    const std::vector<int>& picks = selectedNumbers();
    const KenoPayouts::NumberSet picked(picks);
    // An active powerup swaps in its own table of red-ball chances; both are indexed by the number
    // of picks.
    const std::vector<float>& odds = _powerupActive ? _miniGameRedOdds : _miniGameOdds;
    const int pickCount = static_cast<int>(picks.size());
    const float chance =
        pickCount < static_cast<int>(odds.size()) ? odds[static_cast<std::size_t>(pickCount)] : 0;
    const AnimationStyles style = currentAnimationStyle();
    const bool staggered = SettingsContextExtensions::isStaggered(style);
    const GameSpeeds speed = MainGame::instance() != nullptr
                                 ? MainGame::instance()->settingsContext().gameSpeed()
                                 : GameSpeeds::NORMAL;
    const float perBall = SettingsContextExtensions::getDelay(speed);
    const int last = static_cast<int>(_chosenNumbers.size()) - 1;
    const engine::Ref<KenoGame> self = refAs<KenoGame>();
    // Shared by the landing callbacks, of which the last ball's alone runs it. The draw therefore
    // needs at least one number, or the round would not continue.
    auto done = std::make_shared<std::function<void()>>(std::move(onComplete));
    _drawnRed.clear();
    std::vector<std::function<void()>> instantLandings;

    for (int i = 0; i <= last; ++i) {
        const int number = _chosenNumbers[static_cast<std::size_t>(i)];
        // Every ball draws its own value; a chance of 0 means no red balls at all.
        const bool isRed = engine::Random::value() <= chance && chance > 0;
        _drawnRed.push_back(isRed);
        // A red ball on a number that was not picked is shown and recorded as red, but it earns no
        // bonus and does not count towards the multiplier.
        if (isRed && picked.contains(number)) {
            _wonMiniGame = true;
            _redBallCount += 1;
            reportGoal("red_ball");
        }

        auto landed = [self, number, isRed, isLast = i == last, done] {
            KenoGame* table = self.get();
            if (table == nullptr) return;
            // The board hears of the number before the round is completed, so the last cell is
            // marked before the state moves on.
            if (table->_kenoBoard != nullptr) table->_kenoBoard->notifyWinningNumber(number, isRed);
            if (isLast && *done) (*done)();
        };
        if (_instantRounds) {
            // Landed once every ball is decided and the draw is on the device, as in an animated round.
            instantLandings.push_back(std::move(landed));
            continue;
        }
        // All balls are started in this one pass and spaced by their delays: at 0.1 s per ball,
        // index 5 would start after 0.5 s.
        const float delay = static_cast<float>(i) * perBall;
        KenoBall* ball = i < static_cast<int>(_balls.size()) ? _balls[static_cast<std::size_t>(i)] : nullptr;
        if (ball == nullptr) {
            // A layout without ball widgets still lands the draw in the same rhythm.
            engine::Timer::after(this, delay + KenoBall::kEntryDuration, std::move(landed));
            continue;
        }
        ball->init(number, isRed);
        // Staggered styles alternate the columns, others fill the left one with the first ten.
        // Index 3 goes right when staggered and left otherwise; index 12 does the opposite.
        engine::LayoutGroup* column = staggered ? (i % 2 == 0 ? _leftBallGrid : _rightBallGrid)
                                                : (i < 10 ? _leftBallGrid : _rightBallGrid);
        engine::Object* rect = ball->mainRect != nullptr ? ball->mainRect : ball;
        if (column != nullptr) rect->setParent(column);
        ball->animateIn(delay, std::move(landed));
    }
    // Every red ball is decided: the draw joins the round in flight before any ball lands.
    recordDrawInFlight();
    // The last landing runs onComplete, and with it the following states, before this loop ends.
    for (const std::function<void()>& land : instantLandings) land();
}

void KenoGame::calculateWinners(const std::vector<int>& chosen, const std::vector<int>& picked) {
    const KenoPayouts::NumberSet pickedSet(picked);
    _winningNumbers.clear();
    for (int number : chosen) {
        if (pickedSet.contains(number)) _winningNumbers.push_back(number);
    }
    // Sorted so that unique can remove repeats: 7, 3, 7 drawn against picks 3 and 7 gives 3, 7.
    // The size of the list is then the match count.
    std::sort(_winningNumbers.begin(), _winningNumbers.end());
    _winningNumbers.erase(std::unique(_winningNumbers.begin(), _winningNumbers.end()), _winningNumbers.end());
}

// Also refreshes _winningNumbers, which awardUser reads later for the number of matches, so it
// must run after the draw and before the award.
int KenoGame::getPayout() {
    const std::vector<int>& picks = selectedNumbers();
    calculateWinners(_chosenNumbers, picks);
    return clampToInt(KenoPayouts::payout(static_cast<int>(picks.size()),
                                          static_cast<int>(_winningNumbers.size()), _currentBetAmount));
}

// --- awarding ---------------------------------------------------------------------------------------

void KenoGame::awardUser() {
    UserInfo* user = UserInfo::instance();
    const int picks = static_cast<int>(selectedNumbers().size());
    const int matches = static_cast<int>(_winningNumbers.size());

    // The streak needs a payout above the bet. Getting back exactly the bet, 10 for 10, resets it,
    // although the 10 coins are still paid and WonEvent is raised.
    if (_currentPayout > _currentBetAmount) {
        _currentStreak += 1;
        reportGoal("win", 1, _currentPayout);
    } else {
        _currentStreak = 0;
    }
    if (picks >= 10 && matches == 0) reportGoal("loser");

    if (_currentPayout <= 0) {
        LoseEvent.raise();
    } else {
        user->setCoins(clampToInt(static_cast<std::int64_t>(user->Coins()) + _currentPayout));
        reportGoal("earn", _currentPayout);
        // Every pick was hit; the goals below cover full hits with one, two or three picks.
        if (picks == matches) {
            if (picks == 1) reportGoal("only_one");
            if (picks == 2) reportGoal("only_two");
            if (picks == 3) reportGoal("only_three");
        }
        // Widened before the multiplication, which could overflow an int with a large bet.
        if (static_cast<std::int64_t>(_currentPayout) >=
            static_cast<std::int64_t>(KenoPayouts::MEGA_WIN_FACTOR) * _currentBetAmount) {
            incrementAchievement("_big_win");
        }
        WonEvent.raise(_currentPayout);
    }

    // Tested for exactly 3, so a longer streak does not report again until it has been broken and
    // rebuilt.
    if (_currentStreak == 3) {
        reportGoal("win_streak");
        incrementAchievement("_streak");
    }
}

// --- bonus games ------------------------------------------------------------------------------------

void KenoGame::showMiniGameBanner(bool show, std::function<void()> onComplete) {
    if (!show) {
        if (miniGameBanner != nullptr) miniGameBanner->setActive(false);
        if (onComplete) onComplete();
        return;
    }
    playSound(SoundManager::Sound::REDBALL);
    // Nobody is there to read a banner in an instant round, so the callback runs before this call
    // returns.
    if (_instantRounds) {
        if (onComplete) onComplete();
        return;
    }
    // The banner's two seconds are the game's warning: its art is made meanwhile.
    if (_currentLocation != nullptr) MiniGame::announce(_currentLocation->miniGame());
    if (miniGameBanner != nullptr) miniGameBanner->setActive(true);
    // The banner may be gone when the timer fires, hence the Ref. A layout without one still waits
    // the two seconds.
    const engine::Ref<engine::Object> banner = miniGameBanner != nullptr ? miniGameBanner->ref() : nullptr;
    engine::Timer::after(this, kMiniGameBannerSeconds, [banner, fn = std::move(onComplete)] {
        // The callback opens the bonus game while the banner is still up; the banner is hidden
        // afterwards.
        if (fn) fn();
        if (engine::Object* b = banner.get()) b->setActive(false);
    });
}

void KenoGame::startMiniGame(std::function<void(int winnings)> onMiniGameComplete) {
    const UserInfo* user = UserInfo::instance();
    AnalyticsEvents::miniGamePlayed(currentLocationName(), user->Level(), user->isPurchaser(), user->firstSession());
    if (_currentLocation == nullptr) {
        // Reports a bonus of nothing, so the waiting round can go on instead of stopping in
        // CHECK_MINI_GAME.
        if (onMiniGameComplete) onMiniGameComplete(0);
        return;
    }
    MiniGame::open(_currentLocation->miniGame(), std::move(onMiniGameComplete));
    if (MiniGame* game = MiniGame::instance()) {
        // The recorded bonus starts at 0 and is updated with the winnings whenever the game
        // resolves a step.
        recordBonusInFlight(0);
        // The game dies with its connection list; the table outlives it.
        game->StepResolvedEvent.add([self = refAs<KenoGame>()](const std::string&, int winnings) {
            if (KenoGame* table = self.get()) table->recordBonusInFlight(winnings);
        });
    }
}

// --- helpers ----------------------------------------------------------------------------------------

void KenoGame::reportGoal(const std::string& trait, int amount, int requirement) {
    // Without a location the goal is still reported, under NONE; incrementAchievement skips its
    // report in that case.
    const Location location = _currentLocation != nullptr ? _currentLocation->location() : Location::NONE;
    DailyGoalManager::instance()->tryCompleteGoal(trait, location, amount, requirement);
}

void KenoGame::incrementAchievement(const std::string& suffix) {
    if (_currentLocation != nullptr) UserInfo::instance()->incrementAchievement(*_currentLocation, suffix, 1);
}

const std::vector<int>& KenoGame::selectedNumbers() const {
    // The function returns a reference, so the empty list used without a board must outlive the
    // call.
    static const std::vector<int> none;
    return _kenoBoard != nullptr ? _kenoBoard->selectedNumbers() : none;
}

std::string KenoGame::currentLocationName() const {
    return _currentLocation != nullptr ? _currentLocation->displayName() : std::string();
}

bool KenoGame::currentLocationHasMiniGame() const {
    // False without a location, so a red-ball win is then handled by the classic multiplier.
    return _currentLocation != nullptr && _currentLocation->hasMiniGame();
}
