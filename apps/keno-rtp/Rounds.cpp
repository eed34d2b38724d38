#include "Rounds.h"

#include "BonusPlayer.h"

#include "engine/Assets.h"
#include "engine/Clock.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/World.h"
#include "engine/platform/MemoryPreferences.h"
#include "engine/platform/Preferences.h"
#include "engine/platform/SqlitePreferences.h"
#include "goals/DailyGoalManager.h"
#include "keno/KenoBoard.h"
#include "keno/KenoGame.h"
#include "keno/KenoPayouts.h"
#include "locations/LocationContext.h"
#include "locations/minigames/MiniGame.h"
#include "profile/UserInfo.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>

namespace {

constexpr double kFrame = 1.0 / 60.0;
// Bonus games run in coarser steps: nothing in them needs more than a tenth of a second.
constexpr double kBonusStep = 0.05;
// Longest a round may take on the game clock: the draw, a red-ball banner, a big-win overlay and slack.
constexpr double kRoundTimeLimit = 120.0;
// The player is topped up to this when a bet would not be covered.
constexpr int kTopUpCoins = 1'000'000;

LocationContext classicRoom() {
    LocationContext classic("Classic", Location::CLASSIC, 1, KenoPayouts::MAX_PICKS);
    return classic;
}

}  // namespace

RoundsResult runTableRounds(const RoundsOptions& options) {
    RoundsResult result;
    // Level-up popups and the like are not part of this run; only real trouble is worth printing.
    engine::Log::setMinimumLevel(engine::LogLevel::ERROR);

    engine::ManualClock clock;
    engine::ScopedClock scopedClock(&clock);
    std::unique_ptr<engine::Preferences> prefs;
    if (options.sqliteFile.empty()) {
        prefs = std::make_unique<engine::MemoryPreferences>();
    } else {
        prefs = std::make_unique<engine::SqlitePreferences>(options.sqliteFile);
    }
    engine::Preferences::ScopedInstance scopedPrefs(prefs.get());
    KenoGame::setInstantRounds(!options.animated);
    struct InstantOff {
        ~InstantOff() { KenoGame::setInstantRounds(false); }
    } instantOff;
    engine::Random::seed(options.seed);
    velmora::data::UserInfo::resetInstance();
    DailyGoalManager::resetInstance();
    DailyGoalManager::instance()->load();

    engine::World world;
    KenoGame::create();
    KenoGame* table = KenoGame::instance();
    if (table == nullptr || table->kenoBoard() == nullptr) {
        result.error = "the table could not be built";
        return result;
    }
    KenoGame::resetKenoGame(true);
    const LocationContext room = options.location ? *options.location : classicRoom();
    table->init(room);
    for (int n = 1; n <= options.picks; ++n) table->kenoBoard()->selectNumber(n);
    world.advanceFrames(1);

    velmora::data::UserInfo* user = velmora::data::UserInfo::instance();
    int roundsStarted = 0;
    engine::ScopedConnection betTaken(table->KenoGameStateChangedEvent, [&](KenoGameState state) {
        if (state == KenoGameState::PLAYING) {
            result.totalBets += table->currentBetAmount();
            roundsStarted += 1;
        }
        if (state == KenoGameState::CHECK_DAILY_GOALS) result.totalPayouts += table->currentPayout();
    });
    engine::ScopedConnection redBalls(table->RedBallPayoutMultipliedEvent,
                                      [&](int) { result.redBallRounds += 1; });
    engine::ScopedConnection perRound(table->KenoGameStateChangedEvent, [&](KenoGameState state) {
        if (state != KenoGameState::CHECK_DAILY_GOALS || table->currentBetAmount() <= 0) return;
        const double r = static_cast<double>(table->currentPayout()) / table->currentBetAmount();
        result.returnSum += r;
        result.returnSquares += r * r;
    });
    BonusPlayer player(options.seed);

    const auto started = std::chrono::steady_clock::now();
    int refusedInARow = 0;
    while (result.rounds < options.rounds) {
        if (user->Coins() < table->currentBetAmount()) {
            result.coinTopUps += 1;
            result.coinsToppedUp += kTopUpCoins - user->Coins();
            user->setCoins(kTopUpCoins);
        }
        if (options.powerup && !table->powerupActive()) {
            if (user->Powerups() <= 0 && user->PowerPlays() <= 0) user->setPowerups(1);
            table->activatePowerup();
            result.powerupsActivated += 1;
        }
        const int startedBefore = roundsStarted;
        table->play();
        if (roundsStarted == startedBefore) {
            // An interstitial took this press; the next one plays.
            if (++refusedInARow > 2) {
                result.error = "the table refused to start a round";
                return result;
            }
            continue;
        }
        refusedInARow = 0;
        // An instant round is over when play() returns (unless a bonus game waits); one frame now and
        // then still runs what the round posted and destroys what it closed.
        if (table->state() == KenoGameState::PICKING_NUMBERS) {
            result.rounds += 1;
            if (result.rounds % 32 == 0) {
                world.tick(kFrame);
                clock.advanceSeconds(kFrame);
            }
            continue;
        }
        const double roundStart = world.time().time;
        while (table->state() != KenoGameState::PICKING_NUMBERS) {
            if (MiniGame* bonus = MiniGame::instance()) {
                result.bonusGames += 1;
                int won = 0;
                engine::ScopedConnection steps(bonus->StepResolvedEvent,
                                               [&won](const std::string&, int winnings) { won = winnings; });
                // The real game, pressed through to its end in coarse steps (its timers and tweens
                // run on game time, so the outcome is the same as at 60 frames a second).
                if (!player.playOpenGame(world, kBonusStep, kRoundTimeLimit,
                                         [&](double dt) { clock.advanceSeconds(dt); })) {
                    result.error = "a bonus game did not end on the game clock";
                    return result;
                }
                result.bonusWon += won;
            }
            world.tick(kFrame);
            clock.advanceSeconds(kFrame);
            if (world.time().time - roundStart > kRoundTimeLimit) {
                result.error = "a round did not finish on the game clock";
                return result;
            }
        }
        result.rounds += 1;
    }
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    result.roundsPerSecond = result.seconds > 0 ? result.rounds / result.seconds : 0;
    result.gameSeconds = world.time().time;
    result.finalLevel = user->Level();
    return result;
}

double RoundsResult::halfWidth99() const {
    if (rounds < 2) return 0;
    const double n = rounds;
    const double mean = returnSum / n;
    const double variance = std::max(0.0, (returnSquares - n * mean * mean) / (n - 1));
    return 2.5758293035489 * std::sqrt(variance / n);
}
