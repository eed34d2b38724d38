/*
 * Covers the player's settings in two parts. The first checks the lookups that turn an animation
 * style or game speed into text, easing, flags and delay. The second checks persistence: a
 * MainGame root reads its settings from the stored preferences over the defaults in its content,
 * and saves them again whenever a setter is called. Push settings are different: their fields are
 * assigned directly and stored by a separate call. The last test follows a sound setting through
 * to SoundManager.
 */
#include "app/MainGame.h"
#include "app/SettingsContext.h"
#include "app/SettingsContextExtensions.h"
#include "engine/World.h"
#include "engine/platform/MemoryPreferences.h"
#include "engine/platform/NullAudio.h"
#include "profile/UserInfo.h"
#include "util/SoundManager.h"

#include <gtest/gtest.h>

using namespace velmora::system;
using engine::EaseType;

namespace {

struct StyleRow {
    // A plain number rather than the enum, so that rows can also hold values no style has.
    int value;
    const char* display;
    EaseType ease;
    bool staggered, rainbow, scatter;
};

}  // namespace

TEST(AnimationStylesTest, DisplayTextEaseAndNameFlagsFollowTheTable) {
    // A staggered style keeps the easing of its plain partner and differs only in the flag: 2 and
    // 3 both use EASE_OUT_BOUNCE. DEFAULT and SMOOTH share an easing but not a text. The last two
    // rows lie just outside the styles on either side and get empty text, linear easing and no
    // flags.
    const StyleRow rows[] = {
        {0, "DEFAULT", EaseType::EASE_OUT_QUAD, false, false, false},
        {1, "SMOOTH", EaseType::EASE_OUT_QUAD, false, false, false},
        {2, "BOUNCE IN", EaseType::EASE_OUT_BOUNCE, false, false, false},
        {3, "BOUNCE IN STAGGERED", EaseType::EASE_OUT_BOUNCE, true, false, false},
        {4, "FULL BOUNCE IN", EaseType::EASE_OUT_BACK, false, false, false},
        {5, "FULL BOUNCE IN STAGGERED", EaseType::EASE_OUT_BACK, true, false, false},
        {6, "SPRING", EaseType::SPRING, false, false, false},
        {7, "SPRING STAGGERED", EaseType::SPRING, true, false, false},
        {8, "ELASTIC", EaseType::EASE_OUT_ELASTIC, false, false, false},
        {9, "ELASTIC STAGGERED", EaseType::EASE_OUT_ELASTIC, true, false, false},
        {10, "RAINBOW", EaseType::EASE_OUT_BOUNCE, false, true, false},
        {11, "RAINBOW STAGGERED", EaseType::EASE_OUT_BOUNCE, true, true, false},
        {12, "RAINBOW SCATTER", EaseType::EASE_OUT_BOUNCE, false, true, true},
        {13, "RAINBOW SCATTER STAGGERED", EaseType::EASE_OUT_BOUNCE, true, true, true},
        {14, "", EaseType::LINEAR, false, false, false},
        {-1, "", EaseType::LINEAR, false, false, false},
    };
    for (const StyleRow& row : rows) {
        SCOPED_TRACE(row.value);
        auto style = static_cast<AnimationStyles>(row.value);
        EXPECT_EQ(SettingsContextExtensions::asString(style), row.display);
        EXPECT_EQ(SettingsContextExtensions::toEaseType(style), row.ease);
        EXPECT_EQ(SettingsContextExtensions::isStaggered(style), row.staggered);
        EXPECT_EQ(SettingsContextExtensions::isRainbow(style), row.rainbow);
        EXPECT_EQ(SettingsContextExtensions::isScatter(style), row.scatter);
    }
    // The enum's own name, with underscores, is separate from the text shown to the player, which
    // has spaces.
    EXPECT_STREQ(toString(AnimationStyles::RAINBOW_SCATTER_STAGGERED), "RAINBOW_SCATTER_STAGGERED");
}

TEST(GameSpeedsTest, DelayIsTwoTenthsAtNormalAndOneTenthOtherwise) {
    EXPECT_FLOAT_EQ(SettingsContextExtensions::getDelay(GameSpeeds::NORMAL), 0.2f);
    EXPECT_FLOAT_EQ(SettingsContextExtensions::getDelay(GameSpeeds::FAST), 0.1f);
    // Only NORMAL is singled out; any other number gets the shorter delay.
    EXPECT_FLOAT_EQ(SettingsContextExtensions::getDelay(static_cast<GameSpeeds>(7)), 0.1f);
    EXPECT_STREQ(toString(GameSpeeds::FAST), "FAST");
}

class SettingsPersistenceTest : public ::testing::Test {
protected:
    void SetUp() override { velmora::data::UserInfo::resetInstance(); }
    void TearDown() override {
        velmora::data::UserInfo::resetInstance();
        SoundManager::clearSettingsSource();
    }

    // Declared first so that it is destroyed last: a SoundManager in the world may still point at
    // it while the world is taken down.
    engine::NullAudio audio;
    engine::MemoryPreferences prefs;
    engine::Preferences::ScopedInstance scoped{&prefs};
    engine::World world;
};

TEST_F(SettingsPersistenceTest, EverySetterSavesAndNotifiesAndANewRootReadsItBack) {
    // Made without content, so the fields not yet set are saved with their default numbers.
    auto* game = world.instantiate<MainGame>();
    int changes = 0;
    game->settingsContext().SettingsChangedEvent.add([&] { ++changes; });

    game->settingsContext().setSfx(false);
    // One setter writes the whole object, not just its own field. Speed and style are stored as
    // numbers, so reordering their enums would change what saved settings mean.
    EXPECT_EQ(prefs.getString("Settings"), R"({"_sfx":false,"_gameSpeed":0,"_animationStyle":0})");
    game->settingsContext().setGameSpeed(GameSpeeds::FAST);
    game->settingsContext().setAnimationStyle(AnimationStyles::ELASTIC_STAGGERED);
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(prefs.getString("Settings"), R"({"_sfx":false,"_gameSpeed":1,"_animationStyle":9})");

    // The first root has to be gone before the second is made, so the values read below cannot
    // come from the old object.
    game->destroy();
    world.advanceFrames(1);
    ASSERT_EQ(MainGame::instance(), nullptr);

    MainGame::Content content;
    // Differs from the saved text in all three fields. A value taken from the content instead of
    // the preferences would therefore show.
    content.settings = SettingsContext(true, GameSpeeds::NORMAL, AnimationStyles::SMOOTH);
    auto* reloaded = world.instantiate<MainGame>(std::move(content));
    EXPECT_FALSE(reloaded->settingsContext().sfx());
    EXPECT_EQ(reloaded->settingsContext().gameSpeed(), GameSpeeds::FAST);
    EXPECT_EQ(reloaded->settingsContext().animationStyle(), AnimationStyles::ELASTIC_STAGGERED);
}

TEST_F(SettingsPersistenceTest, SavedTextThatDoesNotReadKeepsWhatItCan) {
    // The defaults that fill in whatever the saved text does not supply.
    const MainGame::Content firstRun{
        {}, {}, {}, SettingsContext(true, GameSpeeds::NORMAL, AnimationStyles::SPRING)};
    // Fallback works field by field. In the third row _sfx is read as false, "fast" is not a
    // number and leaves NORMAL, and the missing style stays SPRING. Text that is not JSON, or not
    // an object, leaves all three defaults.
    struct Row {
        const char* saved;
        bool sfx;
        GameSpeeds speed;
        AnimationStyles style;
    } rows[] = {
        {"not json", true, GameSpeeds::NORMAL, AnimationStyles::SPRING},
        {"[1,2]", true, GameSpeeds::NORMAL, AnimationStyles::SPRING},
        {R"({"_sfx":false,"_gameSpeed":"fast"})", false, GameSpeeds::NORMAL, AnimationStyles::SPRING},
        {R"({"_animationStyle":3})", true, GameSpeeds::NORMAL, AnimationStyles::BOUNCE_IN_STAGGERED},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.saved);
        prefs.setString("Settings", row.saved);
        // The constructor alone reads the preferences, with no world or frame involved, so the
        // text must be stored before this line.
        MainGame game(firstRun);
        EXPECT_EQ(game.settingsContext().sfx(), row.sfx);
        EXPECT_EQ(game.settingsContext().gameSpeed(), row.speed);
        EXPECT_EQ(game.settingsContext().animationStyle(), row.style);
    }
    prefs.deleteKey("Settings");
    MainGame fresh(firstRun);
    EXPECT_EQ(fresh.settingsContext().animationStyle(), AnimationStyles::SPRING);
    // Reading defaults does not write them back. The key appears only once something is saved.
    EXPECT_FALSE(prefs.hasKey("Settings"));
}

TEST_F(SettingsPersistenceTest, ACopyOfTheSettingsNeitherSavesNorNotifiesTheRoot) {
    auto* game = world.instantiate<MainGame>();
    int rootChanges = 0;
    game->settingsContext().SettingsChangedEvent.add([&] { ++rootChanges; });
    // Copying takes the values but not the listeners or the link to storage, so a copy can be
    // changed freely without touching the root or the saved settings.
    SettingsContext scratch = game->settingsContext();
    int scratchChanges = 0;
    scratch.SettingsChangedEvent.add([&] { ++scratchChanges; });

    scratch.setSfx(false);
    EXPECT_EQ(scratchChanges, 1);
    EXPECT_EQ(rootChanges, 0);
    EXPECT_FALSE(prefs.hasKey("Settings"));
    EXPECT_TRUE(game->settingsContext().sfx());
}

TEST_F(SettingsPersistenceTest, PushSettingsRoundTripUnderTheirOwnKey) {
    {
        // The block ends the first root's life before the second reads the stored text.
        MainGame game;
        EXPECT_EQ(game.pushNotificationsContext().token, "");
        game.pushNotificationsContext().token = "tok-1";
        game.pushNotificationsContext().opt_out = true;
        // Assigning the fields saves nothing by itself; this call is what writes them.
        game.savePushNotificationSettings();
    }
    EXPECT_EQ(prefs.getString("PushNotificationSettings"),
              R"({"token":"tok-1","opt_out":true,"extra":false})");
    MainGame again;
    EXPECT_EQ(again.pushNotificationsContext().token, "tok-1");
    EXPECT_TRUE(again.pushNotificationsContext().opt_out);
    // Never assigned, so it shows that an untouched field is saved and read back as false.
    EXPECT_FALSE(again.pushNotificationsContext().extra);
}

TEST_F(SettingsPersistenceTest, SoundEffectsFollowTheSettingThroughSoundManager) {
    auto* sound = world.instantiate<SoundManager>();
    // Set before the first frame, so the manager has its source by the time it starts running.
    sound->audioSource = &audio;
    auto* game = world.instantiate<MainGame>();
    world.advanceFrames(1);
    EXPECT_FALSE(sound->muted());

    game->settingsContext().setSfx(false);
    // No frame runs between the setter and this check: the sound has to follow the change at once.
    EXPECT_TRUE(sound->muted());
    game->settingsContext().setSfx(true);
    EXPECT_FALSE(sound->muted());
}
