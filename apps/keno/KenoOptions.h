#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What the keno program was asked to do, from its command line.
struct KenoOptions {
    enum class Speed : int { NORMAL = 0, FAST = 1 };

    bool headless = false;
    // Empty: the XDG data directory.
    std::string dataDir;
    // Empty: the content folder the build knows (or KENO_CONTENT_DIR).
    std::string contentDir;
    // Empty: the server of the content's settings.json (or KENO_SERVER).
    std::string server;
    bool offline = false;
    // Game-time limit; none by default.
    std::optional<double> seconds;
    // The ball-draw speed setting for this run; the saved one when not given.
    std::optional<Speed> speed;
    std::optional<std::uint64_t> seed;
    std::string logLevel = "info";

    // Autoplay: rounds > 0 turns the bot on.
    int autoplayRounds = 0;
    std::string location;
    int picks = 0;
    int bet = 0;
    std::string summaryFile;
    std::string roundsLogFile;
    std::string saveLogFile;
    // Autoplay: keep a powerup running.
    bool powerup = false;
    // --scene bonus: taps the game resolves before the frame is taken.
    int bonusTaps = 0;
    // Autoplay, before the rounds: the free collect and the double dip.
    bool collect = false;
    bool doubleDip = false;
    // The game clock runs this many seconds off the device's (negative: set back).
    double clockSkewSeconds = 0;

    // Headless screenshot: the frame at game time `screenshotAt` (the last frame when not given) as a
    // PNG of screenshotWidth × screenshotHeight pixels.
    std::string screenshotFile;
    std::optional<double> screenshotAt;
    int screenshotWidth = 1104;
    int screenshotHeight = 621;
    // Puts the game into one screen for screenshots: "table" (the classic room, no round), "big-win"
    // (the table with the big-win overlay), "error" (the message box over the lobby) or "bonus" (the
    // bonus game of --location, opened over its table, after --bonus-taps resolved taps). Empty: none.
    std::string scene;
    // With --screenshot: the visible labels' texts, top to bottom, as a JSON array.
    std::string textsFile;
    // The game clock starts at this UTC instant (ms since 1970); the system clock when not given.
    std::optional<long long> startTimeMs;
    // Autoplay: whenever a goal waits, open and close the goals screen (which turns in and claims).
    bool claimGoals = false;
    // Headless: also render every frame offscreen at this size and report frame times (0: off).
    int frameStatsWidth = 0;
    int frameStatsHeight = 0;
    // Headless frames paced to the wall clock, for timing against a real server.
    bool realtime = false;
    // URLs the game asks the system to open are appended here, one a line, instead of launched.
    std::string urlLogFile;
    // No push messages this run.
    bool noPush = false;

    // Start from this profile document when the data directory holds none (a refusal when it does).
    std::string profileFile;
    // The badge pictures' folder; empty: the settings file's, else <server>/content/Badges/.
    std::string badgeUrlPrefix;
    // Print this install's device identity and stop.
    bool printDeviceId = false;
    // One JSON line per game event (popups, loading and post-login states, credits, challenges, pushes).
    std::string eventsLogFile;
    // How the sandbox store and ad network answer this run (empty: the setting, else "ask" / "fill").
    std::string storeOutcome;
    std::string ads;
    // Autoplay: store packs bought before the rounds, in order, through the store's own tiles.
    std::vector<std::string> buys;

    bool autoplay() const { return autoplayRounds > 0; }
};

// Exit codes of the program.
enum KenoExitCode : int {
    EXIT_OK = 0,
    // Something went wrong at run time: content refused, an autoplay that could not go on, a file
    // that could not be written.
    EXIT_FAILURE_RUNTIME = 1,
    EXIT_USAGE = 2,
    EXIT_OUT_OF_COINS = 3,
};

// Parses the command line. Returns an exit code when the program should stop at once (help: 0,
// a bad command line: 2, with the reason and the usage printed to stderr), nothing to go on.
std::optional<int> parseKenoOptions(int argc, char** argv, KenoOptions& out);
