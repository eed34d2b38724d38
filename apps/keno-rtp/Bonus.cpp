/*
 * Works out, for each room with a bonus game, the exact distribution of its winnings, then joins
 * the mean with the chance of a trigger to get the return of a whole round per pick count. On
 * request it also plays real bonus games on a headless table and sets their sample mean beside the
 * exact one. The simulation puts its own clock and preferences in place before it resets the
 * profile and goal singletons, so these start again on the local store. Text output is printed
 * room by room, while JSON is collected and printed once at the end.
 */
#include "Bonus.h"

#include "BonusPlayer.h"

#include "engine/Clock.h"
#include "engine/Json.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/World.h"
#include "engine/platform/MemoryPreferences.h"
#include "engine/platform/Preferences.h"
#include "goals/DailyGoalManager.h"
#include "keno/KenoGame.h"
#include "keno/KenoGameOddsContext.h"
#include "keno/KenoPayouts.h"
#include "locations/minigames/MiniGame.h"
#include "locations/minigames/MiniGameContextExtensions.h"
#include "locations/minigames/MiniGameRules.h"
#include "profile/UserInfo.h"

#include <fmt/format.h>

#include <chrono>
#include <cmath>

namespace {

// Two-sided 99 % normal quantile: about 99 % of sample means lie within this many standard errors
// of the true mean.
constexpr double kZ99 = 2.5758293035489;
// In game seconds, as is the limit below; a game may thus take about 300 / 0.05 = 6000 steps
// before it counts as stuck.
constexpr double kStep = 0.05;
constexpr double kGameLimit = 300;

// Chance that a round of `picks` starts the bonus game: some drawn ball on a pick is red.
double triggerChance(int picks, float red) {
    // Sums over the exact number of matches m, each weighted by its probability. Given m matches,
    // at least one is red with chance 1 - (1 - red)^m: for red 0.1 and m = 2 that is 1 - 0.81 =
    // 0.19. Zero matches cannot trigger, so the sum starts at 1.
    double chance = 0;
    for (int m = 1; m <= picks; ++m)
        chance += KenoPayouts::matchProbability(picks, m) * (1 - std::pow(1.0 - static_cast<double>(red), m));
    return chance;
}

struct Simulated {
    int games = 0;
    double mean = 0;
    double halfWidth = 0;
    std::string error;
};

Simulated simulateRoom(const LocationContext& room, int bet, int games, std::uint64_t seed) {
    Simulated out;
    // The clock and the preferences are declared before the guards that point at them, so the
    // guards are destroyed first and never refer to a dead object.
    engine::ManualClock clock;
    engine::ScopedClock scopedClock(&clock);
    engine::MemoryPreferences prefs;
    engine::Preferences::ScopedInstance scopedPrefs(&prefs);
    engine::Random::seed(seed);
    velmora::data::UserInfo::resetInstance();
    DailyGoalManager::resetInstance();
    DailyGoalManager::instance()->load();
    engine::World world;
    KenoGame::create();
    KenoGame* table = KenoGame::instance();
    if (table == nullptr) {
        out.error = "the table could not be built";
        return out;
    }
    velmora::data::UserInfo* user = velmora::data::UserInfo::instance();
    user->setLevel(static_cast<int>(KenoPayouts::betLadder().size()));
    user->setCoins(1'000'000'000);
    table->init(room);
    table->setBet(bet);
    // The bet is read back because a refusal shows only as a different current amount; playing on
    // would compare winnings at one bet with exact figures for another.
    if (table->currentBetAmount() != bet) {
        out.error = fmt::format("the table takes bets up to {}; {} is not one", table->maxBet(), bet);
        return out;
    }
    world.advanceFrames(1);
    BonusPlayer player(seed);
    double sum = 0, squares = 0;
    for (int i = 0; i < games; ++i) {
        // Empty until the game reports its winnings, which keeps a game that paid 0 apart from one
        // that closed without reporting.
        std::optional<int> won;
        MiniGame::open(room.miniGame(), [&won](int winnings) { won = winnings; });
        if (!player.playOpenGame(world, kStep, kGameLimit, [&](double dt) { clock.advanceSeconds(dt); }) || !won) {
            out.error = "a bonus game did not end on the game clock";
            return out;
        }
        sum += *won;
        // The cast comes before the product, since a win of 50,000 squared is 2.5 billion, more
        // than a 32-bit int holds.
        squares += static_cast<double>(*won) * *won;
        out.games += 1;
    }
    const double n = out.games;
    out.mean = sum / n;
    // Sample variance from the two running sums. Wins of 10 and 30 give a mean of 20 and (1000 - 2
    // * 400) / 1 = 200. The clamp keeps a tiny negative rounding result out of the square root.
    const double variance = n > 1 ? std::max(0.0, (squares - n * out.mean * out.mean) / (n - 1)) : 0;
    out.halfWidth = kZ99 * std::sqrt(variance / n);
    velmora::data::UserInfo::resetInstance();
    DailyGoalManager::resetInstance();
    return out;
}

}  // namespace

int printBonus(const GameContent& content, const BonusOptions& options) {
    engine::Log::setMinimumLevel(engine::LogLevel::ERROR);
    const KenoGameOddsContext odds = KenoGameOddsContext::defaults();
    const int bet = options.bet;
    engine::Json rooms = engine::Json::array();
    bool outside = false;
    if (!options.json) {
        fmt::print("Bonus games at bet {} (winnings truncated to whole coins at this bet; the player's choices do "
                   "not change the odds)\n",
                   bet);
    }
    for (const LocationContext& room : content.locations) {
        if (!room.hasMiniGame()) continue;
        const MiniGameRules::Distribution d =
            MiniGameRules::exactDistribution(room.miniGame(), content.miniGames, bet);
        // In bets, so it can be added to the base return: a mean of 25 coins at bet 10 is 2.5.
        const double expected = d.mean() / bet;
        engine::Json entry;
        entry["location"] = room.displayName();
        entry["game"] = MiniGameContextExtensions::toIdentifier(room.miniGame().miniGame());
        entry["expectedBets"] = expected;
        engine::Json outcomes = engine::Json::array();
        for (const auto& [coins, chance] : d.outcomes) outcomes.push_back({{"coins", coins}, {"chance", chance}});
        entry["distribution"] = outcomes;
        engine::Json picks = engine::Json::array();
        // Expected values add up, so the round's return is base + trigger * expected: 0.70 + 0.10
        // * 2.5 = 0.95. A powerup changes only the trigger chance.
        for (int p = 1; p <= room.maxSelects(); ++p) {
            const double base = KenoPayouts::exactOdds(p, bet).returnToPlayer;
            const double normal = triggerChance(p, odds.chance(p, false));
            const double power = triggerChance(p, odds.chance(p, true));
            picks.push_back({{"picks", p},
                             {"base", base},
                             {"trigger", normal},
                             {"round", base + normal * expected},
                             {"powerupTrigger", power},
                             {"powerupRound", base + power * expected}});
        }
        entry["picks"] = picks;
        if (!options.json) {
            fmt::print("\n{} ({}): expected payout {:.6f} × bet\n", room.displayName(),
                       entry["game"].get<std::string>(), expected);
            fmt::print("  winnings  chance\n");
            for (const auto& [coins, chance] : d.outcomes) fmt::print("  {:>8}  {:.6f}\n", coins, chance);
        }
        if (options.simulate > 0) {
            const auto started = std::chrono::steady_clock::now();
            // Each room its own stream, so one lucky run of draws does not favour every room at once.
            const Simulated s = simulateRoom(room, bet, options.simulate,
                                             options.seed * 1000003u + static_cast<std::uint64_t>(room.location()));
            if (!s.error.empty()) {
                std::fprintf(stderr, "keno-rtp: %s: %s\n", room.displayName().c_str(), s.error.c_str());
                return 1;
            }
            // The small tolerance absorbs rounding when the half-width is 0, as it is when every
            // simulated game paid the same or just one was played.
            const bool within = std::abs(s.mean - d.mean()) <= s.halfWidth + 1e-9;
            // One room outside its interval settles the exit code, but the remaining rooms are
            // still reported. Chance alone puts roughly one room in a hundred outside.
            outside = outside || !within;
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
            entry["simulated"] = {{"games", s.games},        {"seed", options.seed},
                                  {"meanBets", s.mean / bet}, {"halfWidth99Bets", s.halfWidth / bet},
                                  {"within", within},         {"seconds", seconds}};
            if (!options.json) {
                fmt::print("  {} real games (seed {}): {:.6f} ± {:.6f} × bet (99 %) beside exact {:.6f}: {}\n", s.games,
                           options.seed, s.mean / bet, s.halfWidth / bet, expected, within ? "within" : "OUTSIDE");
            }
        }
        if (!options.json) {
            fmt::print("  picks   base RTP %   trigger %   round RTP %   powerup trigger %   powerup round RTP %\n");
            for (const engine::Json& row : picks) {
                fmt::print("  {:>5}   {:>10.4f}   {:>9.4f}   {:>11.4f}   {:>17.4f}   {:>19.4f}\n", row["picks"].get<int>(),
                           row["base"].get<double>() * 100, row["trigger"].get<double>() * 100,
                           row["round"].get<double>() * 100, row["powerupTrigger"].get<double>() * 100,
                           row["powerupRound"].get<double>() * 100);
            }
        }
        rooms.push_back(std::move(entry));
    }
    if (options.json) fmt::print("{}\n", rooms.dump());
    return outside ? 1 : 0;
}
