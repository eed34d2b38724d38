// One seed, one set of picks: the rounds come out the same whether the balls fly at one frame rate
// or another, with whatever the looks draw from their own random stream in between, or whether the
// round runs instantly.
#include "KenoGameFixture.h"

#include <sstream>

namespace {

enum class Pace { FRAMES_60, FRAMES_24_WITH_EFFECTS, INSTANT };

// Everything a rounds log line holds that the table decides.
std::vector<std::string> playSession(Pace pace, int rounds) {
    engine::ManualClock clock;
    engine::ScopedClock clockScope(&clock);
    SaveCountingPreferences prefs;
    engine::Preferences::ScopedInstance prefsScope(&prefs);
    engine::Random::seed(31337);
    velmora::data::UserInfo::resetInstance();
    DailyGoalManager::resetInstance();
    TimedChallengeManager::resetInstance();
    KenoGame::setInstantRounds(pace == Pace::INSTANT);

    std::vector<std::string> log;
    {
        engine::World world;
        auto* popups = world.instantiate<velmora::system::PopupManager>();
        KenoGame::create();
        KenoGame* table = KenoGame::instance();
        table->init(LocationContext("Classic", Location::CLASSIC, 1, 10));
        world.advanceFrames(2);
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
            table->play();
            for (int f = 0; f < 60 * 120 && table->state() != KenoGameState::PICKING_NUMBERS; ++f) {
                // What sparkles and spinning balls would take at this pace.
                if (pace == Pace::FRAMES_24_WITH_EFFECTS) engine::Random::cosmeticValue();
                world.tick(frame);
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
}
