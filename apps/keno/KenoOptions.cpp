/*
 * Turns the command line into a KenoOptions in three stages. First every option is declared with
 * its own check and its ties to other options; then CLI11 parses, writing plain values straight
 * into the result and the rest into locals; last come the rules that depend on an option's value,
 * and the locals are converted and copied over. An empty return means the program goes on, a code
 * means it stops with it. On a usage error the result may already be partly filled, so it is not
 * to be used.
 */
#include "KenoOptions.h"

#include "VisibleTexts.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <iostream>
#include <map>

std::optional<int> parseKenoOptions(int argc, char** argv, KenoOptions& out) {
    CLI::App app{"Velmora Keno"};
    app.get_formatter()->column_width(34);
    app.footer(
        "Exit codes: 0 done (also after SIGTERM/SIGINT, which save first), 1 run-time failure, 2 bad "
        "command line, 3 autoplay out of coins.");

    app.add_flag("--headless", out.headless, "no window: a fixed 60 fps step, as fast as the machine goes");
    app.add_option("--data-dir", out.dataDir, "where the profile and settings are kept (default: XDG data)");
    app.add_option("--content-dir", out.contentDir, "the game's content folder")
        ->check(CLI::ExistingDirectory);
    // A CLI11 check returns an empty string to accept a value and the error text to refuse it.
    auto* server =
        app.add_option("--server", out.server, "base URL of keno-server, e.g. http://127.0.0.1:8787")
            ->check(
                [](const std::string& url) {
                    const bool web = url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
                    return web && url.find_first_of(" \t\r\n") == std::string::npos
                               ? std::string()
                               : std::string("must be an http:// or https:// address");
                },
                "URL");
    auto* offline =
        app.add_flag("--offline", out.offline, "no server: every request fails as a transport error");
    // Whichever of the two comes first on the command line, giving both is a usage error.
    server->excludes(offline);
    offline->excludes(server);

    // The target is a std::optional, so the value lands in a local first and is copied after the
    // parse only if the option was counted. That keeps "not given" apart from every real value.
    // Speed, seed, screenshot time, sizes and start time go the same way.
    double seconds = 0;
    auto* secondsOption =
        app.add_option("--seconds", seconds, "stop after this much game time")->check(CLI::PositiveNumber);
    std::string speed;
    auto* speedOption =
        app.add_option("--speed", speed, "ball-draw speed setting, normal or fast (kept for later runs)")
            ->check(CLI::IsMember({"normal", "fast"}));
    // The 0 here is no default seed: --seed 0 sets the seed to 0, while leaving the option out
    // leaves it empty.
    std::uint64_t seed = 0;
    auto* seedOption = app.add_option("--seed", seed, "seed of the game's random numbers");
    app.add_option("--log-level", out.logLevel, "debug, info, warn or error")
        ->check(CLI::IsMember({"debug", "info", "warn", "error"}));

    // Zero and negative counts are refused here, so after a good parse out.autoplay() is true
    // exactly when the option was given.
    auto* autoplay = app.add_option("--autoplay", out.autoplayRounds,
                                    "play this many rounds through the table's own buttons")
                         ->check(CLI::PositiveNumber);
    auto* location = app.add_option("--location", out.location,
                                    "autoplay, --scene bonus: the location's display name");
    // Both ends are allowed: 1 and 80 pass, 0 and 81 are usage errors.
    auto* picks = app.add_option("--picks", out.picks, "autoplay: numbers to pick")->check(CLI::Range(1, 80));
    auto* bet = app.add_option("--bet", out.bet, "autoplay: bet per round")->check(CLI::PositiveNumber);
    auto* summary = app.add_option("--summary", out.summaryFile, "autoplay: write a JSON summary here");
    auto* roundsLog = app.add_option("--rounds-log", out.roundsLogFile, "autoplay: one JSON line per round");
    auto* powerup = app.add_flag("--powerup", out.powerup, "autoplay: keep a powerup running while the player has one");
    auto* bonusTaps = app.add_option("--bonus-taps", out.bonusTaps,
                                     "--scene bonus: resolved taps to make in the bonus game before the frame")
                          ->check(CLI::NonNegativeNumber);
    app.add_option("--save-log", out.saveLogFile,
                   "one JSON line per profile save, written just before the save is stored");
    auto* collect = app.add_flag("--collect", out.collect, "autoplay: take the free collect before the rounds");
    auto* doubleDip = app.add_flag("--double-dip", out.doubleDip,
                                   "autoplay: then take the double dip (a video for a second collect)");
    app.add_option("--clock-skew", out.clockSkewSeconds,
                   "run the game clock this many seconds off the device's (negative: set back)");
    auto* screenshot = app.add_option("--screenshot", out.screenshotFile, "write a PNG of one frame here");
    double at = 0;
    auto* atOption = app.add_option("--at", at, "screenshot: the game time of the frame, in seconds")
                         ->check(CLI::NonNegativeNumber);
    // A frame time means nothing without a frame to write, so --at alone fails in the parse.
    atOption->needs(screenshot);
    std::string size;
    auto* sizeOption = app.add_option("--screenshot-size", size, "screenshot: WIDTHxHEIGHT in pixels (1104x621)");
    sizeOption->needs(screenshot);
    // The list has to hold every name the scene code answers to, such as those in
    // ChallengeScenes::handles and RewardScenes::isRewardScene. A new scene that is missing here
    // is refused as a usage error before its code is reached.
    auto* sceneOption = app.add_option("--scene", out.scene,
                                       "screenshots: table, big-win, error, wheel, wheel-spin, reward, "
                                       "reward-collect, gift, piggy, store, store-powerups, payment-sheet, ad and the service screens "
                                       "(support, support-faq, settings, how-to-play, how-to-play-last, opt-in, save-reminder, "
                                       "rate-us, update-prompt, update-rewarded, update-force, push-notif), bonus and the challenge screens "
                                       "(challenges, challenge-badges, challenge-reward) and daily-goals, achievements, notification, paytable, bet-panel, achievement-level-up, coin-flight")
                            ->check(CLI::IsMember({"table", "big-win", "error", "wheel", "wheel-spin", "reward",
                                                   "reward-collect", "gift", "piggy", "store", "store-powerups",
                                                   "payment-sheet", "ad", "support", "support-faq", "settings",
                                                   "how-to-play", "how-to-play-last", "opt-in", "save-reminder",
                                                   "rate-us", "update-prompt", "update-rewarded", "update-force",
                                                   "push-notif", "bonus", "challenges",
                                                   "challenge-badges", "challenge-reward", "daily-goals",
                                                   "achievements", "notification", "paytable", "bet-panel",
                                                   "achievement-level-up", "coin-flight"}));
    app.add_option("--store-outcome", out.storeOutcome,
                   "sandbox store: ask, success, cancel, fail, pending, unavailable, kill-after-pay or "
                   "kill-before-consume")
        ->check(CLI::IsMember({"ask", "success", "cancel", "fail", "pending", "unavailable", "kill-after-pay",
                               "kill-before-consume"}));
    app.add_option("--ads", out.ads, "sandbox ad network: fill, no-fill, fail, expire or silent")
        ->check(CLI::IsMember({"fill", "no-fill", "fail", "expire", "silent"}));
    // Each --buy takes one value and repeats add up in the order given: --buy a --buy b gives a,
    // then b.
    auto* buy = app.add_option("--buy", out.buys, "autoplay: buy this store pack before the rounds (repeatable; piggy1 through the piggy bank)")
                    ->expected(1)
                    ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    auto* textsOption = app.add_option("--texts", out.textsFile,
                                       "screenshot: write the visible texts, top to bottom, as a JSON array here");
    textsOption->needs(screenshot);
    std::string startTime;
    // The check only tests that the text can be read and drops the milliseconds. The text is
    // parsed again once the command line as a whole has been accepted.
    auto* startTimeOption =
        app.add_option("--start-time", startTime, "the game clock starts at this UTC instant, e.g. 2027-01-10T18:52:46Z")
            ->check(
                [](const std::string& text) {
                    long long ms = 0;
                    return parseIsoInstant(text, ms) ? std::string()
                                                     : std::string("must be an ISO 8601 instant like 2027-01-10T18:52:46Z");
                },
                "ISO8601");
    auto* claimGoals = app.add_flag("--claim-goals", out.claimGoals,
                                    "autoplay: open and close the goals screen whenever a goal waits (turns in, claims)");
    std::string frameStats;
    auto* frameStatsOption = app.add_option("--frame-stats", frameStats,
                                            "headless: render every frame offscreen at WIDTHxHEIGHT and report frame times");
    app.add_flag("--realtime", out.realtime, "headless: frames at wall-clock pace (timing against a real server)");
    app.add_option("--url-log", out.urlLogFile, "append every URL the game opens to this file instead of opening it");
    app.add_flag("--no-push", out.noPush, "do not receive push messages this run");
    app.add_option("--profile", out.profileFile,
                   "start from this profile document (JSON) when the data directory has none")
        ->check(CLI::ExistingFile);
    // The same test as for --server. It runs only on a value that was given, so the empty default
    // stays valid and keeps its meaning.
    app.add_option("--badge-url-prefix", out.badgeUrlPrefix,
                   "where the challenge badge pictures are (default: <server>/content/Badges/)")
        ->check([](const std::string& url) {
            const bool web = url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
            return web && url.find_first_of(" \t\r\n") == std::string::npos ? std::string()
                                                                              : std::string("must be an http:// or https:// address");
        });
    app.add_flag("--device-id", out.printDeviceId, "print this install's device identity and exit");
    app.add_option("--events-log", out.eventsLogFile,
                   "one JSON line per game event: popups, loading and post-login states, credits, challenges, "
                   "pushes");
    // The autoplay cannot start without a room, a number of picks and a bet, so it demands all
    // three.
    for (CLI::Option* needed : {location, picks, bet}) autoplay->needs(needed);
    sceneOption->excludes(autoplay);
    autoplay->excludes(sceneOption);
    // With the loop above, picks and bet need the autoplay and the autoplay needs them, so they
    // come together or not at all. --location is left out of this list because a scene may use it
    // too; its rule is tested after the parse.
    for (CLI::Option* part : {picks, bet, summary, roundsLog, powerup, collect, doubleDip, buy, claimGoals})
        part->needs(autoplay);
    // This asks only for some scene. That it must be the bonus scene depends on the option's
    // value, which is known only after the parse.
    bonusTaps->needs(sceneOption);

    try {
        // Help and errors both leave the parse as exceptions. The two help types derive from
        // CLI::ParseError, so they have to be caught before it, or asking for help would end as a
        // usage error.
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::cout << app.help();
        return EXIT_OK;
    } catch (const CLI::CallForAllHelp&) {
        std::cout << app.help("", CLI::AppFormatMode::All);
        return EXIT_OK;
    } catch (const CLI::ParseError& e) {
        std::cerr << "keno: " << e.what() << "\n\n" << app.help();
        // The program's own code is returned instead of the one CLI11 attaches to the error, so
        // every bad command line ends with 2.
        return EXIT_USAGE;
    }

    // --location belongs to the autoplay and to the bonus-game scene, which needs it.
    const bool bonusScene = out.scene == "bonus";
    // For example --scene table --location X passes the parse, as both options are valid alone,
    // and is refused here.
    if (location->count() > 0 && !out.autoplay() && !bonusScene) {
        std::cerr << "keno: --location needs --autoplay or --scene bonus\n";
        return EXIT_USAGE;
    }
    // The autoplay's own need for a location does not cover this case, since a scene and the
    // autoplay exclude each other.
    if (bonusScene && location->count() == 0) {
        std::cerr << "keno: --scene bonus needs --location (the room whose bonus game to show)\n";
        return EXIT_USAGE;
    }
    if (bonusTaps->count() > 0 && !bonusScene) {
        std::cerr << "keno: --bonus-taps belongs to --scene bonus\n";
        return EXIT_USAGE;
    }
    // From here on count() tells whether an option was given; what was not given keeps the default
    // from KenoOptions.
    if (secondsOption->count() > 0) out.seconds = seconds;
    // The membership check let only two words through, so whatever is not fast is normal.
    if (speedOption->count() > 0)
        out.speed = speed == "fast" ? KenoOptions::Speed::FAST : KenoOptions::Speed::NORMAL;
    if (seedOption->count() > 0) out.seed = seed;
    if (atOption->count() > 0) out.screenshotAt = at;
    if (startTimeOption->count() > 0) {
        long long ms = 0;
        // The result can be ignored: the option's check has already accepted this same text.
        parseIsoInstant(startTime, ms);
        out.startTimeMs = ms;
    }
    if (sizeOption->count() > 0) {
        int w = 0, h = 0;
        char x = 0;
        // All three parts must be read: 1104x621 gives 1104, x and 621, while 1104x gives only two
        // and 1104*621 fails on the separator. %c does not skip blanks, so a space before the x is
        // refused as well. Each side may be 16 to 8192, both included, so 16x16 passes and
        // 8193x621 does not.
        if (std::sscanf(size.c_str(), "%d%c%d", &w, &x, &h) != 3 || x != 'x' || w < 16 || h < 16 || w > 8192 ||
            h > 8192) {
            std::cerr << "keno: --screenshot-size must look like 1104x621\n";
            return EXIT_USAGE;
        }
        out.screenshotWidth = w;
        out.screenshotHeight = h;
    }
    // Same form and limits as the screenshot size. Without the option both sides stay 0, which
    // means no frame statistics.
    if (frameStatsOption->count() > 0) {
        int w = 0, h = 0;
        char x = 0;
        if (std::sscanf(frameStats.c_str(), "%d%c%d", &w, &x, &h) != 3 || x != 'x' || w < 16 || h < 16 || w > 8192 ||
            h > 8192) {
            std::cerr << "keno: --frame-stats must look like 1280x720\n";
            return EXIT_USAGE;
        }
        out.frameStatsWidth = w;
        out.frameStatsHeight = h;
    }
    return std::nullopt;
}
