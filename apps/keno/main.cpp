// The game. In a window it runs at real time with sound; --headless runs the real start-up, lobby and
// table on a fixed 60 fps step as fast as the machine allows, and the autoplay bot drives it through
// its own buttons.
#include "bot/AutoplayBot.h"
#include "AchievementScenes.h"
#include "ChallengeScenes.h"
#include "BonusScene.h"
#include "KenoOptions.h"
#include "NotificationScene.h"
#include "PopupArtWarmer.h"
#include "Sandboxes.h"
#include "RewardScenes.h"
#include "SaveJournal.h"
#include "ServiceScenes.h"
#include "TestHooks.h"
#include "StoreScenes.h"
#include "VisibleTexts.h"

#include "app/AppSettings.h"
#include "app/ContentDirectory.h"
#include "app/GameContent.h"
#include "app/GameScenes.h"
#include "app/LoginManager.h"
#include "app/MainGame.h"
#include "engine/Clock.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/World.h"
#include "engine/platform/DesktopAppInfo.h"
#include "engine/platform/DesktopNativeActivity.h"
#include "engine/platform/RelayPushService.h"
#include "engine/platform/DataDirectoryLock.h"
#include "engine/platform/SqlitePreferences.h"
#include "engine/widgets/EventSystem.h"
#include "goals/TimedChallengeManager.h"
#include "goals/DailyGoalManager.h"
#include "goals/DailyGoalsPopup.h"
#include "locations/AchievementsPopup.h"
#include "locations/MainLobby.h"
#include "hud/BottomHud.h"
#include "hud/TopHud.h"
#include "hud/HudBars.h"
#include "keno/BetSelectButton.h"
#include "keno/BigWinAnimation.h"
#include "keno/KenoGame.h"
#include "keno/KenoBoard.h"
#include "engine/widgets/Canvas.h"
#include "keno/MatchedNumbersPanel.h"
#include "locations/Location.h"
#include "profile/UserInfo.h"
#include "online/OfflineHttpClient.h"
#include "online/UUIDManager.h"
#include "online/VelmoraWebServices.h"
#include "store/AnalyticsManager.h"
#include "store/StorePopup.h"
#include "ui/ErrorPopup.h"
#include "util/EventsLog.h"
#include "util/SoundBank.h"
#include "util/Utils.h"

#if KENO_HAS_WINDOW
#include "engine/host/Renderer.h"
#include "engine/host/SdlAudio.h"
#include "engine/host/SdlHost.h"

#include <cairo.h>
#endif

#include <fmt/format.h>

#include <atomic>
#include <chrono>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <cmath>
#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

using velmora::system::GameScenes;
using velmora::system::GameSpeeds;
using velmora::system::GameState;
using velmora::system::LoginManager;
using velmora::system::MainGame;

// Sanitized builds: the font and text libraries keep process-wide caches they never free; they are not
// the game's leaks.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libpango-1.0.so\nleak:libpangoft2-1.0.so\nleak:libpangocairo-1.0.so\n"
           "leak:libharfbuzz.so\nleak:libglib-2.0.so\nleak:libgobject-2.0.so\nleak:libcairo.so\n"
           "leak:librsvg-2.so\nleak:libfreetype.so\nleak:libSDL2-2.0.so\nleak:libdbus-1.so\n";
}

namespace {

constexpr double kFrameSeconds = 1.0 / 60.0;
// Where the window was and how big, so the next launch opens the way the player left it.
constexpr const char* kWindowPlacementKey = "WindowPlacement";

volatile std::sig_atomic_t gStopSignal = 0;

extern "C" void onStopSignal(int signal) {
    gStopSignal = signal;
}

// A second start of the game on this data directory asks the running one to come forward.
volatile std::sig_atomic_t gRaiseRequested = 0;

extern "C" void onRaiseSignal(int) {
    gRaiseRequested = 1;
}

void installRaiseSignal() {
    struct sigaction action {};
    action.sa_handler = onRaiseSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGUSR1, &action, nullptr);
}

// False when another copy holds the data directory: it is told so (and asked to come forward) and
// this copy ends without opening the store.
bool lockDataDirectory(const KenoOptions& options, const std::filesystem::path& dataDir,
                       std::unique_ptr<engine::DataDirectoryLock>& lock) {
    engine::DataDirectoryLock::Holder holder;
    std::string error;
    lock = engine::DataDirectoryLock::acquire(dataDir, holder, error);
    if (lock) return true;
    if (!error.empty()) {
        std::fprintf(stderr, "keno: %s\n", error.c_str());
        return false;
    }
    const std::string message = "Velmora Keno is already running on " + dataDir.string() +
                                (holder.pid > 0 ? " (process " + std::to_string(holder.pid) + ")" : std::string()) +
                                "; only one copy can play on one profile at a time.";
    std::fprintf(stderr, "keno: %s\n", message.c_str());
    // Every holder handles the signal before it takes the lock, so it never ends one.
    const bool broughtForward = holder.pid > 1 && ::kill(holder.pid, SIGUSR1) == 0;
#if KENO_HAS_WINDOW
    if (!options.headless && !broughtForward) engine::SdlHost::showMessage("Velmora Keno", message);
#else
    (void)options;
    (void)broughtForward;
#endif
    return false;
}

void installStopSignals() {
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

engine::LogLevel logLevelFrom(const std::string& name) {
    if (name == "debug") return engine::LogLevel::DEBUG;
    if (name == "warn") return engine::LogLevel::WARN;
    if (name == "error") return engine::LogLevel::ERROR;
    return engine::LogLevel::INFO;
}

// Resident memory of this process in MB, from /proc (0 where there is none).
double residentMegabytes() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            double kb = 0;
            status >> kb;
            return kb / 1024.0;
        }
        status.ignore(4096, '\n');
    }
    return 0;
}

double msSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Rasters come and go by the thousand (a count-up makes one per value it rolls through) and the heap
// keeps the pages of freed ones in its gaps unless told to give them back: every ten seconds of
// frames it is, for about a millisecond.
void releaseFreedMemory(std::uint64_t frame) {
#if defined(__GLIBC__)
    if (frame % 600 == 0) malloc_trim(0);
#else
    (void)frame;
#endif
}

// Everything that lives in the world, in an order that lets it shut down cleanly: the world's last
// objects may still save into the preference store, which the caller keeps alive past this.
int runGame(const KenoOptions& options, const GameContent& content,
            std::chrono::steady_clock::time_point wallStart) {
    // Headless game time runs ahead of the wall clock; the game's clock follows game time so timers
    // on it (collects, goals) agree with what the player would have seen.
    engine::ManualClock clock((options.startTimeMs ? *options.startTimeMs : engine::SystemClock().nowUtcMs()) +
                             std::llround(options.clockSkewSeconds * 1000.0));
    const std::int64_t clockStart = clock.nowUtcMs();
    engine::ScopedClock useClock(&clock);

    bool quitRequested = false;
    engine::DesktopNativeActivity activity;
    activity.setQuitHook([&quitRequested] { quitRequested = true; });
    engine::NativeActivity::setInstance(&activity);

    engine::World world;
    engine::EventSystem events(world);

    std::unique_ptr<engine::HttpClient> http;
    if (options.offline) {
        http = std::make_unique<OfflineHttpClient>(world.dispatcher());
    } else {
        http = VelmoraWebServices::createHttpClient(world.dispatcher());
    }
    VelmoraWebServices::instance()->setHttpClient(http.get());
    if (!options.server.empty()) VelmoraWebServices::instance()->setBaseUrl(options.server);
    if (!options.badgeUrlPrefix.empty()) TimedChallengeManager::setBadgeUrlPrefix(options.badgeUrlPrefix);

    // Push messages come through the game server's relay on a connection of their own, so a waiting
    // long-poll never counts as a game request in the headless pacing below.
    std::unique_ptr<engine::RelayPushService> push;
    if (!options.offline && !options.noPush) {
        push = std::make_unique<engine::RelayPushService>(
            [] {
                engine::RelayPushService::Options relay;
                relay.baseUrl = VelmoraWebServices::instance()->serverUrl();
                while (!relay.baseUrl.empty() && relay.baseUrl.back() == '/') relay.baseUrl.pop_back();
                relay.baseUrl += "/push/v1";
                relay.device = UUIDManager::device();
                relay.authorization = "Device " + UUIDManager::deviceSecret();
                return relay;
            },
            world.dispatcher());
        engine::PushService::setInstance(push.get());
    }

    HudBars::install();
    DailyGoalManager::instance()->setTierRewards(content.dailyGoalsTierOneReward, content.dailyGoalsTierTwoReward);
    StorePopup::installOpenHooks();
    GameScenes::registerLoadingScene(world);
    GameScenes::registerMainScene(world, content.mainGameContent(), content.popups);
    world.loadScene(GameScenes::LOADING_SCENE);

    std::unique_ptr<AutoplayBot> bot;
    if (options.autoplay()) {
        AutoplayBot::Options botOptions;
        botOptions.rounds = options.autoplayRounds;
        botOptions.location = options.location;
        botOptions.picks = options.picks;
        botOptions.bet = options.bet;
        botOptions.summaryFile = options.summaryFile;
        botOptions.roundsLogFile = options.roundsLogFile;
        botOptions.seed = options.seed.value_or(0);
        botOptions.claimGoals = options.claimGoals;
        botOptions.powerup = options.powerup;
        botOptions.collect = options.collect;
        botOptions.doubleDip = options.doubleDip;
        botOptions.buys = options.buys;
        bot = std::make_unique<AutoplayBot>(world, botOptions);
        if (bot->roundsLogFailed()) {
            std::fprintf(stderr, "keno: cannot write the rounds log %s\n", options.roundsLogFile.c_str());
            VelmoraWebServices::instance()->setHttpClient(nullptr);
            return EXIT_FAILURE_RUNTIME;
        }
    }

    std::unique_ptr<TestHooks::EventsWatcher> eventsWatcher;
    if (!options.eventsLogFile.empty()) {
        std::string why;
        if (!EventsLog::open(options.eventsLogFile, [&world] { return world.time().time; }, &why)) {
            std::fprintf(stderr, "keno: cannot write the events log %s: %s\n", options.eventsLogFile.c_str(),
                         why.c_str());
            VelmoraWebServices::instance()->setHttpClient(nullptr);
            return EXIT_FAILURE_RUNTIME;
        }
        eventsWatcher = std::make_unique<TestHooks::EventsWatcher>();
    }

    installStopSignals();
    bool speedApplied = !options.speed.has_value();
    bool lobbyReported = false;
    bool lobbyUsableReported = false;
    bool timeUp = false;
    AutoplayBot::Outcome outcome = AutoplayBot::Outcome::RUNNING;

#if KENO_HAS_WINDOW
    engine::Renderer::Options renderOptions;
    renderOptions.rasterCacheBytes = static_cast<std::size_t>(AppSettings::instance()->rasterCacheMegabytes()) << 20;
    renderOptions.rasterWorker = true;
    renderOptions.resolveArt = [](const std::string& sprite) {
        const std::string file = ContentDirectory::file(sprite);
        return std::filesystem::exists(file) ? file : std::string();
    };
    engine::Renderer renderer(renderOptions);
    // Once the lobby is up, every screen's art is made ahead on the renderer's worker: what the
    // world holds (inactive screens included), each popup's layout, and every half second whatever
    // new the world has built since (a table's overlays, a bonus game's pieces).
    PopupArtWarmer popupWarmer(renderer);
    bool popupsWarmed = false;
    std::uint64_t lastWarmFrame = 0;
    auto warmAhead = [&](int w, int h) {
        if (!popupsWarmed) popupsWarmed = !popupWarmer.warmNext(w, h);
        const auto frame = static_cast<std::uint64_t>(world.time().frameCount);
        // Every screen's art, a thirtieth of it a frame: all of it at once cost one frame in thirty
        // most of a millisecond.
        renderer.warmPart(world, w, h, 30);
        if (frame >= lastWarmFrame + 30) {
            lastWarmFrame = frame;
            // A tap on a room's tile opens its table in that frame: its backdrop, tinted for the
            // room, is made ahead for the rooms the player can open, the last one played first.
            KenoGame* table = KenoGame::instance();
            MainGame* game = MainGame::instance();
            if (table != nullptr && table->backgroundImage != nullptr && game != nullptr &&
                game->state() == GameState::MAIN_LOBBY) {
                // The room --location names is opened straight from the lobby (autoplay, scenes),
                // locked or not: it comes first.
                const std::string& asked = options.location;
                std::vector<const LocationContext*> rooms;
                for (const LocationContext& room : content.locations) {
                    if (!room.isLocked() || room.displayName() == asked) rooms.push_back(&room);
                }
                const int last = engine::Preferences::instance() != nullptr
                                     ? engine::Preferences::instance()->getInt(MainGame::LAST_LOCATION_KEY, -1)
                                     : -1;
                std::stable_partition(rooms.begin(), rooms.end(), [last](const LocationContext* room) {
                    return static_cast<int>(room->location()) == last;
                });
                std::stable_partition(rooms.begin(), rooms.end(),
                                      [&asked](const LocationContext* room) { return room->displayName() == asked; });
                for (const LocationContext* room : rooms) {
                    if (!renderer.warmAs(*table->backgroundImage, room->background(), room->backgroundColor(), w, h))
                        break;
                }
            }
        }
    };
    bool screenshotTaken = false;
    auto takeScreenshot = [&](const std::string& path, int w, int h) {
        if (renderer.writePng(world, path, w, h)) std::printf("keno: screenshot %s\n", path.c_str());
    };
    // F12 and the developer tool write to the data folder's Screenshots, as the game always has.
    Utils::setScreenshotHook([&](const std::string& path, int superSize) {
        return renderer.writePng(world, path, 2208 / 2 * std::max(1, superSize), 1242 / 2 * std::max(1, superSize));
    });
#endif

    // --scene: set up one screen once the lobby is usable.
    bool sceneStarted = false;
    double sceneTableTime = -1;
    bool sceneOverlayShown = false;
    BonusScene bonusScene(world, options.location, options.bonusTaps);
    bool sceneFailed = false;
    auto driveScene = [&](MainGame* game) {
        if (options.scene.empty() || game == nullptr || !lobbyUsableReported || sceneFailed) return;
        if (ChallengeScenes::handles(options.scene)) {
            if (!sceneStarted) sceneStarted = ChallengeScenes::drive(options.scene);
            return;
        }
        if (AchievementScenes::handles(options.scene)) {
            if (!sceneStarted) sceneStarted = AchievementScenes::drive(options.scene, world);
            return;
        }
        if (options.scene == "bonus") {
            std::string why;
            if (!bonusScene.drive(game, why)) {
                sceneFailed = true;
                std::fprintf(stderr, "keno: --scene bonus: %s\n", why.c_str());
            }
            return;
        }
        if (!sceneStarted) {
            sceneStarted = true;
            if (options.scene == "daily-goals") {
                DailyGoalsPopup::open();
            } else if (options.scene == "achievements") {
                AchievementsPopup::open(game->getLocationContext(Location::CLASSIC));
            } else if (options.scene == "notification") {
                std::string why;
                if (!startNotificationScene(why)) {
                    sceneFailed = true;
                    std::fprintf(stderr, "keno: --scene notification: %s\n", why.c_str());
                }
            } else if (RewardScenes::isRewardScene(options.scene)) {
                RewardScenes::start(options.scene);
            } else if (options.scene == "error") {
                velmora::system::ErrorPopup::showMessage("Connection lost",
                                        "We could not reach the game server.\nYour coins are safe on this device.");
            } else if (startServiceScene(options.scene)) {
            } else if (isStoreScene(options.scene)) {
                startStoreScene(options.scene);
            } else {
                game->startKenoGame(game->getLocationContext(Location::CLASSIC));
            }
            return;
        }
        if (options.scene == "paytable" && !sceneOverlayShown) {
            KenoGame* table = KenoGame::instance();
            if (table == nullptr || game->state() != GameState::IN_GAME || table->kenoBoard() == nullptr) return;
            if (sceneTableTime < 0) sceneTableTime = world.time().time;
            if (world.time().time - sceneTableTime < 1.0) return;
            sceneOverlayShown = true;
            for (int n = 1; n <= 3; ++n) table->kenoBoard()->selectNumber(n);
            if (auto* panel = table->canvas->findChild<MatchedNumbersPanel>("MatchedNumbersPanel")) panel->onPanelClick();
        }
        if (options.scene == "bet-panel" && !sceneOverlayShown) {
            KenoGame* table = KenoGame::instance();
            if (table == nullptr || game->state() != GameState::IN_GAME) return;
            if (sceneTableTime < 0) sceneTableTime = world.time().time;
            if (world.time().time - sceneTableTime < 1.0) return;
            sceneOverlayShown = true;
            if (auto* bet = table->canvas->findInChildren<BetSelectButton>()) bet->show(true);
        }
        RewardScenes::drive(options.scene);
        if (options.scene == "big-win" && !sceneOverlayShown) {
            KenoGame* table = KenoGame::instance();
            if (table == nullptr || game->state() != GameState::IN_GAME) return;
            if (sceneTableTime < 0) sceneTableTime = world.time().time;
            if (world.time().time - sceneTableTime >= 1.0 && table->bigWinAnimation != nullptr) {
                sceneOverlayShown = true;
                // As the table awards a big round: the credit, the overlay, then the event the bar counts with.
                velmora::data::UserInfo::instance()->setCoins(velmora::data::UserInfo::instance()->Coins() + 2500);
                table->bigWinAnimation->init(2500, false, false, {});
                table->BigWinEvent.raise(2500, false);
            }
        }
    };

    // Everything the program checks after each frame; false ends the run.
    auto afterTick = [&]() -> bool {
        clock.set(clockStart + std::llround(world.time().time * 1000.0));
        MainGame* game = MainGame::instance();
        if (!speedApplied && game != nullptr) {
            game->settingsContext().setGameSpeed(
                *options.speed == KenoOptions::Speed::FAST ? GameSpeeds::FAST : GameSpeeds::NORMAL);
            speedApplied = true;
        }
        if (!lobbyReported && game != nullptr && game->state() == GameState::MAIN_LOBBY) {
            lobbyReported = true;
            engine::Log::info("keno: lobby up after {:.1f} ms wall, {} frames", msSince(wallStart),
                              world.time().frameCount);
        }
        if (lobbyReported && !lobbyUsableReported &&
            (LoginManager::instance() == nullptr || !LoginManager::instance()->isShowing())) {
            lobbyUsableReported = true;
            engine::Log::info("keno: loading screen gone after {:.1f} ms wall, {:.2f} s game time",
                              msSince(wallStart), world.time().time);
        }
        driveScene(game);
        if (eventsWatcher) eventsWatcher->afterFrame();
        if (sceneFailed) return false;
#if KENO_HAS_WINDOW
        if (!options.screenshotFile.empty() && !screenshotTaken && options.screenshotAt &&
            world.time().time + 1e-9 >= *options.screenshotAt) {
            screenshotTaken = true;
            takeScreenshot(options.screenshotFile, options.screenshotWidth, options.screenshotHeight);
            if (!options.textsFile.empty() && !writeVisibleTexts(world, options.textsFile))
                std::fprintf(stderr, "keno: cannot write the texts %s\n", options.textsFile.c_str());
            // A screenshot on its own is the whole job; with the bot it captures a round in progress.
            if (!bot && !options.seconds) return false;
        }
#endif
        if (bot) {
            outcome = bot->afterFrame();
            if (outcome != AutoplayBot::Outcome::RUNNING) return false;
        }
        if (options.seconds && world.time().time + 1e-9 >= *options.seconds) {
            timeUp = true;
            return false;
        }
        return gStopSignal == 0 && !quitRequested;
    };

    bool ranInWindow = false;
#if KENO_HAS_WINDOW
    if (!options.headless) {
        engine::SdlHost host;
        std::string why;
        engine::SdlHost::Options windowOptions;
        engine::Preferences* prefs = engine::Preferences::instance();
        if (prefs != nullptr && prefs->hasKey(kWindowPlacementKey))
            windowOptions.placement = engine::SdlHost::Placement::fromText(prefs->getString(kWindowPlacementKey));
        // The game's sounds take a tenth of a second to make: they are made beside the window opening
        // and the loading screen's first frames, and join the audio before the main scene (the first
        // to play a sound) is built.
        std::vector<std::pair<std::string, std::vector<float>>> clips;
        std::atomic<bool> soundsMade{false};
        std::thread makeSounds([&clips, &content, &soundsMade] {
            auto make = [&clips](const std::string& name) {
                clips.emplace_back(name, SoundBank::synthesize(name, engine::SdlAudio::kSampleRate));
            };
            for (const std::string& name : SoundBank::clipNames()) make(name);
            make(SoundBank::kVideoLoopClip);
            for (const LocationContext& location : content.locations) {
                for (const std::string& name : location.locationSounds().ballSounds()) make(name);
            }
            soundsMade = true;
        });
        engine::SdlAudio audio;
        bool audioOpen = false;
        auto installSounds = [&](bool wait) {
            if (!makeSounds.joinable() || (!wait && !soundsMade)) return;
            makeSounds.join();
            if (audioOpen) {
                for (auto& [name, samples] : clips) audio.addClip(name, std::move(samples));
                engine::Audio::setInstance(&audio);
            }
            clips.clear();
        };
        if (host.open(windowOptions, why)) {
            ranInWindow = true;
            audioOpen = audio.open();
            engine::SdlHost::Callbacks callbacks;
            bool windowWarmed = false;
            bool lobbyPrefetched = false;
            double warmMs = 0;
            int windowTicks = 0;
            callbacks.afterTick = [&]() -> bool {
                // The first frame is drawn right after the first tick.
                if (++windowTicks == 2)
                    engine::Log::info("keno: first frame shown after {:.1f} ms wall", msSince(wallStart));
                if (gRaiseRequested != 0) {
                    gRaiseRequested = 0;
                    host.raise();
                }
                const bool go = afterTick();
                releaseFreedMemory(static_cast<std::uint64_t>(world.time().frameCount));
                // While the loading screen still shows: every screen's art, at the window's size, a few
                // milliseconds a frame so that the loading screen keeps moving.
                if (lobbyReported) {
                    int w = 0, h = 0;
                    host.outputSize(w, h);
                    if (!lobbyPrefetched) {
                        // What the loading screen uncovers first goes ahead of every other screen's art.
                        lobbyPrefetched = true;
                        const engine::Object* uncovered[] = {MainLobby::instance(), TopHud::instance(),
                                                             BottomHud::instance()};
                        for (const engine::Object* shown : uncovered) {
                            if (shown != nullptr) renderer.prefetch(renderer.plan(*shown, w, h));
                        }
                    }
                    if (!windowWarmed) {
                        const auto warmStart = std::chrono::steady_clock::now();
                        windowWarmed = renderer.warm(world, w, h, 6.0);
                        warmMs += msSince(warmStart);
                        if (windowWarmed)
                            engine::Log::info("keno: art of every screen queued at {}x{} in {:.0f} ms ({} to make)", w,
                                              h, warmMs, renderer.rastersInFlight());
                    } else {
                        warmAhead(w, h);
                    }
                }
                return go;
            };
            callbacks.beforeFrame = [&]() -> bool {
                const LoginManager* login = LoginManager::instance();
                installSounds(login == nullptr ? world.time().frameCount > 0
                                               : login->state() == velmora::system::LoadingState::SCENE);
                return true;
            };
            callbacks.onScreenshotKey = [] { Utils::takeScreenShot(); };
            // The loading screen's backdrop takes a good part of the first second to make: the
            // loading sequence runs meanwhile, and the screen shows once it is whole.
            renderer.holdUntilWhole();
            host.run(world, renderer, callbacks);
            installSounds(true);
            engine::Audio::setInstance(nullptr);
            if (prefs != nullptr && host.placement().valid())
                prefs->setString(kWindowPlacementKey, host.placement().toText());
        } else {
            installSounds(true);
            std::fprintf(stderr, "keno: no display (%s); running headless\n", why.c_str());
        }
    }
#endif
    if (!ranInWindow) {
        if (!options.headless && !KENO_HAS_WINDOW) {
            std::fprintf(stderr, "keno: built without a window; running headless in real time\n");
        }
        auto lastFrameWall = std::chrono::steady_clock::now();
        const bool realTime = options.realtime || (!options.headless && !KENO_HAS_WINDOW);
#if KENO_HAS_WINDOW
        cairo_surface_t* statsSurface = nullptr;
        if (options.frameStatsWidth > 0)
            statsSurface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, options.frameStatsWidth, options.frameStatsHeight);
#endif
        std::vector<double> frameMs;
        double lobbyRss = 0;
        [[maybe_unused]] bool warmed = false;
        while (gStopSignal == 0 && !quitRequested) {
            // Headless frames run as fast as the machine goes, except while a server request is out:
            // then at the real frame rate, so waiting on the network costs the game no more time than
            // on a phone (the offline client answers on the next frame and needs no pacing).
            // With --frame-stats, the loading screen runs at the window's pace (it is not measured, and
            // the art made ahead meanwhile has the time a player's loading screen gives it), and so
            // does a frame that left a faint piece out for the renderer's worker, and one while the
            // worker makes art asked for ahead of a screen (the window's frames give it that time).
            bool paced = false;
#if KENO_HAS_WINDOW
            paced = statsSurface != nullptr &&
                    (!lobbyUsableReported || renderer.awaitingRasters() || renderer.prefetching());
#endif
            if (realTime || paced || (!options.offline && http->pendingCount() > 0)) {
                std::this_thread::sleep_until(lastFrameWall +
                                              std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                  std::chrono::duration<double>(kFrameSeconds)));
            }
            lastFrameWall = std::chrono::steady_clock::now();
            const auto frameStart = std::chrono::steady_clock::now();
            world.tick(kFrameSeconds);
            releaseFreedMemory(static_cast<std::uint64_t>(world.time().frameCount));
#if KENO_HAS_WINDOW
            if (statsSurface != nullptr) {
                // The art of every screen is rasterised while the loading screen still shows, as
                // the window does; the figures count the frames after it.
                if (lobbyReported && !warmed) {
                    warmed = true;
                    renderer.warm(world, options.frameStatsWidth, options.frameStatsHeight);
                } else if (warmed) {
                    warmAhead(options.frameStatsWidth, options.frameStatsHeight);
                }
                // As the window draws: only what changed since the frame before.
                cairo_t* cr = cairo_create(statsSurface);
                renderer.drawChanges(world, cr, options.frameStatsWidth, options.frameStatsHeight);
                cairo_destroy(cr);
                if (lobbyUsableReported) {
                    frameMs.push_back(msSince(frameStart));
                    if (lobbyRss == 0) lobbyRss = residentMegabytes();
                }
            }
#endif
            if (!afterTick()) break;
        }
#if KENO_HAS_WINDOW
        if (statsSurface != nullptr) cairo_surface_destroy(statsSurface);
#endif
        if (!frameMs.empty()) {
            double rasterMb = 0;
#if KENO_HAS_WINDOW
            rasterMb = static_cast<double>(renderer.cachedRasterBytes()) / (1 << 20);
#endif
            std::sort(frameMs.begin(), frameMs.end());
            auto at = [&](double q) { return frameMs[std::min(frameMs.size() - 1, static_cast<std::size_t>(q * frameMs.size()))]; };
            const auto slow = std::count_if(frameMs.begin(), frameMs.end(), [](double ms) { return ms > 16.0; });
            std::printf("keno: %zu frames (update + render) at %dx%d: p50 %.2f ms, p99 %.2f ms, max %.2f ms, "
                        "%ld over 16 ms; resident %.0f MB at the start, %.0f MB at the end (rasters %.0f MB)\n",
                        frameMs.size(), options.frameStatsWidth, options.frameStatsHeight, at(0.5), at(0.99),
                        frameMs.back(), static_cast<long>(slow), lobbyRss, residentMegabytes(), rasterMb);
        }
    }
#if KENO_HAS_WINDOW
    if (!options.screenshotFile.empty() && !screenshotTaken) {
        takeScreenshot(options.screenshotFile, options.screenshotWidth, options.screenshotHeight);
        if (!options.textsFile.empty() && !writeVisibleTexts(world, options.textsFile))
            std::fprintf(stderr, "keno: cannot write the texts %s\n", options.textsFile.c_str());
    }
    Utils::setScreenshotHook(nullptr);
#endif

    // Leaving is a pause that never resumes: the profile is saved the same way.
    world.setApplicationPaused(true);
    if (engine::Preferences* prefs = engine::Preferences::instance()) prefs->save();

    int code = sceneFailed ? EXIT_USAGE : EXIT_OK;
    std::string outcomeText = "completed";
    if (bot) {
        const int played = bot->roundsPlayed();
        if (gStopSignal != 0) {
            outcomeText = "stopped";
        } else if (outcome == AutoplayBot::Outcome::OUT_OF_COINS) {
            outcomeText = "out_of_coins";
            std::fprintf(stderr, "keno: out of coins after %d rounds\n", played);
            code = EXIT_OUT_OF_COINS;
        } else if (outcome == AutoplayBot::Outcome::FAILED) {
            outcomeText = "failed";
            std::fprintf(stderr, "keno: autoplay failed after %d rounds: %s\n", played,
                         bot->failure().c_str());
            code = EXIT_FAILURE_RUNTIME;
        } else if (timeUp || quitRequested) {
            outcomeText = "stopped";
            std::fprintf(stderr, "keno: stopped after %d of %d rounds (%s)\n", played, options.autoplayRounds,
                         timeUp ? "--seconds reached" : "the game was closed");
            code = EXIT_FAILURE_RUNTIME;
        }
        std::string error;
        if (!bot->writeSummary(outcomeText, &error)) {
            std::fprintf(stderr, "keno: %s\n", error.c_str());
            code = EXIT_FAILURE_RUNTIME;
        }
        if (bot->roundsLogFailed()) {
            std::fprintf(stderr, "keno: the rounds log %s could not be written\n",
                         options.roundsLogFile.c_str());
            code = EXIT_FAILURE_RUNTIME;
        }
        if (code == EXIT_OK && outcome == AutoplayBot::Outcome::DONE) {
            std::printf("keno: %d rounds played in %.1f s of game time\n", played, world.time().time);
        }
    }
    if (gStopSignal != 0) engine::Log::info("keno: signal {} received; saved and stopping", int(gStopSignal));

    bot.reset();
    if (push) {
        push->stop();
        engine::PushService::setInstance(nullptr);
    }
    eventsWatcher.reset();
    EventsLog::close();
    VelmoraWebServices::instance()->setHttpClient(nullptr);
    http.reset();
    engine::NativeActivity::setInstance(nullptr);
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    const auto wallStart = std::chrono::steady_clock::now();
#if defined(__GLIBC__)
    // Rasters come and go by the megabyte: a fixed threshold keeps every one of them in its own
    // mapping, handed back when it is freed, instead of the threshold creeping up and the heap
    // keeping the pages of rasters long gone.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
    KenoOptions options;
    if (std::optional<int> code = parseKenoOptions(argc, argv, options)) return *code;
    engine::Log::setMinimumLevel(logLevelFrom(options.logLevel));

    if (!options.contentDir.empty()) ContentDirectory::setPath(options.contentDir);
    GameContent content;
    std::vector<std::string> errors;
    if (!GameContent::load(ContentDirectory::path(), content, errors)) {
        for (const std::string& line : errors) std::fprintf(stderr, "keno: %s\n", line.c_str());
        std::fprintf(stderr, "keno: the content in %s was refused\n", ContentDirectory::path().c_str());
        return EXIT_FAILURE_RUNTIME;
    }
    ServiceContent::setCurrent(content.service);

    engine::DesktopAppInfo appInfo(options.dataDir);
    engine::AppInfo::setInstance(&appInfo);
    const std::filesystem::path dataDir = appInfo.dataDirectory();
    if (!options.urlLogFile.empty()) {
        const std::string urlLog = options.urlLogFile;
        appInfo.setUrlOpener([urlLog](const std::string& url) {
            std::ofstream out(urlLog, std::ios::app);
            out << url << '\n';
            return static_cast<bool>(out.flush());
        });
    }

    if (options.seed) engine::Random::seed(*options.seed);

    installRaiseSignal();
    std::unique_ptr<engine::DataDirectoryLock> dataDirLock;
    if (!lockDataDirectory(options, dataDir, dataDirLock)) {
        engine::AppInfo::setInstance(nullptr);
        return EXIT_FAILURE_RUNTIME;
    }

    int code = EXIT_OK;
    {
        engine::SqlitePreferences store((dataDir / "prefs.db").string());
        std::unique_ptr<SaveJournal> journal;
        if (!options.saveLogFile.empty()) journal = std::make_unique<SaveJournal>(store, options.saveLogFile);
        engine::Preferences::setInstance(journal ? static_cast<engine::Preferences*>(journal.get()) : &store);
        std::optional<int> early;
        if (options.printDeviceId) {
            early = TestHooks::printDeviceId();
        } else if (!options.profileFile.empty()) {
            early = TestHooks::seedProfile(store, options.profileFile);
        }
        if (early) {
            engine::Preferences::setInstance(nullptr);
            engine::AppInfo::setInstance(nullptr);
            return *early;
        }

        Sandboxes sandboxes(options, content, dataDir);
        code = runGame(options, content, wallStart);

        engine::Preferences::setInstance(nullptr);
    }
    engine::AppInfo::setInstance(nullptr);
    return code;
}
