/*
 * Plays the eight bonus games by tapping and advancing time, and compares winnings, counters,
 * sounds and pictures with the rules in MiniGameRules. Most tests run many seeds, because the seed
 * decides how a game goes, and collect the endings in a set to prove that the seeds really differ.
 * Listeners on the step event record each resolved tap, which ties taps to results. Plain tests
 * without a world check the pay arithmetic, the exact chances and the synthesized sounds. The last
 * test keeps every document saved during a round and restarts from each one.
 */
#include "MiniGamesFixture.h"

#include "engine/Json.h"
#include "engine/Tween.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Label.h"
#include "locations/minigames/CaravanMiniGame.h"
#include "locations/minigames/CaravanMiniGameRock.h"
#include "locations/minigames/CityMiniGame.h"
#include "locations/minigames/CityMiniGameLamp.h"
#include "locations/minigames/DinoMiniGame.h"
#include "locations/minigames/DinoMiniGameEgg.h"
#include "locations/minigames/FishMiniGame.h"
#include "locations/minigames/HrodiMiniGame.h"
#include "locations/minigames/HrodiMiniGameChest.h"
#include "locations/minigames/MiniGameFishItem.h"
#include "locations/minigames/PonyMiniGame.h"
#include "locations/minigames/PonyMiniGameItem.h"
#include "locations/minigames/SpaceMiniGame.h"
#include "locations/minigames/SpaceMiniGamePlanet.h"
#include "locations/minigames/TreeMiniGame.h"
#include "keno/KenoBoard.h"
#include "keno/RoundInFlight.h"
#include "profile/JournalPreferences.h"

#include <algorithm>
#include <filesystem>
#include <set>

namespace {

// Entry i pays i + 1 bets, so a payout reveals which entry was read: four bets can come from index
// 3 alone.
const std::vector<float> kRising = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};

// The objects of a family game a player can tap now.
std::vector<engine::Button*> tappable(MiniGame* game) {
    // A game holds one family's objects, so the other loops find nothing. The state is not looked
    // at: objects are listed even during a flight, which the test of a second tap relies on.
    std::vector<engine::Button*> out;
    // Planets have one more condition than the rest: they must belong to the round being played.
    for (auto* p : MiniGamesTest::all<SpaceMiniGamePlanet>(game))
        if (!p->wasSelected() && p->_round == game->currentRound()) out.push_back(p);
    for (auto* l : MiniGamesTest::all<CityMiniGameLamp>(game))
        if (!l->selected()) out.push_back(l);
    for (auto* r : MiniGamesTest::all<CaravanMiniGameRock>(game))
        if (!r->selected()) out.push_back(r);
    for (auto* e : MiniGamesTest::all<DinoMiniGameEgg>(game))
        if (!e->selected()) out.push_back(e);
    for (auto* c : MiniGamesTest::all<HrodiMiniGameChest>(game))
        if (!c->selected()) out.push_back(c);
    return out;
}

// Holds the counter suffixes of one family: success goes up with each success, completion once
// when the game is played through to its last success.
struct FamilyCase {
    MiniGameContext::MiniGame kind;
    const char* success;
    const char* completion;
};

}  // namespace

// Every art path a game's layout shows is a picture in content/.
TEST_F(MiniGamesTest, EveryGameOpensWithItsOwnArt) {
    // The kinds are walked by number, so this loop depends on the eight games keeping the values 1
    // to 8.
    for (int k = 1; k <= 8; ++k) {
        const auto kind = static_cast<M>(k);
        SCOPED_TRACE(toString(kind));
        MiniGame* game = open(kind, kRising);
        ASSERT_NE(game, nullptr);
        // The fish pick deals its first school at once; the others wait for the first tap.
        EXPECT_EQ(game->state(), kind == M::SEA_OF_TREASURES ? MiniGame::MiniGameState::PLAYING : MiniGame::MiniGameState::NONE);
        EXPECT_EQ(game->winningsTextLabel()->text(), "Current Winnings: 0 coins!");
        if (auto* fishGame = dynamic_cast<FishMiniGame*>(game)) {
            // The first school: fishRounds[0] + 1 fish, each a different picture.
            std::set<std::string> pictures;
            int shown = 0;
            for (MiniGameFishItem* f : fishGame->fish) {
                // The list also holds fish that are not part of this school; those are inactive
                // and must not be counted.
                if (!f->activeSelf()) continue;
                ++shown;
                pictures.insert(f->fishImage->sprite());
            }
            EXPECT_EQ(shown, MiniGamesContext::current().fishRounds[0] + 1);
            EXPECT_EQ(pictures.size(), static_cast<std::size_t>(shown));
        }
        for (engine::Image* image : all<engine::Image>(game)) {
            if (image->sprite().empty()) continue;
            EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(KENO_CONTENT_DIR) / image->sprite())) << image->sprite();
        }
        // Destroyed without being played or ended, so the callback has to come from the teardown.
        // The frame after it frees the slot for the next kind.
        game->destroy();
        world.advanceFrames(1);
        EXPECT_EQ(completions, 1) << "a game torn down early still hands back";
        EXPECT_EQ(MiniGame::instance(), nullptr);
    }
}

// The family's rules over many seeded games: the first tap wins, each success pays the entry the
// game's own rule reads, the counters follow, and the end accepts no tap.
TEST_F(MiniGamesTest, PickAnObjectGamesPayTheEntryTheirSuccessesReach) {
    const FamilyCase cases[] = {
        {M::OMEGA_CENTAURI, "_ship", "_station"}, {M::THE_LOST_CITY, "_treasure", "_found"},
        {M::CARAVAN, "_lifter", "_builder"},      {M::NEANDERTHAL, "_found", "_frenzy"},
        {M::HRODIJORD, "_steal", "_thief"},
    };
    for (const FamilyCase& c : cases) {
        std::set<int> seenSuccesses;
        for (std::uint64_t seed = 1; seed <= 40; ++seed) {
            SCOPED_TRACE(std::string(toString(c.kind)) + " seed " + std::to_string(seed));
            // Counters start from 0 for each seed, so the values checked at the end come from a
            // single game.
            velmora::data::UserInfo::resetInstance();
            audio.clear();
            MiniGame* game = open(c.kind, kRising, seed);
            ASSERT_NE(game, nullptr);
            std::vector<std::string> steps;
            // Scoped to one pass of the loop, so the connection is dropped before the local steps
            // vector it writes to goes away.
            engine::ScopedConnection stepped(game->StepResolvedEvent,
                                             [&](const std::string& text, int) { steps.push_back(text); });
            int successes = 0;
            while (!game->gameEnded() && MiniGame::instance() == game) {
                std::vector<engine::Button*> open = tappable(game);
                ASSERT_FALSE(open.empty());
                const std::size_t before = steps.size();
                // The seed also varies which object is tapped, while staying repeatable: seed 7
                // with five open objects takes index 2.
                ASSERT_TRUE(tap(open[seed % open.size()]));
                waitWhilePlaying(game);
                // A step may report after the state has changed, and the game may end before its
                // last report; the extra 2.5 s lets it arrive before the count is checked.
                if (game->gameEnded() || steps.size() == before) world.advance(2.5);
                ASSERT_EQ(steps.size(), before + 1);
                if (game->totalPoints() > successes) {
                    successes = game->totalPoints();
                    // Winnings are replaced by the entry reached and not summed. Four caravan
                    // finds read index 3 and pay 4 bets in all, not 1 + 2 + 3 + 4 = 10.
                    EXPECT_EQ(game->totalWinnings(),
                              pay(kRising, MiniGameRules::familyMultiplierIndex(c.kind, successes)));
                }
                if (steps.size() == 1) {
                    EXPECT_EQ(successes, 1) << "the first tap always succeeds";
                }
                // A game still PLAYING after its step was reported takes no more picks, so the
                // loop leaves the rest to finish().
                if (game->gameEnded() || (game->state() == MiniGame::MiniGameState::PLAYING && steps.size() > before))
                    break;
            }
            // Nothing is taken after the end.
            std::vector<engine::Button*> left = tappable(game);
            if (!left.empty()) tap(left.front());
            ASSERT_TRUE(finish());
            // A game that stops short has one extra step, the failing one. In the caravan, which
            // ends at four finds, two finds take 3 steps, while all four take exactly 4.
            EXPECT_EQ(steps.size(), static_cast<std::size_t>(successes) +
                                        (successes < MiniGameRules::familySuccessesToEnd(c.kind) ? 1 : 0));
            EXPECT_EQ(*result, pay(kRising, MiniGameRules::familyMultiplierIndex(c.kind, successes)));
            EXPECT_EQ(counter(c.success), successes);
            EXPECT_EQ(counter(c.completion), successes == MiniGameRules::familySuccessesToEnd(c.kind) ? 1 : 0);
            if (c.kind == M::THE_LOST_CITY) {
                // The city plays no right or wrong sounds.
                EXPECT_EQ(timesHeard("RIGHT"), 0);
                EXPECT_EQ(timesHeard("WRONG"), 0);
            }
            seenSuccesses.insert(successes);
        }
        // Without this the test could pass with each seed giving the same short game, leaving the
        // higher entries unchecked.
        EXPECT_GE(seenSuccesses.size(), 3u) << toString(c.kind) << ": the seeds should reach several endings";
    }
}

TEST_F(MiniGamesTest, ATapWhileAFlightIsOnUsesNothingUp) {
    for (M kind : {M::OMEGA_CENTAURI, M::THE_LOST_CITY}) {
        SCOPED_TRACE(toString(kind));
        MiniGame* game = open(kind, kRising);
        std::vector<engine::Button*> open = tappable(game);
        ASSERT_GE(open.size(), 2u);
        ASSERT_TRUE(tap(open[0]));
        ASSERT_EQ(game->state(), MiniGame::MiniGameState::PLAYING);
        // Just one of the two casts succeeds, depending on the game, and the null checks below
        // choose the matching expectations.
        auto* secondPlanet = dynamic_cast<SpaceMiniGamePlanet*>(open[1]);
        auto* secondLamp = dynamic_cast<CityMiniGameLamp*>(open[1]);
        // The picture is remembered because a refused tap must not even change how the planet
        // looks.
        const std::string spriteBefore = secondPlanet != nullptr ? secondPlanet->planetImage->sprite() : "";
        tap(open[1]);
        if (secondPlanet != nullptr) {
            EXPECT_FALSE(secondPlanet->wasSelected());
            EXPECT_EQ(secondPlanet->planetImage->sprite(), spriteBefore);
        }
        if (secondLamp != nullptr) {
            EXPECT_FALSE(secondLamp->selected());
            EXPECT_FALSE(secondLamp->goodGenie->activeSelf());
            EXPECT_FALSE(secondLamp->badGenie->activeSelf());
        }
        // Torn down in mid-flight; the frame that follows lets the next kind open.
        game->destroy();
        world.advanceFrames(1);
    }
}

TEST_F(MiniGamesTest, TheFirstRoundsPlanetsLookReadyWhenTheGameOpens) {
    auto* game = open<SpaceMiniGame>(M::OMEGA_CENTAURI, kRising);
    ASSERT_NE(game, nullptr);
    for (SpaceMiniGamePlanet* planet : all<SpaceMiniGamePlanet>(game)) {
        // Round 0 must already show its ready picture before any tap, and later rounds their
        // normal one.
        EXPECT_EQ(planet->planetImage->sprite(), planet->_round == 0 ? planet->readySprite : planet->normalSprite);
    }
    // A planet of a later round takes no tap.
    for (SpaceMiniGamePlanet* planet : all<SpaceMiniGamePlanet>(game)) {
        if (planet->_round == 0) continue;
        tap(planet);
        EXPECT_FALSE(planet->wasSelected());
        // One planet of a later round is enough to prove the rule.
        break;
    }
}

TEST_F(MiniGamesTest, TheCaravansEndRevealTurnsARockNobodyTapped) {
    // Four finds have a chance of 0.4 x 0.4 x 0.4 = 0.064, so about 25 of 400 seeds should get
    // there. The test returns at the first one.
    for (std::uint64_t seed = 1; seed <= 400; ++seed) {
        auto* game = open<CaravanMiniGame>(M::CARAVAN, kRising, seed);
        std::vector<CaravanMiniGameRock*> tapped;
        while (!game->gameEnded() && game->state() != MiniGame::MiniGameState::PLAYING) {
            CaravanMiniGameRock* next = nullptr;
            // Keeps the first rock that has not been picked. With none left next stays null, tap()
            // returns false and the assertion stops the test.
            for (CaravanMiniGameRock* r : game->rocks)
                if (!r->selected()) next = next == nullptr ? r : next;
            ASSERT_TRUE(tap(next));
            tapped.push_back(next);
        }
        // This seed ended too early; closing the game and running a frame frees the slot for the
        // next seed.
        if (game->totalPoints() < 4) {
            game->destroy();
            world.advanceFrames(1);
            continue;
        }
        // The last rock lifted still shows its gold; the first untouched one shows the scorpion.
        EXPECT_EQ(tapped.back()->rockImage->sprite(), tapped.back()->goldSprite);
        int revealed = 0;
        for (CaravanMiniGameRock* r : game->rocks) {
            // Tapped rocks are skipped, so a scorpion can only be counted on a rock that the
            // player left alone.
            if (std::find(tapped.begin(), tapped.end(), r) != tapped.end()) continue;
            if (r->rockImage->sprite() == r->scorpionSprite) ++revealed;
        }
        EXPECT_EQ(revealed, 1);
        // User data is not reset between seeds here, so a value of 1 also shows that the shorter
        // games before this one did not raise the counter.
        EXPECT_EQ(counter("_builder"), 1);
        ASSERT_TRUE(finish());
        EXPECT_EQ(*result, pay(kRising, 3));
        return;
    }
    FAIL() << "no seed reached four finds";
}

TEST_F(MiniGamesTest, PonyRacesScoreTheirPlacesAndPayByPoints) {
    std::set<int> pointsSeen;
    for (std::uint64_t seed = 1; seed <= 30; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        velmora::data::UserInfo::resetInstance();
        audio.clear();
        auto* game = open<PonyMiniGame>(M::FRONTIER, kRising, seed);
        ASSERT_NE(game, nullptr);
        std::vector<std::string> places;
        engine::ScopedConnection stepped(game->StepResolvedEvent,
                                         [&](const std::string& text, int) { places.push_back(text); });
        for (int race = 0; race < 3; ++race) {
            // The ponies can be chosen only while their container is shown, so each race first
            // waits for it, up to 10 s.
            for (double t = 0; t < 10 && !game->ponySelectContainer->activeSelf(); t += 0.1) world.advance(0.1);
            engine::Object* button = game->ponySelectContainer->children()[static_cast<std::size_t>(seed % 6)].get();
            ASSERT_TRUE(tap(button));
            // A second tap while racing starts nothing.
            tap(button);
            std::set<std::string> held;
            // Read right after the tap, long before the race resolves: the places are already
            // dealt out by then, with no two runners sharing one.
            for (PonyMiniGameItem* runner : game->ponyObjects) held.insert(runner->place());
            EXPECT_EQ(held.size(), 6u) << "each place is held by exactly one runner";
            // The two waits bracket the finish: no result yet after 4.4 s, and exactly one more by
            // 5.6 s.
            world.advance(4.4);
            EXPECT_TRUE(places.size() == static_cast<std::size_t>(race)) << "the race ends with the sixth runner";
            world.advance(1.2);
            ASSERT_EQ(places.size(), static_cast<std::size_t>(race) + 1);
        }
        ASSERT_TRUE(finish());
        int points = 0, top = 0;
        for (std::size_t i = 0; i < places.size(); ++i) {
            // The step text starts with the place, so everything before the first space is cut out
            // and turned into an index from 0, where 0 to 2 are the top three.
            const std::string place = places[i].substr(0, places[i].find(' '));
            const int index = PonyMiniGameItem::placeToInt(place);
            if (i == 0) {
                EXPECT_LE(index, 2) << "the first race ends in the top three";
            }
            points += MiniGameRules::ponyPoints(index);
            top += index <= 2 ? 1 : 0;
        }
        // Points choose the entry one below their number: 5 points read index 4 and pay 5 bets.
        // The total must therefore be at least 1.
        EXPECT_EQ(*result, pay(kRising, points - 1));
        // Raised once per game, and only when all three races ended in the top three.
        EXPECT_EQ(counter("_whisperer"), top == 3 ? 1 : 0);
        EXPECT_EQ(timesHeard("FRONTIER_GALLOP"), 3);
        pointsSeen.insert(points);
    }
    EXPECT_GE(pointsSeen.size(), 4u);
}

TEST_F(MiniGamesTest, FishCatchesAddUpAndTheGameEndsAfterTheLastRound) {
    MiniGamesContext content;
    // Three picks in the first round and two in the second match the five multipliers and the five
    // passes below. Rounds show one fish more than fishRounds says, so 3 and 4.
    content.fishRounds = {2, 3};
    content.roundTotals = {3, 2};
    content.fishOdds = {1, 1};
    // Has to be set before open(), because the fish game deals its first school while it opens.
    MiniGamesContext::setCurrent(content);
    auto* game = open<FishMiniGame>(M::SEA_OF_TREASURES, {1, 2, 2.1f, 4, 5});
    ASSERT_NE(game, nullptr);
    std::vector<int> roundsAtFed;
    // Connected after round 0 was announced, so the first value stored is the counter at the start
    // of the second round.
    game->RoundStartedEvent.add([&](int) { roundsAtFed.push_back(counter("_fed")); });
    std::vector<std::string> overlays;
    for (int pick = 0; pick < 5; ++pick) {
        // While the container is moving the school is not ready for a tap.
        for (double t = 0; t < 5 && engine::Tween::isTweening(game->fishContainer); t += 0.1) world.advance(0.1);
        MiniGameFishItem* target = nullptr;
        for (MiniGameFishItem* f : game->fish)
            if (target == nullptr && f->activeSelf() && f->interactable()) target = f;
        ASSERT_NE(target, nullptr) << "pick " << pick;
        ASSERT_TRUE(tap(target->button));
        // Tapping the same fish again changes nothing.
        tap(target->button);
        overlays.push_back(target->overlayText->text());
        // Gives the catch time to pay and, where the round is full, the next school time to begin.
        world.advance(1.6);
    }
    ASSERT_TRUE(finish());
    const int third = MiniGameRules::pay(2.1f, bet);
    EXPECT_EQ(overlays[2], "+" + std::to_string(third));
    // Here catches add up, each paid from its own entry. At a bet of 100 that is 100 + 200 + 210 +
    // 400 + 500 = 1410.
    EXPECT_EQ(*result, bet * 1 + bet * 2 + third + bet * 4 + bet * 5);
    EXPECT_EQ(counter("_fed"), 5);
    // The round moved on before the third catch counted as fed.
    ASSERT_GE(roundsAtFed.size(), 1u);
    // Three fish were caught in the first round, but the counter stands at 2 when the next round
    // starts, because the third is added after the change.
    EXPECT_EQ(roundsAtFed[0], 2);
}

TEST_F(MiniGamesTest, ALateRoundsFifthFishEndsTheGameUnpaidAndSaysSo) {
    MiniGamesContext content;
    // The third round would allow six picks, yet the game must stop at its fifth, so the limit
    // tested here is not the round's own total.
    content.fishRounds = {1, 1, 6};
    content.roundTotals = {1, 1, 6};
    content.fishOdds = {1, 1, 1};
    MiniGamesContext::setCurrent(content);
    auto* game = open<FishMiniGame>(M::SEA_OF_TREASURES, {1, 1, 1, 1, 1, 1});
    ASSERT_NE(game, nullptr);
    std::vector<std::string> overlays;
    // The cap of ten picks keeps the test from running on if the game fails to end.
    while (MiniGame::instance() == game && !game->gameEnded() && overlays.size() < 10) {
        // Waits out both the moving school and the pause between rounds, checking first that the
        // game still exists.
        for (double t = 0; t < 5 && MiniGame::instance() == game &&
                           (engine::Tween::isTweening(game->fishContainer) ||
                            game->state() == MiniGame::MiniGameState::WAITING);
             t += 0.1)
            world.advance(0.1);
        if (MiniGame::instance() != game) break;
        MiniGameFishItem* target = nullptr;
        for (MiniGameFishItem* f : game->fish)
            if (target == nullptr && f->activeSelf() && f->interactable()) target = f;
        if (target == nullptr) break;
        ASSERT_TRUE(tap(target->button));
        overlays.push_back(target->overlayText->text());
    }
    ASSERT_TRUE(finish());
    // One pick in each of the first two rounds, four paid in the third, and its fifth ends the game.
    ASSERT_EQ(overlays.size(), 7u);
    // Index 5 is the sixth pick and the last one that pays.
    EXPECT_EQ(overlays[5], "+" + std::to_string(bet));
    EXPECT_EQ(overlays.back(), "Game Over!");
    // Picks paid: 1 + 1 + 4 = 6, each at one bet. The seventh shows the game-over text and adds
    // nothing.
    EXPECT_EQ(*result, 6 * bet);
}

TEST_F(MiniGamesTest, TheTreeGrowsFromTheFirstSpinAndCountsFullGrowthOnce) {
    std::set<int> endings;
    for (std::uint64_t seed = 1; seed <= 60; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        velmora::data::UserInfo::resetInstance();
        audio.clear();
        auto* game = open<TreeMiniGame>(M::OLD_GROVE, kRising, seed);
        ASSERT_NE(game, nullptr);
        std::vector<std::string> steps;
        engine::ScopedConnection stepped(game->StepResolvedEvent, [&](const std::string& s, int) { steps.push_back(s); });
        engine::Object* spin = nullptr;
        for (engine::Button* b : all<engine::Button>(game))
            if (b->name() == "SpinButton") spin = b;
        int reachedFour = 0, growth = 0;
        while (!game->gameEnded() && completions == 0) {
            // While the wheel turns a tap would be ignored, so time is advanced until the game
            // takes a spin again.
            if (game->state() == MiniGame::MiniGameState::PLAYING) {
                world.advance(0.1);
                continue;
            }
            // Kept so that reaching stage 4 can be told apart from already standing there.
            const int before = game->currentTree();
            const std::size_t stepsBefore = steps.size();
            ASSERT_TRUE(tap(spin));
            tap(spin);  // ignored while the wheel turns
            world.advance(2.2);
            ASSERT_EQ(steps.size(), stepsBefore + 1);
            if (stepsBefore == 0) {
                EXPECT_GT(game->currentTree(), 0) << "the first spin always grows";
            }
            // Counts arrivals at stage 4 and not spins spent on it, which is what the full growth
            // counter must match.
            if (game->currentTree() == 4 && before != 4) ++reachedFour;
            // Copied after each spin because the game may be gone once finish() returns.
            growth = game->currentTree();
            // A step text beginning with this roll is the failing spin; it plays the grove's own
            // wrong sound once and no further spin follows.
            if (steps.back().rfind("roll 1", 0) == 0) {
                EXPECT_EQ(timesHeard("TREE_WRONG"), 1);
                break;
            }
        }
        ASSERT_TRUE(finish());
        EXPECT_LE(game == nullptr ? 0 : static_cast<int>(steps.size()), 4);
        // The stage reached selects the entry one below it: stage 3 reads index 2 and pays 3 bets.
        EXPECT_EQ(*result, pay(kRising, growth - 1));
        EXPECT_EQ(counter("_full_growth"), reachedFour);
        EXPECT_EQ(counter("_grow"), growth);
        endings.insert(growth);
    }
    // At least four different final stages must occur, so the pay check covers more than one lucky
    // path.
    EXPECT_GE(endings.size(), 4u);
}

TEST(MiniGameRulesTest, PaysTheDecimalProductAndAddsWithoutOverflow) {
    // As a float 2.1 is slightly less than 2.1, and times 100 gives about 209.99999. Plain
    // truncation would pay 209, so the product must be taken on the decimal value. The same holds
    // for 0.29, which must give 29 and not 28.
    EXPECT_EQ(MiniGameRules::pay(2.1f, 100), 210);
    EXPECT_EQ(MiniGameRules::pay(0.29f, 100), 29);
    // A real fraction of a coin is dropped: 1.5 x 25 = 37.5 pays 37.
    EXPECT_EQ(MiniGameRules::pay(1.5f, 25), 37);
    // The product, 100,000,000,000,000, does not fit an int, so it stops at the largest value and
    // does not wrap to a negative payout.
    EXPECT_EQ(MiniGameRules::pay(100000, 1000000000), std::numeric_limits<int>::max());
    EXPECT_EQ(MiniGameRules::addClamped(std::numeric_limits<int>::max() - 1, 5), std::numeric_limits<int>::max());
    // The first spin never fails and never stands still.
    EXPECT_EQ(MiniGameRules::treeRoll(0, 1), 3);
    EXPECT_EQ(MiniGameRules::treeRoll(0, 2), 4);
    // After the first spin the draw is taken as it is, so a 1 stays a 1, while on the first spin 1
    // and 2 are lifted to 3 and 4.
    EXPECT_EQ(MiniGameRules::treeRoll(1, 1), 1);
}

TEST(MiniGameRulesTest, ExactDistributionsAreWholeAndMatchHandCounts) {
    MiniGamesContext content;
    for (int k = 1; k <= 8; ++k) {
        const auto kind = static_cast<MiniGameContext::MiniGame>(k);
        const MiniGameRules::Distribution d =
            MiniGameRules::exactDistribution(MiniGameContext(kind, "", kRising), content, 10);
        double sum = 0;
        // The chances of all outcomes must add up to 1; the small tolerance covers floating-point
        // rounding.
        for (const auto& [coins, chance] : d.outcomes) sum += chance;
        EXPECT_NEAR(sum, 1.0, 1e-12) << toString(kind);
    }
    // Caravan: one find 0.6, two 0.24, three 0.096, four 0.064; entries 0…3 of the list.
    const auto caravan = MiniGameRules::exactDistribution(MiniGameContext(MiniGameContext::MiniGame::CARAVAN, "", kRising), content, 10);
    // Each further find has a chance of 0.4, so two finds are 0.4 x 0.6 = 0.24 and three 0.4 x
    // 0.24 = 0.096. The mean is 10 x (0.6 + 0.48 + 0.288 + 0.256) = 16.24 coins.
    EXPECT_NEAR(caravan.mean(), 10 * (0.6 * 1 + 0.24 * 2 + 0.096 * 3 + 0.064 * 4), 1e-9);
    // A list too short for its rules has no distribution.
    EXPECT_TRUE(MiniGameRules::exactDistribution(MiniGameContext(MiniGameContext::MiniGame::FRONTIER, "", {1, 2}), content, 10)
                    .outcomes.empty());
}

TEST(MiniGameSoundsTest, TheGroveHasItsOwnWrongAndTheGallopLastsTheRace) {
    const int rate = 22050;
    EXPECT_NE(SoundBank::synthesize("TREE_WRONG", rate), SoundBank::synthesize("WRONG", rate));
    // At this rate 4.5 s is 99,225 samples, so the gallop cannot fall silent before a race of that
    // length is over.
    EXPECT_GE(SoundBank::synthesize("FRONTIER_GALLOP", rate).size(), static_cast<std::size_t>(4.5 * rate));
}

// A kill after any device write of a round whose red ball opened the chests: the next start pays what
// the round had reached when that write happened, once, and never more than the whole round.
TEST_F(MiniGamesTest, AChestRoundKilledAfterAnyWriteIsSettledOnce) {
    JournalPreferences journal;
    // Takes the place of the fixture's preferences for this test. It is declared after the journal
    // it points to, so it is removed first.
    engine::Preferences::ScopedInstance use{&journal};
    // The user data is rebuilt after the swap, so that its saves land in the journal.
    velmora::data::UserInfo::resetInstance();
    velmora::data::UserInfo* user = velmora::data::UserInfo::instance();
    user->setCoins(10000);
    user->saveToLocal();
    location = Location::HRODIJORD;
    LocationContext room("Hrodijord", Location::HRODIJORD, 1);
    room.setMiniGame(MiniGameContext(M::HRODIJORD, MiniGame::assetPathOf(M::HRODIJORD), kRising));
    table->init(room);
    world.advanceFrames(2);
    KenoGameOddsContext odds;
    // With all odds at 1 the round is sure to open the bonus game.
    odds.miniGameOdds.assign(KenoGameOddsContext::ENTRIES, 1.0f);
    odds.miniGameRedOdds.assign(KenoGameOddsContext::ENTRIES, 1.0f);
    table->setOdds(odds);
    for (int n = 1; n <= 5; ++n) table->kenoBoard()->selectNumber(n);
    const int before = user->Coins();
    const int stake = table->currentBetAmount();
    // Index of the newest document before play, so the slice below begins with the state in which
    // no round has started. The save above guarantees that there is one; with an empty journal the
    // subtraction would wrap.
    const std::size_t first = journal.documents.size() - 1;

    table->play();
    for (double t = 0; t < 60 && MiniGame::instance() == nullptr; t += 0.1) world.advance(0.1);
    MiniGame* game = MiniGame::instance();
    ASSERT_NE(game, nullptr);
    world.advance(0.5);
    // Seeded after the game has opened, so the draws of the Keno round do not affect the outcome
    // of the chests.
    engine::Random::seed(3);
    while (!game->gameEnded() && MiniGame::instance() == game) {
        std::vector<engine::Button*> chests = tappable(game);
        ASSERT_FALSE(chests.empty());
        ASSERT_TRUE(tap(chests.front()));
        waitWhilePlaying(game);
        world.advance(0.5);
    }
    // Returning to number picking marks the end of the whole round, after which the coins are
    // final.
    for (double t = 0; t < 60 && table->state() != KenoGameState::PICKING_NUMBERS; t += 0.1) world.advance(0.1);
    ASSERT_EQ(table->state(), KenoGameState::PICKING_NUMBERS);
    const int after = user->Coins();
    ASSERT_GT(after, before - stake);

    // Copied because the settlements below can save again and would add to the journal while it is
    // being read.
    const std::vector<std::string> states(journal.documents.begin() + static_cast<long>(first), journal.documents.end());
    bool heldInsideTheGame = false;
    for (std::size_t i = 0; i < states.size(); ++i) {
        SCOPED_TRACE(i);
        velmora::data::UserInfo::resetInstance();
        user = velmora::data::UserInfo::instance();
        // Loads one saved document into fresh user data, the way a start after a kill at that
        // moment would find it.
        ASSERT_TRUE(user->readJsonText(states[i]));
        const int held = user->Coins();
        const std::optional<RoundInFlight> round = RoundInFlight::parse(user->roundInFlight());
        const std::optional<int> paid = RoundInFlight::settlePending();
        // Settlement pays exactly when the document holds a round that can be parsed, and
        // otherwise returns nothing.
        EXPECT_EQ(paid.has_value(), round.has_value());
        if (round) {
            EXPECT_EQ(*paid, round->settlementCoins());
            // Remembers whether some document was written with the bonus game open and winnings
            // already in it; without one the loop would never test a kill inside the game.
            heldInsideTheGame = heldInsideTheGame || (round->bonusGame && round->bonusWinnings > 0);
        }
        // Settling may add coins but must not take any: the stake was already handled when the
        // document was written.
        EXPECT_GE(user->Coins(), held);
        EXPECT_LE(user->Coins(), after) << "never more than the whole round";
        EXPECT_EQ(RoundInFlight::settlePending(), std::nullopt) << "never twice";
    }
    EXPECT_TRUE(heldInsideTheGame) << "the chests' winnings reach the device while the game is open";
    // The final document of a completed round must carry no round to settle, or the next start
    // would pay it again.
    EXPECT_FALSE(RoundInFlight::parse(engine::parseJson(states.back())->value("roundInFlight", std::string())).has_value());
}
