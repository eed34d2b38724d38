// The goals screen's rows hold a number, a description over its bar, an info button, a state line
// and the action button side by side: every text the game puts there is drawn whole and inside its
// own column, never under a button.
#include "app/GameContent.h"
#include "app/MainGame.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/platform/MemoryPreferences.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Label.h"
#include "goals/DailyGoalItem.h"
#include "goals/DailyGoalManager.h"
#include "goals/DailyGoalsPopup.h"
#include "profile/UserInfo.h"
#include "screenshot/TextInk.h"
#include "util/SoundManager.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <set>
#include <string>
#include <vector>

using textink::Box;

namespace {

struct Texts {
    std::set<std::string> descriptions;
    std::set<std::string> states;
};

// What the shipped goals read at a spread of levels and draws: every description and the widest
// progress line of each.
Texts shippedTexts() {
    GameContent content;
    std::vector<std::string> errors;
    engine::Log::Sink previous = engine::Log::setSink([](engine::LogLevel, std::string_view) {});
    const bool loaded = GameContent::load(std::string(KENO_SOURCE_DIR) + "/content", content, errors);
    engine::Log::setSink(std::move(previous));
    EXPECT_TRUE(loaded) << (errors.empty() ? "" : errors.front());
    Texts texts;
    texts.states = {"Ready to turn in!", "COMPLETE!"};
    engine::MemoryPreferences prefs;
    engine::Preferences::ScopedInstance scoped{&prefs};
    for (int level : {1, 5, 12, 25, 200}) {
        for (std::uint64_t seed = 1; seed <= 4; ++seed) {
            engine::Random::seed(seed);
            velmora::system::MainGame game(content.mainGameContent());
            velmora::data::UserInfo::instance()->setLevel(level);
            DailyGoalManager::instance()->generateDailyGoals();
            for (const DailyGoalContext& goal : DailyGoalManager::instance()->dailyGoals()) {
                texts.descriptions.insert(goal.fullDescriptionTotal());
                const int target = goal.progressToComplete();
                texts.states.insert(fmt::format("{}/{}", target > 1 ? target - 1 : 0, target));
            }
            DailyGoalManager::resetInstance();
            velmora::data::UserInfo::resetInstance();
        }
    }
    SoundManager::clearSettingsSource();
    return texts;
}

}  // namespace

TEST(GoalRowLayout, EveryTextFitsItsColumnBesideTheButtons) {
    const Texts texts = shippedTexts();
    ASSERT_GT(texts.descriptions.size(), 20u);
    std::unique_ptr<DailyGoalsPopup> popup = DailyGoalsPopup::createPrefab();
    DailyGoalItem* row = popup->createItem(*popup);
    ASSERT_NE(row, nullptr);
    const Box rowBox = textink::boxIn(*row, *row);
    const Box button = textink::boxIn(*row, *row->actionButton);
    const Box info = textink::boxIn(*row, *row->infoButton);
    const Box state = textink::boxIn(*row, *row->stateBacking);
    const Box description = textink::boxIn(*row, *row->descriptionText);

    // The columns themselves: side by side inside the row, none under another.
    for (const Box* box : {&button, &info, &state, &description}) EXPECT_TRUE(rowBox.contains(*box, 0));
    EXPECT_FALSE(state.overlaps(button));
    EXPECT_FALSE(state.overlaps(info));
    EXPECT_FALSE(description.overlaps(info));
    EXPECT_TRUE(state.contains(textink::boxIn(*row, *row->stateText), 0));

    auto expectFits = [&](engine::Label& label, const std::string& text, const Box& column) {
        SCOPED_TRACE(label.name() + ": " + text);
        label.setText(text);
        const Box ink = textink::inkIn(*row, label);
        ASSERT_FALSE(ink.empty());
        EXPECT_TRUE(textink::drawnWhole(label));
        EXPECT_TRUE(column.contains(ink)) << "ink " << ink.left << ".." << ink.right << " x " << ink.bottom
                                          << ".." << ink.top << " outside " << column.left << ".."
                                          << column.right << " x " << column.bottom << ".." << column.top;
        EXPECT_FALSE(ink.overlaps(button));
        EXPECT_FALSE(ink.overlaps(info));
    };
    for (const std::string& text : texts.states) expectFits(*row->stateText, text, state);
    // The description stays above its progress bar.
    Box above = description;
    above.bottom = textink::boxIn(*row, *row->progressFill).top;
    // A turned-in goal's line is the same text struck through: the same room.
    for (const std::string& text : texts.descriptions) expectFits(*row->descriptionText, text, above);
    expectFits(*row->numberText, "20 ", textink::boxIn(*row, *row->numberText));
    engine::Label* turnIn = row->turnInPanel->findChild<engine::Label>("TurnInText");
    ASSERT_NE(turnIn, nullptr);
    const Box face = textink::boxIn(*row, *row->actionButton);
    for (engine::Label* caption : {turnIn, row->actionText}) {
        SCOPED_TRACE(caption->name());
        const Box ink = textink::inkIn(*row, *caption);
        EXPECT_TRUE(face.contains(ink));
        EXPECT_TRUE(textink::drawnWhole(*caption));
    }
}
