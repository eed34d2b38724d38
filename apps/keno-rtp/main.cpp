// keno-rtp: the designers' view of the pay table. Exact return to player and hit rate per pick count,
// a Monte Carlo of the table's own draw, and whole rounds through the table's state machine.

#include "Goals.h"
#include "Bonus.h"
#include "Rounds.h"
#include "Simulate.h"

#include "app/ContentDirectory.h"
#include "app/GameContent.h"
#include "engine/Json.h"
#include "engine/Log.h"
#include "keno/KenoGameOddsContext.h"
#include "keno/KenoPayouts.h"
#include "locations/LocationContextExtensions.h"

#include <fmt/format.h>
#include <CLI/CLI.hpp>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <thread>

namespace {

// Exit code for a command line that cannot be acted on, kept apart from 1, which stands for
// content problems and failed runs.
constexpr int kUsageError = 2;
constexpr int kContentError = 1;

// Loads the content without the loader's own log lines, which repeat what it returns: the tools print
// the returned list once.
bool loadContent(const std::string& dir, GameContent& content, std::vector<std::string>& errors) {
    // setSink hands back the sink it replaces, which is kept and put back after the load whether
    // or not the load succeeded. Later log lines therefore go where they went before.
    engine::Log::Sink previous = engine::Log::setSink([](engine::LogLevel, std::string_view) {});
    const bool ok = GameContent::load(dir, content, errors);
    engine::Log::setSink(std::move(previous));
    return ok;
}

// Problems go to stderr, one per line with a count at the end, and the exit code is 1. Only valid
// content prints its summary to stdout.
int printCheck(const std::string& dir) {
    GameContent content;
    std::vector<std::string> errors;
    if (!loadContent(dir, content, errors)) {
        for (const std::string& line : errors) std::fprintf(stderr, "%s\n", line.c_str());
        std::fprintf(stderr, "keno-rtp: %zu %s in %s; the game would refuse to start\n", errors.size(),
                     errors.size() == 1 ? "problem" : "problems", dir.c_str());
        return kContentError;
    }
    int achievements = 0;
    for (const LocationContext& location : content.locations) {
        achievements += static_cast<int>(location.achievements().size());
    }
    // Goals come from two places, the general list and each location's own, so 30 general ones and
    // 5 locations with 4 each count as 50.
    std::size_t goals = content.dailyGoals.size();
    for (const LocationContext& location : content.locations) goals += location.dailyGoals().size();
    fmt::print("{}: ok ({} locations, {} achievements, {} popups, {} achievement rewards, {} daily goals)\n", dir,
               content.locations.size(), achievements, content.popups.size(),
               content.achievementRewards.size(), goals);
    return 0;
}

// The named location from the content files. Returns an exit code when it cannot be had.
std::optional<int> findLocation(const std::string& dir, const std::string& name, RoundsOptions& options) {
    // The name is tested before any file is read, so a misspelt location is a usage error with
    // exit code 2 even when the content has problems too.
    if (LocationContextExtensions::toLocation(name) == Location::NONE) {
        std::string names;
        // Builds a quoted list for the message: the first name gets just an opening quote, each
        // later one a comma before it.
        for (int v = 1; v < kLocationCount; ++v) {
            names += (names.empty() ? "\"" : ", \"") +
                     LocationContextExtensions::getDisplayName(static_cast<Location>(v)) + "\"";
        }
        std::fprintf(stderr, "keno-rtp: --location: \"%s\" is not a location; use one of %s\n", name.c_str(),
                     names.c_str());
        return kUsageError;
    }
    // Local to this function, so whatever the caller needs from it has to be copied into the
    // options before returning.
    GameContent content;
    std::vector<std::string> errors;
    if (!loadContent(dir, content, errors)) {
        for (const std::string& line : errors) std::fprintf(stderr, "%s\n", line.c_str());
        std::fprintf(stderr, "keno-rtp: the content in %s has problems (see keno-rtp check)\n", dir.c_str());
        return kContentError;
    }
    for (const LocationContext& location : content.locations) {
        if (location.displayName() != name) continue;
        // The command line could check the pick count only against MAX_PICKS, as a room's own
        // limit is known after loading. Twelve picks in a room that allows ten end here with exit
        // code 2.
        if (options.picks > location.maxSelects()) {
            std::fprintf(stderr, "keno-rtp: --picks: %s allows at most %d picks\n", name.c_str(),
                         location.maxSelects());
            return kUsageError;
        }
        // Stored by value in the options, so the room outlives the content it came from. The empty
        // return value means success.
        options.location = location;
        return std::nullopt;
    }
    // Reached when the name is a known location but the loaded content has no entry for it, which
    // counts as a content problem, not a usage error.
    std::fprintf(stderr, "keno-rtp: %s has no entry for \"%s\"\n", dir.c_str(), name.c_str());
    return kContentError;
}

// Nothing is simulated here. Both output forms go through every pick count from 1 to MAX_PICKS and
// show the base round beside the classic room's whole round.
int printExact(int bet, bool json) {
    // The classic room's whole round at the table's own red-ball odds: what `rounds` plays there.
    const KenoGameOddsContext redOdds = KenoGameOddsContext::defaults();
    // A powerup enters the calculation only through the red-ball chance; picks and bet are the
    // same for both columns.
    auto classic = [&](int picks, bool powerup) {
        return KenoPayouts::exactClassicOdds(picks, bet, redOdds.chance(picks, powerup));
    };
    if (json) {
        engine::Json rows = engine::Json::array();
        for (int picks = 1; picks <= KenoPayouts::MAX_PICKS; ++picks) {
            const KenoPayouts::Odds odds = KenoPayouts::exactOdds(picks, bet);
            const KenoPayouts::Odds room = classic(picks, false);
            // The library returns fractions and the output is in percent, so 0.95 becomes 95.
            rows.push_back({{"picks", picks},
                            {"rtp", odds.returnToPlayer * 100},
                            {"hit", odds.hitRate * 100},
                            {"classicRtp", room.returnToPlayer * 100},
                            {"classicHit", room.hitRate * 100},
                            {"powerupRtp", classic(picks, true).returnToPlayer * 100}});
        }
        fmt::print("{}\n", rows.dump());
        return 0;
    }
    fmt::print(
        "Base return to player at bet {} (payout rounded up per round; no red balls, no forced wins)\n", bet);
    fmt::print("and the classic room's, where red balls on picks double the payout (powerup: its red-ball odds)\n");
    fmt::print("{:>5}  {:>10}  {:>10}  {:>15}  {:>15}\n", "picks", "RTP %", "hit %", "classic RTP %", "powerup RTP %");
    for (int picks = 1; picks <= KenoPayouts::MAX_PICKS; ++picks) {
        const KenoPayouts::Odds odds = KenoPayouts::exactOdds(picks, bet);
        fmt::print("{:>5}  {:>10.4f}  {:>10.4f}  {:>15.4f}  {:>15.4f}\n", picks, odds.returnToPlayer * 100,
                   odds.hitRate * 100, classic(picks, false).returnToPlayer * 100,
                   classic(picks, true).returnToPlayer * 100);
    }
    return 0;
}

// Shows the observed return beside the exact one but does not judge the difference: the exit code
// is 0 even when the exact value lies outside the interval.
int printSimulation(int picks, int bet, std::int64_t rounds, std::uint64_t seed, int threads, bool json) {
    const SimulationResult r = simulateRounds(picks, bet, rounds, seed, threads);
    const KenoPayouts::Odds exact = KenoPayouts::exactOdds(picks, bet);
    if (json) {
        // Seed and thread count are part of the output because both are needed to repeat the run;
        // the thread count decides how the rounds are split among the generators.
        engine::Json out = {{"picks", picks},
                            {"bet", bet},
                            {"rounds", r.rounds},
                            {"seed", seed},
                            {"threads", threads},
                            {"rtp", r.returnToPlayer * 100},
                            {"rtpHalfWidth99", r.halfWidth99 * 100},
                            {"hit", r.hitRate * 100},
                            {"exactRtp", exact.returnToPlayer * 100},
                            {"seconds", r.seconds},
                            {"roundsPerSecond", r.roundsPerSecond}};
        fmt::print("{}\n", out.dump());
        return 0;
    }
    fmt::print("Monte Carlo of the base round: {} picks, bet {}, {} rounds, seed {}, {} threads\n", picks,
               bet, r.rounds, seed, threads);
    fmt::print("  observed RTP   {:.4f} % ± {:.4f} % (99 % confidence)\n", r.returnToPlayer * 100,
               r.halfWidth99 * 100);
    fmt::print("  exact RTP      {:.4f} %\n", exact.returnToPlayer * 100);
    fmt::print("  hit rate       {:.4f} %\n", r.hitRate * 100);
    fmt::print("  speed          {:.0f} rounds/s ({:.3f} s)\n", r.roundsPerSecond, r.seconds);
    return 0;
}

// A run that stopped early prints its reason to stderr and no figures at all, so a partial result
// cannot be mistaken for a complete one.
int printRounds(const RoundsOptions& options, bool json) {
    const RoundsResult r = runTableRounds(options);
    if (!r.error.empty()) {
        std::fprintf(stderr, "keno-rtp: %s\n", r.error.c_str());
        return 1;
    }
    // Total payouts over total bets: 950 coins paid on 1000 bet is 0.95. The guard covers a run in
    // which no bet was counted. The half-width printed beside it comes from the per-round sums in
    // RoundsResult instead.
    const double rtp =
        r.totalBets > 0 ? static_cast<double>(r.totalPayouts) / static_cast<double>(r.totalBets) : 0;
    if (json) {
        // The store is reported by kind, memory or sqlite, and not by its file name. Without a
        // location the room is named Classic, matching the room that runTableRounds falls back to.
        engine::Json out = {{"picks", options.picks},
                            {"rounds", r.rounds},
                            {"powerup", options.powerup},
                            {"seed", options.seed},
                            {"animated", options.animated},
                            {"store", options.sqliteFile.empty() ? "memory" : "sqlite"},
                            {"totalBets", r.totalBets},
                            {"totalPayouts", r.totalPayouts},
                            {"rtp", rtp * 100},
                            {"location", options.location ? options.location->displayName() : "Classic"},
                            {"redBallRounds", r.redBallRounds},
                            {"bonusGames", r.bonusGames},
                            {"bonusWon", r.bonusWon},
                            {"rtpHalfWidth99", r.halfWidth99() * 100},
                            {"powerupsActivated", r.powerupsActivated},
                            {"coinTopUps", r.coinTopUps},
                            {"coinsToppedUp", r.coinsToppedUp},
                            {"finalLevel", r.finalLevel},
                            {"gameSeconds", r.gameSeconds},
                            {"seconds", r.seconds},
                            {"roundsPerSecond", r.roundsPerSecond}};
        fmt::print("{}\n", out.dump());
        return 0;
    }
    // Decides the wording and which counter is shown below. A run without a location takes place
    // in the classic room, where red balls double the payout, so it is not a bonus room.
    const bool bonusRoom = options.location && options.location->hasMiniGame();
    const std::string room = options.location ? options.location->displayName() : "classic room";
    fmt::print("Whole rounds through the table, {} ({}): {} picks, {} rounds, seed {}{}\n", room,
               bonusRoom ? "red balls start the bonus game" : "red balls double", options.picks, r.rounds,
               options.seed, options.powerup ? ", powerups kept running" : "");
    fmt::print("  bets {}   payouts {}   observed RTP {:.4f} % ± {:.4f} % (99 % confidence; {})\n", r.totalBets,
               r.totalPayouts, rtp * 100, r.halfWidth99() * 100,
               bonusRoom ? "bonus-game winnings included" : "red balls included");
    // Neither branch ends its line, because the powerup count may follow on the same one; the lone
    // newline further down closes it in both cases.
    if (bonusRoom) {
        fmt::print("  bonus games played: {}, paying {} coins", r.bonusGames, r.bonusWon);
    } else {
        fmt::print("  rounds with a red ball on a pick: {}", r.redBallRounds);
    }
    if (options.powerup) fmt::print("   powerups activated: {}", r.powerupsActivated);
    fmt::print("\n");
    // Top-ups change the purse but not the return, which is worked out from bets and payouts
    // alone.
    fmt::print("  the player was topped up with coins {} times ({} coins) so that rounds never stop\n",
               r.coinTopUps, r.coinsToppedUp);
    fmt::print("  player level at the end: {}\n", r.finalLevel);
    // Game time is what the world's clock advanced, wall time what the run really took. Instant
    // rounds tick the world just now and then, so their game time can be very short.
    fmt::print("  {:.1f} s of game time on the manual clock, {:.3f} s wall time, {:.0f} rounds/s\n",
               r.gameSeconds, r.seconds, r.roundsPerSecond);
    return 0;
}

}  // namespace

// Declares every subcommand with its options first, parses once, then runs the one that was named.
// The parser writes through references to these locals, so each must stay alive and in place until
// the parse is done.
int main(int argc, char** argv) {
    CLI::App app{"Return to player and hit rates of the Velmora Keno pay table", "keno-rtp"};
    // Without a subcommand the parse fails. The dispatch at the end relies on this: once the other
    // subcommands are ruled out, what remains must be rounds.
    app.require_subcommand(1);

    int exactBet = 10;
    bool exactJson = false;
    CLI::App* exact = app.add_subcommand("exact", "Exact base RTP and hit rate for 1 to 20 picks");
    exact->add_option("--bet", exactBet, "Bet in coins (payouts round up per round)")
        ->check(CLI::Range(1, 1000000));
    exact->add_flag("--json", exactJson, "Print an array of {picks, rtp, hit} (percent)");

    int simPicks = 0;
    std::int64_t simRounds = 0;
    int simBet = 10;
    std::uint64_t simSeed = 0;
    // hardware_concurrency may return 0 when the number is unknown, so at least one thread is
    // assumed.
    int simThreads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    bool simJson = false;
    CLI::App* simulate = app.add_subcommand("simulate", "Monte Carlo of the table's draw and payout");
    simulate->add_option("--picks", simPicks, "Numbers picked")
        ->required()
        ->check(CLI::Range(1, KenoPayouts::MAX_PICKS));
    // The limits are written as 64-bit values since 2^50 does not fit in an int; the type also has
    // to agree with that of simRounds.
    simulate->add_option("--rounds", simRounds, "Rounds to play")
        ->required()
        ->check(CLI::Range(std::int64_t{1}, std::int64_t{1} << 50));
    simulate->add_option("--bet", simBet, "Bet in coins")->check(CLI::Range(1, 1000000));
    // The option itself is kept because its count tells an explicit seed of 0 from no seed at all,
    // which the value alone cannot do.
    CLI::Option* seedOption = simulate->add_option("--seed", simSeed, "Generator seed (random when absent)");
    simulate->add_option("--threads", simThreads, "Worker threads")->check(CLI::Range(1, 1024));
    simulate->add_flag("--json", simJson, "Print one JSON object");

    // The parser fills these fields directly, except for the location, which arrives as a name and
    // is looked up after the parse.
    RoundsOptions roundsOptions;
    bool roundsJson = false;
    CLI::App* rounds =
        app.add_subcommand("rounds", "Whole rounds through the table's state machine, headless");
    rounds->add_option("--picks", roundsOptions.picks, "Numbers picked")
        ->required()
        ->check(CLI::Range(1, KenoPayouts::MAX_PICKS));
    // RoundsOptions holds the count in an int, and the upper limit of 100 million stays well
    // inside its range.
    rounds->add_option("--rounds", roundsOptions.rounds, "Rounds to play")
        ->required()
        ->check(CLI::Range(1, 100000000));
    rounds->add_flag("--powerup", roundsOptions.powerup,
                     "Keep a powerup running (much higher red-ball odds)");
    CLI::Option* roundsSeedOption =
        rounds->add_option("--seed", roundsOptions.seed, "Generator seed (random when absent)");
    rounds->add_flag("--json", roundsJson, "Print one JSON object");
    rounds->add_flag("--animated", roundsOptions.animated,
                     "Wait for every ball flight, banner and overlay on the game clock (same results)");
    rounds->add_option("--sqlite", roundsOptions.sqliteFile,
                       "Save the profile to this SQLite preference file, as the game does (default: memory)");
    std::string roundsLocation;
    std::string roundsContentDir = ContentDirectory::path();
    CLI::Option* locationOption =
        rounds->add_option("--location", roundsLocation,
                           "Play in this location of the content files (display name, e.g. \"Old Grove\")");
    // Has an effect only together with --location, since the classic room is built without content
    // files.
    rounds->add_option("--content-dir", roundsContentDir, "Content folder (default: the game's own)");

    std::string checkContentDir = ContentDirectory::path();
    CLI::App* check = app.add_subcommand(
        "check", "Validate every content file the game reads at start; lists each problem (exit 1)");
    check->add_option("--content-dir", checkContentDir, "Content folder (default: the game's own)");

    int goalsLevel = 1;
    std::uint64_t goalsSeed = 0;
    bool goalsJson = false;
    // Set to the default folder before the parse, which overwrites it only when --content-dir is
    // given. Each subcommand that reads content has its own copy.
    std::string goalsContentDir = ContentDirectory::path();
    CLI::App* goals = app.add_subcommand("goals", "The twenty daily goals a player of a level is given");
    goals->add_option("--level", goalsLevel, "Player level")->required()->check(CLI::Range(1, 1000));
    CLI::Option* goalsSeedOption = goals->add_option("--seed", goalsSeed, "Generator seed (random when absent)");
    goals->add_flag("--json", goalsJson, "Print one JSON array");
    goals->add_option("--content-dir", goalsContentDir, "Content folder (default: the game's own)");
    BonusOptions bonusOptions;
    std::string bonusContentDir = ContentDirectory::path();
    CLI::App* bonus = app.add_subcommand(
        "bonus", "Exact payout of each room's bonus game and the whole round's return per pick count");
    // This range is only a rough check. Whether the table takes the bet is found out when
    // --simulate sets it there; the exact figures are computed for any bet in the range.
    bonus->add_option("--bet", bonusOptions.bet, "Bet in coins (winnings truncate at it; up to the ladder's top)")
        ->check(CLI::Range(1, 10000));
    bonus->add_flag("--json", bonusOptions.json, "Print one JSON array, one object per room");
    CLI::Option* bonusSimulate =
        bonus->add_option("--simulate", bonusOptions.simulate, "Also play this many real games per room")
            ->check(CLI::Range(1, 10000000));
    CLI::Option* bonusSeed = bonus->add_option("--seed", bonusOptions.seed, "Seed of --simulate (random when absent)");
    // A seed without --simulate is rejected as a usage error, because the exact figures use no
    // random numbers.
    bonusSeed->needs(bonusSimulate);
    bonus->add_option("--content-dir", bonusContentDir, "Content folder (default: the game's own)");

    // The parser reports a request for help by throwing as well, with exit code 0, and app.exit
    // then prints the text. Real errors become one line on stderr and exit code 2 in place of the
    // library's own codes.
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        if (e.get_exit_code() == 0) return app.exit(e);  // --help
        std::fprintf(stderr, "keno-rtp: %s (see keno-rtp --help)\n", e.what());
        return kUsageError;
    }

    // A subcommand converts to true when it was named on the command line, so at most one of these
    // branches runs.
    if (*exact) return printExact(exactBet, exactJson);
    if (*check) return printCheck(checkContentDir);
    if (*goals) {
        GameContent content;
        std::vector<std::string> errors;
        // Goals are drawn from the content, so a failed load ends the command before a seed is
        // chosen or anything reaches stdout.
        if (!loadContent(goalsContentDir, content, errors)) {
            for (const std::string& line : errors) std::fprintf(stderr, "%s\n", line.c_str());
            std::fprintf(stderr, "keno-rtp: the content in %s has problems (see keno-rtp check)\n",
                         goalsContentDir.c_str());
            return kContentError;
        }
        // Drawn only when --seed is absent. The table's heading prints the seed, so a random draw
        // can be repeated by passing that number back.
        if (goalsSeedOption->count() == 0) goalsSeed = std::random_device{}();
        return printGoals(content, goalsLevel, goalsSeed, goalsJson);
    }
    if (*bonus) {
        GameContent content;
        std::vector<std::string> errors;
        // The bonus rules and the rooms both come from the content, so nothing is computed when it
        // does not load cleanly.
        if (!loadContent(bonusContentDir, content, errors)) {
            for (const std::string& line : errors) std::fprintf(stderr, "%s\n", line.c_str());
            std::fprintf(stderr, "keno-rtp: the content in %s has problems (see keno-rtp check)\n",
                         bonusContentDir.c_str());
            return kContentError;
        }
        // A random_device value has 32 bits, so two are joined: the first is shifted into the
        // upper half and the second fills the lower. Values 1 and 2 give 0x100000002. The cast
        // must come before the shift, as shifting a 32-bit value by 32 is undefined.
        if (bonusSeed->count() == 0)
            bonusOptions.seed = (static_cast<std::uint64_t>(std::random_device{}()) << 32) ^ std::random_device{}();
        return printBonus(content, bonusOptions);
    }
    if (*simulate) {
        // The chosen seed is printed with the result in both output forms, so a run with a random
        // seed can be repeated.
        if (seedOption->count() == 0)
            simSeed = (static_cast<std::uint64_t>(std::random_device{}()) << 32) ^ std::random_device{}();
        return printSimulation(simPicks, simBet, simRounds, simSeed, simThreads, simJson);
    }
    // From here on the subcommand is rounds. The seed is settled first because runTableRounds uses
    // it for both the game's generator and the bonus player.
    if (roundsSeedOption->count() == 0) {
        roundsOptions.seed =
            (static_cast<std::uint64_t>(std::random_device{}()) << 32) ^ std::random_device{}();
    }
    // A value from findLocation is the exit code of a failure. On success it is empty and the room
    // has been stored in roundsOptions, ready for the run.
    if (locationOption->count() > 0) {
        if (std::optional<int> failed = findLocation(roundsContentDir, roundsLocation, roundsOptions))
            return *failed;
    }
    return printRounds(roundsOptions, roundsJson);
}
