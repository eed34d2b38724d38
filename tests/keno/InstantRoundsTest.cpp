// One seed, one set of picks: the rounds come out the same whether the balls fly at one frame rate
// or another, with whatever the looks draw from their own random stream in between, or whether the
// round runs instantly.
#include "KenoGameFixture.h"

#include "engine/widgets/Button.h"
#include "keno/KenoGameOddsContext.h"
#include "locations/minigames/MiniGamesContext.h"

#include <optional>
#include <random>
#include <sstream>

namespace {

enum class Pace { FRAMES_60, FRAMES_24_WITH_EFFECTS, INSTANT };

// Everything a rounds log line holds that the table decides. In the bonus room every round that
// lights a pick red opens the chests, played by pressing chests at random (a stream of the test's
// own) until the game ends: at the
// table's pace, or instantly the way the designers' tool plays them (the game's own objects only, in
// coarse steps).
std::vector<std::string> playSession(Pace pace, int rounds, bool bonusRoom = false) {
    engine::ManualClock clock;
    engine::ScopedClock clockScope(&clock);
    SaveCountingPreferences prefs;
    engine::Preferences::ScopedInstance prefsScope(&prefs);
    engine::Random::seed(31337);
    velmora::data::UserInfo::resetInstance();
    DailyGoalManager::resetInstance();
    TimedChallengeManager::resetInstance();
    KenoGame::setInstantRounds(pace == Pace::INSTANT);
    MiniGamesContext::setCurrent(MiniGamesContext{});

    std::vector<std::string> log;
    {
        engine::World world;
        auto* popups = world.instantiate<velmora::system::PopupManager>();
        KenoGame::create();
        KenoGame* table = KenoGame::instance();
        LocationContext room("Classic", Location::CLASSIC, 1, 10);
        if (bonusRoom) {
            room = LocationContext("Hrodijord", Location::HRODIJORD, 1, 10);
            room.setMiniGame(MiniGameContext(MiniGameContext::MiniGame::HRODIJORD,
                                             MiniGame::assetPathOf(MiniGameContext::MiniGame::HRODIJORD),
                                             {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
        }
        table->init(room);
        world.advanceFrames(2);
        if (bonusRoom) {
            KenoGameOddsContext odds;
            odds.miniGameOdds.assign(KenoGameOddsContext::ENTRIES, 1.0f);
            odds.miniGameRedOdds.assign(KenoGameOddsContext::ENTRIES, 1.0f);
            table->setOdds(odds);
        }
        KenoBoard* board = table->kenoBoard();
        // A level-up's forced win and the red balls are outcomes too: make both happen.
        table->setForceWinChance(0.5f);
        board->autoPick();
        std::vector<std::pair<int, bool>> lit;
        engine::ScopedConnection won(board->NumberWonEvent, [&](int n, bool red) { lit.emplace_back(n, red); });
        const double frame = pace == Pace::FRAMES_24_WITH_EFFECTS ? 1.0 / 24 : 1.0 / 60;
        auto user = [] { return velmora::data::UserInfo::instance(); };
        for (int r = 0; r < rounds; ++r) {
            if (r % 4 == 0) user()->setForceWin(3.0f);
            lit.clear();
            std::vector<std::string> bonusSteps;
            MiniGame* connected = nullptr;
            std::optional<engine::ScopedConnection> steps;
            std::mt19937 fingers(static_cast<unsigned>(r));
            table->play();
            for (int f = 0; f < 60 * 120 && table->state() != KenoGameState::PICKING_NUMBERS; ++f) {
                // What sparkles and spinning balls would take at this pace.
                if (pace == Pace::FRAMES_24_WITH_EFFECTS) engine::Random::cosmeticValue();
                MiniGame* game = MiniGame::instance();
                if (game == nullptr) {
                    world.tick(frame);
                    continue;
                }
                if (game != connected) {
                    connected = game;
                    steps.emplace(game->StepResolvedEvent, [&bonusSteps](const std::string& text, int won) {
                        bonusSteps.push_back(text + " " + std::to_string(won));
                    });
                }
                // Which chest a finger reaches changes nothing the game pays.
                if (auto buttons = engine::interactableButtons(game); !buttons.empty())
                    buttons[static_cast<std::size_t>(fingers() % buttons.size())]->click();
                if (pace == Pace::INSTANT) {
                    world.tickOnly(game, 0.05);
                } else {
                    world.tick(frame);
                }
            }
            EXPECT_EQ(table->state(), KenoGameState::PICKING_NUMBERS) << "round " << r;
            // The player reads a level-up until it closes itself, at any pace.
            // (A popup arrives a frame after it is asked for.)
            for (int f = 0, quiet = 0; f < 60 * 30 && quiet < 3; ++f) {
                world.tick(frame);
                quiet = popups->isAnyGamePopupOpenAndActive() ? 0 : quiet + 1;
            }
            std::ostringstream line;
            line << "picks";
            for (int n : board->selectedNumbers()) line << ' ' << n;
            line << " | drawn";
            for (int n : table->chosenNumbers()) line << ' ' << n;
            line << " | lit";
            for (auto [n, red] : lit) line << ' ' << n << (red ? "r" : "");
            line << " | payout " << table->currentPayout() << " coins " << user()->Coins() << " level "
                 << user()->Level() << " tickets " << user()->Tickets() << " plays " << user()->Plays();
            if (!bonusSteps.empty()) line << " | bonus";
            for (const std::string& step : bonusSteps) line << " / " << step;
            log.push_back(line.str());
            // Auto-pick between rounds draws from the outcome stream as a player's tap would.
            if (r % 3 == 2) board->autoPick();
        }
    }
    KenoGame::setInstantRounds(false);
    velmora::data::UserInfo::resetInstance();
    DailyGoalManager::resetInstance();
    TimedChallengeManager::resetInstance();
    return log;
}

}  // namespace

TEST(InstantRounds, SameSeedSameRoundsAtAnyPaceAndInstantly) {
    const std::vector<std::string> reference = playSession(Pace::FRAMES_60, 12);
    ASSERT_EQ(reference.size(), 12u);
    EXPECT_EQ(playSession(Pace::FRAMES_24_WITH_EFFECTS, 12), reference);
    EXPECT_EQ(playSession(Pace::INSTANT, 12), reference);
    // The session is not trivially the same round over and over.
    EXPECT_NE(reference.front(), reference.back());

    const std::vector<std::string> bonus = playSession(Pace::FRAMES_60, 3, true);
    ASSERT_EQ(bonus.size(), 3u);
    EXPECT_NE(bonus.front().find("| bonus / "), std::string::npos) << bonus.front();
    EXPECT_EQ(playSession(Pace::FRAMES_24_WITH_EFFECTS, 3, true), bonus);
    EXPECT_EQ(playSession(Pace::INSTANT, 3, true), bonus);
}
