/*
 * Gives board tests a running table without a screen or sound device. SetUp seeds the random
 * generator, installs the silent audio, then builds the sound manager, the game and its board in
 * one world and runs a frame. A test then makes a location, opens it and taps cells, and reads the
 * outcome from the board, `audio` or `prefs`. TearDown takes the audio pointer out and resets the
 * two singletons, so the next test does not inherit goals or a profile.
 */
#pragma once

#include "engine/Random.h"
#include "engine/World.h"
#include "engine/platform/MemoryPreferences.h"
#include "engine/platform/NullAudio.h"
#include "engine/platform/Preferences.h"
#include "goals/DailyGoalManager.h"
#include "keno/KenoBoard.h"
#include "keno/KenoBoardItem.h"
#include "keno/KenoGame.h"
#include "locations/LocationContext.h"
#include "profile/UserInfo.h"
#include "util/SoundManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// A table with its board in a headless world, silent audio that remembers what was asked for, and an
// in-memory preference store.
class KenoBoardFixture : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Random::seed(1234);
        engine::Audio::setInstance(&audio);
        sound = world.instantiate<SoundManager>();
        // Entry i carries the name of enum value i, so a played sound shows up in `audio` as
        // readable text such as CLASSIC_RIGHT.
        for (int i = 0; i < SoundManager::kSoundCount; ++i) {
            sound->sounds.push_back(toString(static_cast<SoundManager::Sound>(i)));
        }
        game = world.instantiate<KenoGame>();
        board = game->attach(KenoBoard::createPrefab());
        game->setKenoBoard(board);
        world.advanceFrames(1);
    }

    void TearDown() override {
        engine::Audio::setInstance(nullptr);
        DailyGoalManager::resetInstance();
        velmora::data::UserInfo::resetInstance();
    }

    // The default has four ball sounds, so a round with more than four matches runs past the end
    // of the list.
    static LocationContext makeLocation(int maxSelects, bool incremental = true,
                                        std::vector<std::string> ballSounds = {"ball0", "ball1", "ball2",
                                                                               "ball3"}) {
        LocationContext location("Test Room", Location::CLASSIC, 1, maxSelects);
        location.setUsesIncrementalSounds(incremental);
        location.setLocationSounds(LocationSoundContextAsset(std::move(ballSounds)));
        location.setWinSound(SoundManager::Sound::CLASSIC_RIGHT);
        location.setLoseSound(SoundManager::Sound::CLASSIC_WRONG);
        location.setBoardItemNormalColor({0.1f, 0.1f, 0.3f, 1});
        location.setBoardItemNormalTextColor({0.9f, 0.9f, 0.9f, 1});
        location.setBoardItemSelectedColor({1, 0.8f, 0, 1});
        location.setBoardItemSelectedTextColor({0, 0, 0, 1});
        location.setBoardItemWinColor({0, 0.7f, 0.2f, 1});
        location.setBoardItemWinTextColor({1, 1, 0, 1});
        return location;
    }

    // Opens the location at the table, as the lobby does, and lets the cells settle.
    void open(const LocationContext& location) {
        game->init(location);
        world.advance(0.2);
    }

    void tap(int number) { board->item(number)->onClick(); }

    engine::World world;
    engine::MemoryPreferences prefs;
    // Has to follow `prefs`, whose address it takes. As a member it is in force before SetUp runs
    // and until after TearDown.
    engine::Preferences::ScopedInstance prefsScope{&prefs};
    engine::NullAudio audio;
    SoundManager* sound = nullptr;
    KenoGame* game = nullptr;
    KenoBoard* board = nullptr;
};
