/*
 * Checks that the sound manager plays the clip at a sound's index and that its muting follows a
 * settings source. The fixture makes a recording audio object the global instance; its tests
 * create a manager in a world, give it numbered clips and advance a frame before they use it. What
 * was played or muted is then read back from the audio object or the manager.
 */
#include "util/SoundManager.h"

#include "engine/Event.h"
#include "engine/World.h"
#include "engine/platform/NullAudio.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {
using Sound = SoundManager::Sound;

// The name carries the index, so "clip3" in the record proves that entry 3 was chosen.
std::vector<std::string> clipNames() {
    std::vector<std::string> names;
    for (int i = 0; i < SoundManager::kSoundCount; ++i) names.push_back("clip" + std::to_string(i));
    return names;
}
}  // namespace

class SoundManagerTest : public ::testing::Test {
protected:
    void SetUp() override { engine::Audio::setInstance(&audio); }
    void TearDown() override {
        // The source installed by a test refers to fixture members, so it is dropped before they
        // are destroyed.
        SoundManager::clearSettingsSource();
        engine::Audio::setInstance(nullptr);
    }

    SoundManager* makeManager() {
        auto* manager = world.instantiate<SoundManager>();
        manager->sounds = clipNames();
        return manager;
    }

    engine::World world;
    engine::NullAudio audio;
    bool sfx = true;
    engine::Event<> settingsChanged;
};

TEST_F(SoundManagerTest, PlaysTheClipAtTheSoundsIndex) {
    SoundManager* manager = makeManager();
    EXPECT_EQ(SoundManager::instance(), manager);
    world.advanceFrames(1);
    manager->playSound(Sound::ACHIEVEMENT);
    manager->playSound(Sound::CLICK);
    manager->playSound(Sound::SCROLL);
    manager->playSound(Sound::CLICK);  // overlapping plays are separate one-shots
    EXPECT_EQ(audio.audibleClips(), (std::vector<std::string>{"clip0", "clip3", "clip18", "clip3"}));

    // A short list (unfinished design data) plays nothing for the missing entries.
    manager->sounds.resize(3);
    // Forgets the four plays above, so the check below sees just index 18, past a list of 3, and
    // index -1.
    audio.clear();
    manager->playSound(Sound::SCROLL);
    manager->playSound(static_cast<Sound>(-1));
    EXPECT_TRUE(audio.played().empty());
}

TEST_F(SoundManagerTest, MutingFollowsTheSettingFromStartToDestroy) {
    sfx = false;
    SoundManager::setSettingsSource([this] { return sfx; }, &settingsChanged);
    SoundManager* manager = makeManager();
    world.advanceFrames(1);
    EXPECT_TRUE(manager->muted());
    manager->playSound(Sound::PLAY);
    EXPECT_TRUE(audio.audibleClips().empty());

    sfx = true;
    EXPECT_TRUE(manager->muted());  // only a change event is followed, not polled
    settingsChanged.raise();
    EXPECT_FALSE(manager->muted());
    manager->playSound(Sound::PLAY);
    EXPECT_EQ(audio.audibleClips(), std::vector<std::string>{"clip6"});

    sfx = false;
    settingsChanged.raise();
    EXPECT_TRUE(manager->muted());

    manager->destroy();
    world.advanceFrames(1);
    EXPECT_EQ(SoundManager::instance(), nullptr);
    EXPECT_FALSE(settingsChanged.hasSubscribers());
    sfx = true;
    // A manager still listening would unmute here; the audio keeps the state it had at destroy.
    settingsChanged.raise();
    EXPECT_TRUE(audio.muted());
}

TEST_F(SoundManagerTest, WithoutSettingsEffectsAreOnAndALateSourceIsPickedUp) {
    // Starting muted shows that the manager switches effects on itself.
    audio.setMuted(true);
    SoundManager* manager = makeManager();
    world.advanceFrames(1);
    EXPECT_FALSE(manager->muted());

    sfx = false;
    SoundManager::setSettingsSource([this] { return sfx; }, &settingsChanged);
    // The new source counts at once, with no event raised.
    EXPECT_TRUE(manager->muted());
    sfx = true;
    settingsChanged.raise();
    EXPECT_FALSE(manager->muted());
}

TEST_F(SoundManagerTest, ItsOwnSourceTakesPrecedence) {
    engine::NullAudio own;
    SoundManager* manager = makeManager();
    manager->audioSource = &own;
    world.advanceFrames(1);
    manager->playSound(Sound::BIG_WIN);
    EXPECT_EQ(own.audibleClips(), std::vector<std::string>{"clip1"});
    EXPECT_TRUE(audio.played().empty());
    // The local audio object dies before the fixture's world, so the manager has to go first.
    manager->destroy();
    world.advanceFrames(1);
}

TEST(SoundNames, EveryMemberHasItsName) {
    std::set<std::string> names;
    for (int i = 0; i < SoundManager::kSoundCount; ++i) names.insert(toString(static_cast<Sound>(i)));
    // The set drops duplicates, so 19 entries mean 19 different names.
    EXPECT_EQ(names.size(), 19u);
    EXPECT_STREQ(toString(Sound::ACHIEVEMENT), "ACHIEVEMENT");
    EXPECT_STREQ(toString(Sound::FRONTIER_GALLOP), "FRONTIER_GALLOP");
    EXPECT_STREQ(toString(Sound::SCROLL), "SCROLL");
    EXPECT_EQ(static_cast<int>(Sound::REDBALL), 15);
}
