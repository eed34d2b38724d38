/*
 * Checks the rules behind the daily goals popup without building one: which goals a filter shows,
 * how they fill pages, in what order they appear and what state a reward tier is in. A made-up day
 * of twenty goals goes through the filter, and the number left goes on to the page and filler
 * functions.
 */
#include "goals/DailyGoalsPopup.h"

#include <gtest/gtest.h>

using Filter = DailyGoalsPopup::FilterType;
using Status = DailyGoalsPopup::RewardStatus;
using Slot = DailyGoalContext::ObjectiveIndex;

namespace {

// The first "complete" slots are full and marked complete, the next "waiting" ones are full but
// not marked, and the rest are empty except slot 19. The two counts together must stay below 20,
// or slot 19 is no longer the half-done goal.
std::vector<DailyGoalContext> day(int complete, int waiting) {
    std::vector<DailyGoalContext> goals;
    for (int slot = 0; slot < 20; ++slot) {
        DailyGoalContext goal("g" + std::to_string(slot), "spin", 10, static_cast<Slot>(slot));
        if (slot < complete + waiting) goal.increment(10);
        if (slot < complete) goal.setComplete(true);
        if (slot == 19) goal.increment(5);  // half way
        goals.push_back(goal);
    }
    return goals;
}

int visible(const std::vector<DailyGoalContext>& goals, Filter filter) {
    int n = 0;
    for (const DailyGoalContext& goal : goals) n += DailyGoalsPopup::isShown(goal, filter) ? 1 : 0;
    return n;
}

}  // namespace

TEST(DailyGoalsPopupRulesTest, FiltersPagesAndFillerCells) {
    struct Row {
        int complete;
        Filter filter;
        int rows, pages, fillers;
    } rows[] = {
        {4, Filter::INCOMPLETE, 16, 6, 2}, {4, Filter::COMPLETE, 4, 2, 2}, {3, Filter::COMPLETE, 3, 1, 0},
        {0, Filter::NONE, 20, 7, 1},       {0, Filter::COMPLETE, 0, 0, 0},
    };
    // A page holds three cells: 16 goals need 6 pages, or 18 cells, so 2 are fillers. No goals
    // means no page and no filler.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.complete);
        const int n = visible(day(row.complete, 0), row.filter);
        EXPECT_EQ(n, row.rows);
        EXPECT_EQ(DailyGoalsPopup::pageCount(n), row.pages);
        EXPECT_EQ(DailyGoalsPopup::fillerCells(n), row.fillers);
    }
}

TEST(DailyGoalsPopupRulesTest, TheToDoOrderPutsWaitingGoalsFirstThenTheFurthestAlong) {
    const std::vector<DailyGoalContext> goals = day(2, 3);
    const std::vector<int> order = DailyGoalsPopup::displayOrder(goals, Filter::INCOMPLETE);
    // Complete (0, 1), waiting (2, 3, 4), then slot 19 at half, then the rest by slot.
    EXPECT_EQ(std::vector<int>(order.begin(), order.begin() + 7), (std::vector<int>{0, 1, 2, 3, 4, 19, 5}));
    EXPECT_EQ(DailyGoalsPopup::displayOrder(goals, Filter::NONE).front(), 0);
    // Slot 0 comes first under both filters, so this check tells them apart: the to-do order moves
    // slot 19 up to index 5.
    EXPECT_EQ(DailyGoalsPopup::displayOrder(goals, Filter::NONE)[19], 19);
}

TEST(DailyGoalsPopupRulesTest, TierButtonsReadFromCompleteGoalsAndClaimedTiers) {
    struct Row {
        int complete, claimed;
        Status a, b, c;
    } rows[] = {
        {10, 1, Status::COMPLETE, Status::CLAIMABLE, Status::INACTIVE},
        {4, 0, Status::ACTIVE, Status::INACTIVE, Status::INACTIVE},
        {5, 0, Status::CLAIMABLE, Status::INACTIVE, Status::INACTIVE},
        {15, 2, Status::COMPLETE, Status::COMPLETE, Status::CLAIMABLE},
        {20, 3, Status::COMPLETE, Status::COMPLETE, Status::COMPLETE},
    };
    // The rows show tiers opening at 5, 10 and 15 complete goals. With 10 complete and 1 claimed,
    // tier 0 is done, tier 1 can be claimed and tier 2 is still closed.
    for (const Row& row : rows) {
        EXPECT_EQ(DailyGoalsPopup::tierStatus(0, row.complete, row.claimed), row.a);
        EXPECT_EQ(DailyGoalsPopup::tierStatus(1, row.complete, row.claimed), row.b);
        EXPECT_EQ(DailyGoalsPopup::tierStatus(2, row.complete, row.claimed), row.c);
    }
}
