/*
 * Sets up a Keno table in a themed room and opens real bonus games on it. Opening a game records
 * the room and the bet, which the counter and pay helpers read afterwards, so a test must open a
 * game or set those fields itself before using them. Taps travel through the hit test and the
 * world's input, and the waiting helpers advance the clock in steps of 0.1 s. Singletons and the
 * current content are reset around each test, because tests replace them.
 */
#pragma once

#include "engine/Random.h"
#include "engine/World.h"
#include "engine/platform/MemoryPreferences.h"
#include "engine/platform/NullAudio.h"
#include "engine/widgets/EventSystem.h"
#include "goals/DailyGoalManager.h"
#include "keno/KenoGame.h"
#include "locations/LocationContext.h"
#include "locations/LocationContextExtensions.h"
#include "locations/minigames/MiniGame.h"
#include "locations/minigames/MiniGameRules.h"
#include "locations/minigames/MiniGamesContext.h"
#include "profile/UserInfo.h"
#include "util/SoundBank.h"
#include "util/SoundManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

// The table at a themed room with a real bonus game opened on it, taps going through the pointer
// router like a finger's, every sound recorded.
class MiniGamesTest : public ::testing::Test {
protected:
    using M = MiniGameContext::MiniGame;

    void SetUp() override {
        engine::Random::seed(1);
        velmora::data::UserInfo::resetInstance();
        DailyGoalManager::resetInstance();
        DailyGoalManager::instance()->load();
        MiniGamesContext::setCurrent(MiniGamesContext{});
        sounds = world.instantiate<SoundManager>();
        sounds->audioSource = &audio;
        sounds->sounds = SoundBank::clipNames();
        KenoGame::create();
        world.advanceFrames(1);
        table = KenoGame::instance();
    }
    void TearDown() override {
        MiniGamesContext::setCurrent(MiniGamesContext{});
        DailyGoalManager::resetInstance();
        velmora::data::UserInfo::resetInstance();
    }

    // There is no default case, so a compiler that checks enum switches can point out a new kind.
    // NONE and values without a case end up at Location::NONE.
    static Location locationOf(M kind) {
        switch (kind) {
            case M::SEA_OF_TREASURES: return Location::SEA_OF_TREASURES;
            case M::OLD_GROVE: return Location::OLD_GROVE;
            case M::OMEGA_CENTAURI: return Location::OMEGA_CENTAURI;
            case M::THE_LOST_CITY: return Location::THE_LOST_CITY;
            case M::HRODIJORD: return Location::HRODIJORD;
            case M::FRONTIER: return Location::FRONTIER;
            case M::CARAVAN: return Location::CARAVAN;
            case M::NEANDERTHAL: return Location::NEANDERTHAL;
            case M::NONE: break;
        }
        return Location::NONE;
    }

    // Opens the real game of `kind` at its room's table and waits for its fade-in.
    template <class G = MiniGame>
    G* open(M kind, std::vector<float> multipliers, std::uint64_t seed = 1) {
        location = locationOf(kind);
        LocationContext room(LocationContextExtensions::getDisplayName(location), location, 1);
        room.setMiniGame(MiniGameContext(kind, MiniGame::assetPathOf(kind), multipliers));
        table->init(room);
        // Read after init(), because the bet belongs to the room the table has just been given.
        bet = table->currentBetAmount();
        // Seeding comes after the table's own setup, so random draws made there cannot shift the
        // game: the same seed replays the same game.
        engine::Random::seed(seed);
        result.reset();
        completions = 0;
        MiniGame::open(room.miniGame(), [this](int winnings) {
            ++completions;
            result = winnings;
        });
        world.advance(0.3);
        // Null when no game opened or when it is not a G, so tests check the pointer before using
        // it.
        return dynamic_cast<G*>(MiniGame::instance());
    }

    // Pointer down on the object's centre, up a frame later; false when the hit test does not reach it.
    bool tap(engine::Object* target) {
        // A null or hidden target gives false without recording a failure. A target that is
        // visible but covered also adds a test failure.
        if (target == nullptr || !target->activeInHierarchy()) return false;
        const engine::Vec2 size = target->rectSize();
        const engine::Vec2 min = target->rectMin();
        // The centre is worked out in the object's own space and then mapped to the world. A
        // minimum of (-50, -20) with a size of 100 by 40 gives (0, 0) before the mapping.
        const engine::Vec2 at = target->localToWorld().apply({min.x + size.x / 2, min.y + size.y / 2});
        engine::Object* hit = events.raycast(at);
        // A hit on a child counts as well, since a picture or label inside a button may be the
        // topmost thing under the pointer.
        if (hit == nullptr || (hit != target && !hit->isDescendantOf(target))) {
            ADD_FAILURE() << "tap on " << target->name() << " at " << at.x << "," << at.y << " reaches "
                          << (hit != nullptr ? hit->name() : std::string("nothing"));
            return false;
        }
        world.input().pointerDown(at);
        world.advanceFrames(1);
        world.input().pointerUp(at);
        world.advanceFrames(1);
        return true;
    }

    // Runs until the game hands back (false if it never does).
    bool finish(double limit = 60) {
        // Stops at the first completion or at the limit. The exact comparison with 1 also makes a
        // double hand-back return false.
        for (double t = 0; t < limit && completions == 0; t += 0.1) world.advance(0.1);
        return completions == 1;
    }
    // The instance check comes before any use of game, so a game that closed during the last step
    // is not read. The wait also ends when the game ends, leaves PLAYING or reaches the limit.
    void waitWhilePlaying(MiniGame* game, double limit = 10) {
        for (double t = 0; t < limit && MiniGame::instance() == game && !game->gameEnded() &&
                           game->state() == MiniGame::MiniGameState::PLAYING;
             t += 0.1)
            world.advance(0.1);
    }

    int counter(const std::string& suffix) {
        const auto& counters = velmora::data::UserInfo::instance()->AchievementStatsDict();
        auto it = counters.find(LocationContextExtensions::achievementKey(location, suffix));
        // A counter that was never raised has no entry and reads as 0.
        return it == counters.end() ? 0 : it->second;
    }
    int pay(const std::vector<float>& list, int index) const {
        // The index is not checked, so it must lie inside the list. Index 3 of a list 1, 2, 3, 4
        // at a bet of 100 pays 400.
        return MiniGameRules::pay(list[static_cast<std::size_t>(index)], bet);
    }
    long timesHeard(const std::string& clip) const {
        // The recording keeps growing over a test, so tests that count one game's sounds clear the
        // audio first.
        const std::vector<std::string> clips = audio.audibleClips();
        return std::count(clips.begin(), clips.end(), clip);
    }

public:
    template <class T>
    static void collect(engine::Object* root, std::vector<T*>& found) {
        // Walks the tree depth first in child order; the root itself is not collected. The fixed
        // order keeps picks by index repeatable.
        for (const auto& child : root->children()) {
            if (auto* t = dynamic_cast<T*>(child.get())) found.push_back(t);
            collect(child.get(), found);
        }
    }
    template <class T>
    static std::vector<T*> all(engine::Object* root) {
        std::vector<T*> found;
        collect(root, found);
        return found;
    }

protected:

    engine::MemoryPreferences prefs;
    engine::Preferences::ScopedInstance scoped{&prefs};
    engine::NullAudio audio;
    engine::World world;
    engine::EventSystem events{world};
    SoundManager* sounds = nullptr;
    KenoGame* table = nullptr;
    Location location = Location::NONE;
    int bet = 0;
    int completions = 0;
    std::optional<int> result;
};
