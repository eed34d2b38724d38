/*
 * Plays the game through pointer input as a step machine that moves on once per frame. afterFrame
 * first plays out a drag or lifts a tap already begun, then checks for a stall, then lets ads and
 * popups take the frame, and runs the current step if nothing was in the way. Steps look at the
 * game's state and either press something, wait, or move on through goTo, which restarts the stall
 * clock. Table events fill _current between steps; a finished round goes to the log and into the
 * totals that writeSummary reports.
 */
#include "bot/AutoplayBot.h"
#include "bot/AutoplayBotFind.h"

#include "app/Loading.h"
#include "app/LoginManager.h"
#include "app/MainGame.h"
#include "app/PostLoginManager.h"
#include "engine/Json.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/platform/Preferences.h"
#include "engine/widgets/EventSystem.h"
#include "engine/widgets/Label.h"
#include "engine/widgets/ScrollView.h"
#include "goals/TimedChallengeManager.h"
#include "hud/LevelUpPopup.h"
#include "keno/AutoPickButton.h"
#include "keno/BetSelectButton.h"
#include "keno/BetSelectButtonItem.h"
#include "keno/ClearPicksButton.h"
#include "keno/KenoBoard.h"
#include "keno/KenoBoardItem.h"
#include "keno/KenoGame.h"
#include "keno/PlayButton.h"
#include "locations/LocationContext.h"
#include "locations/LocationDisplayItem.h"
#include "locations/MainLobby.h"
#include "online/BroadcastPopup.h"
#include "profile/UserInfo.h"
#include "store/OutOfPopup.h"
#include "ui/ErrorPopup.h"
#include "ui/PopupManager.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>

using velmora::data::UserInfo;
using velmora::system::GameState;
using velmora::system::MainGame;
using velmora::system::PopupManager;

namespace {

// Walks the tree with an explicit stack and collects matches below root, which is not tested
// itself. An inactive or destroyed child is skipped with its whole subtree. Siblings are tested in
// order, but the last sibling's children are searched first, so the result is not in display
// order.
template <class T>
std::vector<T*> findAllActive(engine::Object* root) {
    std::vector<T*> found;
    std::vector<engine::Object*> stack{root};
    while (!stack.empty()) {
        engine::Object* node = stack.back();
        stack.pop_back();
        for (const auto& child : node->children()) {
            if (!child->activeInHierarchy() || child->isDestroyed()) continue;
            if (auto* hit = dynamic_cast<T*>(child.get())) found.push_back(hit);
            stack.push_back(child.get());
        }
    }
    return found;
}

// Depth-first search that returns the first match below root, inactive objects included. Null
// means no such name; hittable accepts that as a target and answers false.
engine::Object* findNamed(engine::Object* root, const std::string& name) {
    for (const auto& child : root->children()) {
        if (child->name() == name) return child.get();
        if (engine::Object* deeper = findNamed(child.get(), name)) return deeper;
    }
    return nullptr;
}

// The rectangle's middle is worked out in local units and then taken to world space, so it does
// not depend on where the origin lies: min (0, 0) with size (100, 40) gives the local point (50,
// 20).
engine::Vec2 centreOf(const engine::Object* object) {
    const engine::Vec2 min = object->rectMin();
    const engine::Vec2 size = object->rectSize();
    return object->localToWorld().apply({min.x + size.x / 2, min.y + size.y / 2});
}

}  // namespace

// The generator reads the seed from _options after the move, so _options must stay declared before
// _random. The same seed gives the same sequence of random numbers.
AutoplayBot::AutoplayBot(engine::World& world, Options options)
    : _world(world), _options(std::move(options)), _random(_options.seed ^ 0x6b656e6f626f7400ull) {
    // Mode "w" empties an existing log. If opening fails the run still goes on without a log, and
    // roundsLogFailed() reports it.
    if (!_options.roundsLogFile.empty()) {
        _roundsLog = std::fopen(_options.roundsLogFile.c_str(), "w");
        if (_roundsLog == nullptr) _roundsLogFailed = true;
    }
    connectPurchases();
}

AutoplayBot::~AutoplayBot() {
    if (_roundsLog != nullptr) std::fclose(_roundsLog);
}

// The wording completes the stall message "no progress for ... while ...", so a new step needs a
// phrase that fits there.
const char* AutoplayBot::toString(Step step) {
    switch (step) {
        case Step::WAIT_LOBBY: return "waiting for the lobby";
        case Step::COLLECT: return "taking the free collect";
        case Step::BUY: return "buying in the store";
        case Step::OPEN_LOCATION: return "opening the location";
        case Step::WAIT_TABLE: return "waiting for the table";
        case Step::PICK: return "picking numbers";
        case Step::SET_BET: return "choosing the bet";
        case Step::PLAY: return "pressing play";
        case Step::WAIT_ROUND_START: return "waiting for the round to start";
        case Step::WAIT_ROUND_END: return "waiting for the round to end";
        case Step::WAIT_IDLE: return "waiting for the table to settle";
        case Step::FINISHED: return "finished";
    }
    return "";
}

// Step changes go through here because the stall check and the retry delays in stepWaitTable and
// stepWaitRoundStart all measure from _stepSince.
void AutoplayBot::goTo(Step step) {
    _step = step;
    _stepSince = _world.time().time;
}

// Returns the new outcome so that a step can end the run in one return statement. From the next
// frame on, afterFrame stops at its first line.
AutoplayBot::Outcome AutoplayBot::fail(std::string reason) {
    _failure = std::move(reason);
    _outcome = Outcome::FAILED;
    goTo(Step::FINISHED);
    return _outcome;
}

// Ends the run like fail(), but with its own outcome and without a failure text.
AutoplayBot::Outcome AutoplayBot::outOfCoins() {
    _outcome = Outcome::OUT_OF_COINS;
    goTo(Step::FINISHED);
    return _outcome;
}

// --- taps ------------------------------------------------------------------------------------------

bool AutoplayBot::hittable(engine::Object* target, engine::Vec2* centre) const {
    if (target == nullptr || !target->activeInHierarchy() || target->isDestroyed()) return false;
    engine::EventSystem* events = engine::EventSystem::of(&_world);
    if (events == nullptr) return false;
    // The test is made at the same point the tap will use, so a button whose middle is covered
    // counts as out of reach even if its edge is visible.
    const engine::Vec2 at = centreOf(target);
    engine::Object* hit = events->raycast(at);
    // The topmost hit may be a child of the button, such as its label, and still counts. Something
    // else in front means a finger would touch that instead.
    if (hit == nullptr || (hit != target && !hit->isDescendantOf(target))) return false;
    if (centre != nullptr) *centre = at;
    return true;
}

// Queues just the press; afterFrame lifts it on its next call. True means the pointer went down,
// not that the widget acted on it, so callers check the game's state afterwards.
bool AutoplayBot::tap(engine::Object* target) {
    engine::Vec2 at{};
    if (!hittable(target, &at)) return false;
    _world.input().pointerDown(at);
    _pointerHeld = true;
    _pointerAt = at;
    return true;
}

// True means a drag was queued or the view is still moving; false means there is no lobby view or
// the tile is already within one unit of the centre. It moves horizontally only.
bool AutoplayBot::scrollTowards(engine::Object* tile) {
    MainLobby* lobby = MainLobby::instance();
    if (lobby == nullptr || lobby->locationScrollRect == nullptr) return false;
    engine::ScrollView* view = lobby->locationScrollRect;
    if (view->isDragging() || view->velocity().magnitude() > 1.0f) return true;  // still moving
    const engine::Vec2 viewCentre = centreOf(view);
    const engine::Vec2 tileCentre = centreOf(tile);
    const float dx = tileCentre.x - viewCentre.x;
    if (std::abs(dx) < 1.0f) return false;
    // Drag the content the other way, at most half a view per drag, in small moves like a finger.
    const float reach = std::min(std::abs(dx), view->rectSize().x * 0.45f);
    // A tile to the right needs the finger to go left. With the view centre at x 500, its width
    // 1000 and the tile at 1100, dx is 600, reach is capped at 450, and the path runs from 443.75
    // down to 50.
    const float direction = dx > 0 ? -1.0f : 1.0f;
    constexpr int kMoves = 8;
    _dragPath.clear();
    for (int i = 1; i <= kMoves; ++i) {
        _dragPath.push_back(
            {viewCentre.x + direction * reach * static_cast<float>(i) / kMoves, viewCentre.y});
    }
    // The press happens now, while afterFrame consumes _dragPath one point per frame: seven moves,
    // then the release at the eighth point.
    _world.input().pointerDown(viewCentre);
    return true;
}

// --- popups ----------------------------------------------------------------------------------------

bool AutoplayBot::handlePopups(Outcome& outcome) {
    // Asked before the popup list, so an open bonus game is played whether or not a popup is open
    // too.
    if (handleBonusGame(outcome)) return true;
    PopupManager* popups = PopupManager::instance();
    if (popups == nullptr) return false;
    std::vector<velmora::system::Popup*> open = popups->openPopups();
    if (open.empty()) {
        // With nothing open the clock is cleared, so the next popup starts with full patience even
        // if it is the same object shown again. Clearing _lastMessage lets a repeated title be
        // recorded anew.
        _popupSince = -1;
        _lastMessage = nullptr;
        return false;
    }
    // The newest is on top and is what a finger reaches first.
    velmora::system::Popup* top = open.back();
    // Patience is per popup: a chain of popups (goals, gifts, the wheel, its reward) can stay open
    // for longer than any one of them may.
    if (_popupSince < 0 || top != _popupTop) _popupSince = _world.time().time;
    _popupTop = top;
    // The game's own out-of-coins style popup ends the run at once; there is no attempt to close
    // it.
    if (dynamic_cast<OutOfPopup*>(top) != nullptr) {
        outcome = outOfCoins();
        return true;
    }
    if (handleDailyGoalsPopup(top, outcome)) return true;
    if (handleRewardPopup(top, outcome)) return true;
    if (handleMeterRewardPopup(top, outcome)) return true;
    // While buying, the store has to stay open and stepBuy must still run, so a handled store
    // reports "not in the way" during that step. In other steps it takes the frame. The piggy
    // popup follows the same rule.
    if (handleStore(top, outcome)) return _step != Step::BUY;
    if (handlePiggy(top, outcome)) return _step != Step::BUY;
    if (auto* message = dynamic_cast<velmora::system::ErrorPopup*>(top)) {
        const std::string title = message->titleText != nullptr ? message->titleText->plainText() : "";
        // This code runs again on later frames while the box is open, so a title is recorded when
        // the box or its title changes, not once per frame.
        if (_lastMessage != message || title != _lastMessageTitle) _messages.push_back(title);
        _lastMessage = message;
        _lastMessageTitle = title;
        // The press is tried again each time round. Patience matters only when the button cannot
        // be reached; a box that takes presses without closing is left to the stall check, since
        // nothing here restarts that clock.
        if (!tap(message->confirmButton) && _world.time().time - _popupSince > kPopupPatienceSeconds) {
            outcome =
                fail(fmt::format("a message box stays open: \"{}\"",
                                 message->messageText != nullptr ? message->messageText->plainText() : ""));
        }
        return true;
    }
    if (handleChallengePopups(top, outcome)) return true;
    if (dynamic_cast<BroadcastPopup*>(top) != nullptr) {
        // If no object has this name, tap gets null and returns false, so the popup is waited for
        // and then reported as stuck.
        if (!tap(findNamed(top, "OkButton")) && _world.time().time - _popupSince > kPopupPatienceSeconds) {
            outcome = fail("a broadcast stays open");
        }
        return true;
    }
    if (handleServicePopup(top, outcome)) return true;
    // The level-up popup (and the like) closes by itself.
    if (_world.time().time - _popupSince > kPopupPatienceSeconds) {
        outcome =
            fail(fmt::format("the popup '{}' stayed open for {:.0f} s", top->name(), kPopupPatienceSeconds));
    }
    return true;
}

// --- round bookkeeping -----------------------------------------------------------------------------

void AutoplayBot::captureStart() {
    // Takes the balances that the summary's differences start from. It must run before the bot
    // collects, buys or bets, or those amounts would already be part of the starting values.
    const UserInfo* user = UserInfo::instance();
    _coinsStart = user->Coins();
    _levelStart = user->Level();
    _ticketsStart = user->Tickets();
    _playsStart = user->Plays();
    if (const TimedChallengeManager* challenges = TimedChallengeManager::instance()) {
        // The challenge totals are read now and subtracted in writeSummary, so amounts paid before
        // the run are left out.
        _challengeCoinsStart = challenges->coinsPaid();
        _challengePowerupsStart = challenges->powerupsPaid();
    }
    _started = true;
}

void AutoplayBot::connectTable() {
    KenoGame* table = KenoGame::instance();
    // Called on each frame that reaches the popup stage, so it does nothing while the table is the
    // one already connected. A different table instance gets new subscriptions.
    if (table == nullptr || _connectedTable.get() == table) return;
    _connectedTable = table->ref();
    _stateConnection =
        engine::ScopedConnection(table->KenoGameStateChangedEvent, [this, table](KenoGameState state) {
            // A round opens on PLAYING, gets its results on CHECK_DAILY_GOALS and closes on
            // PICKING_NUMBERS. The _roundRunning guard keeps a table that merely enters
            // PICKING_NUMBERS from counting as a played round.
            switch (state) {
                case KenoGameState::PLAYING:
                    _roundRunning = true;
                    // Starting from an empty Round drops the previous round's landed numbers and
                    // bonus, which would otherwise leak into this round's log line.
                    _current = Round{};
                    _current.bet = table->currentBetAmount();
                    if (table->kenoBoard() != nullptr) _current.picks = table->kenoBoard()->selectedNumbers();
                    // The bet is added at the start and the payout later, so a run that ends in
                    // mid-round has the bet in its totals without a payout.
                    _totalBet += _current.bet;
                    break;
                case KenoGameState::CHECK_DAILY_GOALS:
                    if (!_roundRunning) break;
                    _current.payout = table->currentPayout();
                    _current.matches = static_cast<int>(table->winningNumbers().size());
                    _current.drawn = table->chosenNumbers();
                    _totalWon += _current.payout;
                    if (!_current.bonus.is_null()) _bonusWon += _current.bonus["total"].get<int>();
                    break;
                case KenoGameState::PICKING_NUMBERS:
                    if (_roundRunning) recordRoundEnd();
                    break;
                default: break;
            }
        });
    if (KenoBoard* board = table->kenoBoard()) {
        _wonConnection = engine::ScopedConnection(board->NumberWonEvent, [this](int number, bool wasPower) {
            if (_roundRunning) _current.landed.emplace_back(number, wasPower);
        });
    }
}

void AutoplayBot::recordRoundEnd() {
    // stepWaitRoundEnd waits for this flag and then compares _rounds with the target, so both have
    // to change here. The count goes up before writing, which makes the first logged round number
    // 1.
    _roundRunning = false;
    _rounds += 1;
    writeRoundLine(_rounds, _current);
}

void AutoplayBot::writeRoundLine(int index, const Round& round) {
    if (_roundsLog == nullptr) return;
    engine::Json red = engine::Json::array();
    // Builds a list parallel to drawn. With drawn 5, 12, 40 and a landed pair (12, true) the
    // result is false, true, false; a number that has no landed pair stays false.
    for (int number : round.drawn) {
        bool isRed = false;
        for (const auto& [landed, power] : round.landed) {
            if (landed == number) isRed = power;
        }
        red.push_back(isRed);
    }
    const UserInfo* user = UserInfo::instance();
    engine::Json line;
    line["round"] = index;
    line["bet"] = round.bet;
    line["picks"] = round.picks;
    line["drawn"] = round.drawn;
    line["red"] = std::move(red);
    line["matches"] = round.matches;
    line["payout"] = round.payout;
    if (!round.bonus.is_null()) line["bonus"] = round.bonus;
    line["coinsAfter"] = user->Coins();
    line["level"] = user->Level();
    line["plays"] = user->Plays();
    const std::string text = line.dump() + "\n";
    // One write per line, so a killed run leaves whole lines behind.
    if (std::fwrite(text.data(), 1, text.size(), _roundsLog) != text.size() || std::fflush(_roundsLog) != 0) {
        // The flag stays set after one failure, while later rounds still try to write their lines.
        _roundsLogFailed = true;
    }
}

bool AutoplayBot::writeSummary(const std::string& outcomeText, std::string* error) const {
    // No summary file was asked for, which counts as success.
    if (_options.summaryFile.empty()) return true;
    const UserInfo* user = UserInfo::instance();
    long long levelUpCoins = 0;
    int levelUpPowerups = 0;
    const int levelStart = _started ? _levelStart : user->Level();
    // The bonus of each level gained; the level-up popup has credited it by the time the run ends.
    for (int level = levelStart + 1; level <= user->Level(); ++level) {
        levelUpCoins += UserInfo::levelUpBonusCoinsFor(level);
        levelUpPowerups += UserInfo::levelUpBonusPowerupsFor(level);
    }
    engine::Json summary;
    summary["rounds"] = _rounds;
    // Before captureStart has run there is no baseline, so current values stand in and start
    // equals end.
    summary["coinsStart"] = _started ? _coinsStart : user->Coins();
    summary["coinsEnd"] = user->Coins();
    summary["totalBet"] = _totalBet;
    summary["totalWon"] = _totalWon;
    summary["levelStart"] = levelStart;
    summary["levelEnd"] = user->Level();
    summary["ticketsStart"] = _started ? _ticketsStart : user->Tickets();
    summary["ticketsEnd"] = user->Tickets();
    summary["plays"] = user->Plays();
    summary["playsStart"] = _started ? _playsStart : user->Plays();
    summary["levelUpCoins"] = levelUpCoins;
    summary["collects"] = _collects;
    summary["collectCoins"] = _collectCoins;
    summary["doubleDips"] = _doubleDips;
    summary["doubleDipCoins"] = _doubleDipCoins;
    summary["levelUpPowerups"] = levelUpPowerups;
    const TimedChallengeManager* challenges = TimedChallengeManager::instance();
    summary["challengeCoins"] = challenges != nullptr ? challenges->coinsPaid() - _challengeCoinsStart : 0;
    summary["challengePowerups"] = challenges != nullptr ? challenges->powerupsPaid() - _challengePowerupsStart : 0;
    summary["location"] = _options.location;
    summary["picks"] = _options.picks;
    summary["bet"] = _options.bet;
    summary["outcome"] = outcomeText;
    writeGoalsSummary(summary);
    writeNotificationsSummary(summary);
    summary["bonusGames"] = _bonusGames;
    summary["bonusWon"] = _bonusWon;
    long long purchaseCoins = 0;
    engine::Json purchases = engine::Json::array();
    for (const Purchase& p : _purchases) {
        // Listed purchases can include ones credited before the starting balance was taken. Their
        // coins are already in coinsStart, so adding them here would count them twice in the
        // equation below.
        if (p.counted) purchaseCoins += p.coins;
        purchases.push_back({{"sku", p.sku}, {"order", p.order}, {"coins", p.coins}, {"powerups", p.powerups},
                             {"restored", p.restored}});
    }
    summary["purchases"] = std::move(purchases);
    // Coins the store credited during the run: coinsEnd = coinsStart - totalBet + totalWon + levelUpCoins
    // + purchaseCoins (+ the other sources that join the equation).
    summary["purchaseCoins"] = purchaseCoins;
    summary["ads"] = _ads;
    summary["messages"] = _messages;
    const std::string text = summary.dump(2) + "\n";
    std::FILE* file = std::fopen(_options.summaryFile.c_str(), "w");
    if (file == nullptr) {
        if (error != nullptr) *error = fmt::format("cannot write {}", _options.summaryFile);
        return false;
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // Buffered data may reach the disk only at close, so a failed close counts as a failed write.
    // The file is closed even when the write came up short.
    const bool closed = std::fclose(file) == 0;
    if ((!written || !closed) && error != nullptr)
        *error = fmt::format("cannot write {}", _options.summaryFile);
    return written && closed;
}

// --- the frame -------------------------------------------------------------------------------------

AutoplayBot::Outcome AutoplayBot::afterFrame() {
    // A finished run stays finished: later calls send no input and return the same outcome.
    if (_outcome != Outcome::RUNNING) return _outcome;

    // A drag over the lobby runs one move per frame, then lifts.
    if (!_dragPath.empty()) {
        // An unfinished drag or tap takes the whole frame, so no step can press a second time
        // while the pointer is down.
        const engine::Vec2 next = _dragPath.front();
        _dragPath.erase(_dragPath.begin());
        if (_dragPath.empty()) {
            _world.input().pointerUp(next);
        } else {
            _world.input().pointerMove(next);
        }
        return _outcome;
    }
    // A tap lifts on the frame after it went down.
    if (_pointerHeld) {
        // Lifts at the remembered point rather than asking the target again, which may have moved
        // or gone since the press.
        _world.input().pointerUp(_pointerAt);
        _pointerHeld = false;
        return _outcome;
    }
    // Checked after the pointer branches, so a stalled run does not end with a tap or drag half
    // done. A step entered at 300 s fails on the first such check past 420 s.
    if (_world.time().time - _stepSince > kStallSeconds) {
        return fail(
            fmt::format("no progress for {:.0f} s of game time while {}", kStallSeconds, toString(_step)));
    }

    // Connected before popups are handled, because a popup ends the frame early and table events
    // would otherwise be missed while it is open.
    connectTable();
    connectNotifications();
    Outcome popupOutcome = Outcome::RUNNING;
    if (handleAdScreen()) return _outcome;
    // fail() and outOfCoins() store their result in _outcome themselves, which is why that is
    // returned and not popupOutcome.
    if (handlePopups(popupOutcome)) return _outcome;

    switch (_step) {
        case Step::WAIT_LOBBY: return stepWaitLobby();
        case Step::COLLECT: return stepCollect();
        case Step::BUY: return stepBuy();
        case Step::OPEN_LOCATION: return stepOpenLocation();
        case Step::WAIT_TABLE: return stepWaitTable();
        case Step::PICK: return stepPick();
        case Step::SET_BET: return stepSetBet();
        case Step::PLAY: return stepPlay();
        case Step::WAIT_ROUND_START: return stepWaitRoundStart();
        case Step::WAIT_ROUND_END: return stepWaitRoundEnd();
        case Step::WAIT_IDLE: return stepWaitIdle();
        case Step::FINISHED: return _outcome;
    }
    return _outcome;
}

AutoplayBot::Outcome AutoplayBot::stepWaitLobby() {
    const MainGame* game = MainGame::instance();
    if (game == nullptr || game->state() != GameState::MAIN_LOBBY || MainLobby::instance() == nullptr)
        return _outcome;
    if (!UserInfo::instance()->loggedIn()) return _outcome;
    // Start-up gifts (a broadcast, an update reward) are credited before the run's counting starts.
    if (!velmora::system::PostLoginManager::instance()->Complete()) return _outcome;
    captureStart();
    // Collecting or double dipping goes first even if packs are to be bought; with neither asked
    // for, the run heads straight for the location.
    goTo(_options.collect || _options.doubleDip ? Step::COLLECT
         : _options.buys.empty()                ? Step::OPEN_LOCATION
                                                : Step::BUY);
    return _outcome;
}

AutoplayBot::Outcome AutoplayBot::stepOpenLocation() {
    MainLobby* lobby = MainLobby::instance();
    if (lobby == nullptr) return _outcome;
    LocationDisplayItem* tile = nullptr;
    std::vector<std::string> names;
    // The names seen are kept for the failure text, so a misspelt location is answered with the
    // list of available ones.
    for (LocationDisplayItem* item : lobby->displayItems) {
        if (item == nullptr || !item->activeInHierarchy()) continue;
        names.push_back(item->locationContext().displayName());
        if (item->locationContext().displayName() == _options.location) tile = item;
    }
    if (tile == nullptr) {
        if (names.empty()) return _outcome;  // the tiles are still being laid out
        return fail(fmt::format("no location named \"{}\" in the lobby (there are: {})", _options.location,
                                fmt::join(names, ", ")));
    }
    // Fails straight away with both levels in the message, since waiting would end in a stall that
    // explains less.
    if (tile->locationContext().isLocked()) {
        return fail(fmt::format("\"{}\" opens at level {}; the player is level {}", _options.location,
                                tile->locationContext().unlockLevel(), UserInfo::instance()->Level()));
    }
    if (tap(tile)) {
        _tileTaps += 1;
        goTo(Step::WAIT_TABLE);
        return _outcome;
    }
    // Not under the finger: either off the visible part of the lobby, or covered (the loading screen
    // fading out), which passes by itself.
    engine::Vec2 centre = centreOf(tile);
    // Drags only for a tile whose centre lies outside the view. A tile that is inside but covered
    // is left alone and tried again next frame.
    if (lobby->locationScrollRect != nullptr && !lobby->locationScrollRect->containsWorldPoint(centre)) {
        scrollTowards(tile);
    }
    return _outcome;
}

AutoplayBot::Outcome AutoplayBot::stepWaitTable() {
    const MainGame* game = MainGame::instance();
    KenoGame* table = KenoGame::instance();
    // Being in a game is not enough: the table's location must carry the requested name, or the
    // bot would play at the wrong one.
    const bool atTable = game != nullptr && game->state() == GameState::IN_GAME && table != nullptr &&
                         table->currentLocation() != nullptr &&
                         table->currentLocation()->displayName() == _options.location;
    if (!atTable) {
        // A tap that landed while the lobby was still settling; try the tile again.
        if (game != nullptr && game->state() == GameState::MAIN_LOBBY &&
            _world.time().time - _stepSince > 3.0 && Loading::instance() == nullptr) {
            goTo(Step::OPEN_LOCATION);
        }
        return _outcome;
    }
    if (table->state() != KenoGameState::PICKING_NUMBERS || Loading::instance() != nullptr) return _outcome;
    connectTable();
    // With zero rounds asked for, the run settles without picking or betting.
    goTo(_rounds >= _options.rounds ? Step::WAIT_IDLE : Step::PICK);
    _autoPickedThisRound = false;
    return _outcome;
}

AutoplayBot::Outcome AutoplayBot::stepPick() {
    KenoGame* table = KenoGame::instance();
    KenoBoard* board = table != nullptr ? table->kenoBoard() : nullptr;
    if (board == nullptr) return fail("the table has no number board");
    // Caught up front, because the board could not reach the requested count and picking would go
    // on until the stall check.
    if (_options.picks > board->maxSelectsAllowed()) {
        return fail(fmt::format("\"{}\" allows at most {} picks, {} asked for", _options.location,
                                board->maxSelectsAllowed(), _options.picks));
    }
    const int picked = static_cast<int>(board->selectedNumbers().size());
    const int remembered = engine::Preferences::instance() != nullptr
                               ? engine::Preferences::instance()->getInt(KenoBoard::kAutoPickSelectsKey, 0)
                               : 0;
    // The auto-pick button deals as many numbers as are picked now, else as many as it remembers.
    const int autoPickCount = picked > 0 ? picked : remembered;
    // With 5 picks wanted and an empty board that remembers 5, one press does it. With nothing
    // remembered, cells are tapped until 5 are chosen, then the button is pressed once as well,
    // and the next pass moves on to the bet.
    if (!_autoPickedThisRound && autoPickCount == _options.picks) {
        // The flag is set only when the press went down, so a covered button is tried again next
        // frame.
        if (tap(findActive<AutoPickButton>(_world))) _autoPickedThisRound = true;
        return _outcome;
    }
    if (picked == _options.picks) {
        goTo(Step::SET_BET);
        return _outcome;
    }
    // Too many picks are cleared as a whole, not one by one; picking then starts over from what is
    // left on the board.
    if (picked > _options.picks) {
        tap(findActive<ClearPicksButton>(_world));
        return _outcome;
    }
    // Pick by hand: one free cell per tap.
    std::vector<KenoBoardItem*> free;
    for (KenoBoardItem* item : board->items()) {
        if (item != nullptr && !board->isSelected(item->number())) free.push_back(item);
    }
    if (free.empty()) return fail("no free number left on the board");
    // The bounds are inclusive and the list is known not to be empty here; with an empty one,
    // size() - 1 would wrap round to a huge index.
    std::uniform_int_distribution<std::size_t> choose(0, free.size() - 1);
    KenoBoardItem* cell = free[choose(_random)];
    // The result of the tap can be ignored: if the cell was out of reach, the next pass draws a
    // free cell again.
    tap(cell->button != nullptr ? static_cast<engine::Object*>(cell->button) : cell);
    return _outcome;
}

AutoplayBot::Outcome AutoplayBot::stepSetBet() {
    KenoGame* table = KenoGame::instance();
    if (table == nullptr) return fail("the table went away");
    auto* betButton = findActive<BetSelectButton>(_world);
    // Success is read from the table, not from the tap. After an item is pressed this step runs
    // again, finds the bet in place, closes the panel and only then goes on to play.
    if (table->currentBetAmount() == _options.bet) {
        // Close the panel again so it does not cover the board.
        if (betButton != nullptr && betButton->showing()) {
            tap(betButton);
            return _outcome;
        }
        goTo(Step::PLAY);
        return _outcome;
    }
    if (betButton == nullptr) return fail("the table has no bet button");
    if (!betButton->showing()) {
        tap(betButton);
        return _outcome;
    }
    BetSelectButtonItem* item = nullptr;
    std::vector<int> open;
    if (betButton->selectPanelRect != nullptr) {
        // Only active items are gathered, so the failure text lists the bets actually on show.
        for (BetSelectButtonItem* candidate :
             findAllActive<BetSelectButtonItem>(betButton->selectPanelRect)) {
            open.push_back(candidate->betAmount());
            if (candidate->betAmount() == _options.bet) item = candidate;
        }
    }
    if (item == nullptr) {
        if (open.empty()) return _outcome;  // the panel is still opening
        return fail(fmt::format("a bet of {} is not open at level {} (open bets: {})", _options.bet,
                                UserInfo::instance()->Level(), fmt::join(open, ", ")));
    }
    // A greyed item ends the run if the coins are short of the bet; with enough coins it is given
    // time to become pressable.
    if (!item->isInteractable()) {
        // The panel greys out what the coins do not cover.
        if (UserInfo::instance()->Coins() < _options.bet) return outOfCoins();
        return _outcome;
    }
    tap(item);
    return _outcome;
}

AutoplayBot::Outcome AutoplayBot::stepPlay() {
    if (_options.claimGoals && openGoalsWhenOneWaits()) return _outcome;
    // Holding exactly the bet is enough for one more round.
    if (UserInfo::instance()->Coins() < _options.bet) return outOfCoins();
    auto* play = findActive<PlayButton>(_world);
    if (play == nullptr) return fail("the table has no play button");
    if (!play->isInteractable()) return _outcome;
    // A powerup press uses up this frame. Play has to wait until that press has been lifted.
    if (_options.powerup && powerupWanted()) return _outcome;
    if (tap(play)) {
        // Counts presses that went down, not frames spent waiting, so the limit in
        // stepWaitRoundStart is a limit on real attempts.
        _playAttempts += 1;
        goTo(Step::WAIT_ROUND_START);
    }
    return _outcome;
}

AutoplayBot::Outcome AutoplayBot::stepWaitRoundStart() {
    KenoGame* table = KenoGame::instance();
    if (table == nullptr) return fail("the table went away");
    // Either sign is enough: the PLAYING event has arrived, or the table has left the picking
    // state.
    if (_roundRunning || table->state() != KenoGameState::PICKING_NUMBERS) {
        _playAttempts = 0;
        goTo(Step::WAIT_ROUND_END);
        return _outcome;
    }
    // An interstitial can take a press instead of a round; the next press plays.
    if (_world.time().time - _stepSince > 2.0) {
        // Presses one to four that start nothing within 2 seconds go back to PLAY; the fifth fails
        // the run. A round that starts resets the count.
        if (_playAttempts >= 5) return fail("the play button did not start a round after 5 presses");
        goTo(Step::PLAY);
    }
    return _outcome;
}

AutoplayBot::Outcome AutoplayBot::stepWaitRoundEnd() {
    KenoGame* table = KenoGame::instance();
    if (table == nullptr) return fail("the table went away");
    // Both conditions are needed: the table must be back at picking and recordRoundEnd must have
    // counted the round, or the comparison below would use an old count.
    if (_roundRunning || table->state() != KenoGameState::PICKING_NUMBERS) return _outcome;
    _autoPickedThisRound = false;
    // With 10 rounds asked for, a count of 9 leads to another pick and a count of 10 to settling.
    goTo(_rounds >= _options.rounds ? Step::WAIT_IDLE : Step::PICK);
    return _outcome;
}

AutoplayBot::Outcome AutoplayBot::stepWaitIdle() {
    // Popups are handled (and waited for) before this step runs, so reaching it means none is open.
    if (Loading::instance() != nullptr) return _outcome;
    // No table at all also counts as settled, so the run can finish outside a location.
    const KenoGame* table = KenoGame::instance();
    if (table != nullptr && table->state() != KenoGameState::PICKING_NUMBERS) return _outcome;
    _outcome = Outcome::DONE;
    goTo(Step::FINISHED);
    return _outcome;
}
