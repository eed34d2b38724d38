// The pay-table notice's rows at every pick count and at the largest bet, with the rows as tall as
// they get and as tight as a long table makes them: each number is drawn whole inside its column.
#include "engine/World.h"
#include "engine/widgets/Label.h"
#include "keno/KenoPayoutItem.h"
#include "keno/KenoPayouts.h"
#include "keno/PayoutsNotif.h"
#include "screenshot/TextInk.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>

using textink::Box;

TEST(PayTableLayout, EveryRowsNumbersFitTheirColumns) {
    engine::World world;
    PayoutsNotif* notice = world.sceneRoot()->attach(PayoutsNotif::createPrefab());
    // What was measured already: (text, size, box) → whether it fits.
    std::map<std::tuple<std::string, float, float, float>, bool> measured;
    auto fits = [&](const engine::Object& frame, const engine::Label& label, const Box& column) {
        const auto key = std::make_tuple(label.text(), label.fontSize(), column.right - column.left,
                                         column.top - column.bottom);
        if (auto it = measured.find(key); it != measured.end()) return it->second;
        const Box ink = textink::inkIn(frame, label);
        const bool ok = ink.empty() || (column.contains(ink) && textink::drawnWhole(label));
        measured[key] = ok;
        return ok;
    };
    for (float area : {0.0f, 5000.0f}) {
        notice->setArea({0, 0}, area);
        for (int picks = 1; picks <= KenoPayouts::MAX_PICKS; ++picks) {
            notice->init(picks, KenoPayouts::betLadder().back());
            // As it stands once popped in.
            notice->setLocalScale({1, 1, 1});
            SCOPED_TRACE(std::to_string(picks) + " picks, area " + std::to_string(area));
            for (KenoPayoutItem* row : notice->_payoutItems) {
                if (!row->activeSelf()) continue;
                const Box line = textink::boxIn(*row, *row);
                const Box match = textink::boxIn(*row, *row->matchNumberText);
                const Box value = textink::boxIn(*row, *row->valueText);
                const Box chance = textink::boxIn(*row, *row->chanceText);
                EXPECT_FALSE(match.overlaps(value));
                EXPECT_FALSE(value.overlaps(chance));
                for (const Box* column : {&match, &value, &chance}) EXPECT_TRUE(line.contains(*column, 0));
                EXPECT_TRUE(fits(*row, *row->matchNumberText, match)) << row->matchNumberText->text();
                EXPECT_TRUE(fits(*row, *row->valueText, value)) << row->valueText->text();
                EXPECT_TRUE(fits(*row, *row->chanceText, chance)) << row->chanceText->text();
                EXPECT_TRUE(fits(*row, *row->matchText, line)) << row->matchText->text();
            }
            for (engine::Label* text : {notice->titleText, notice->returnText})
                EXPECT_TRUE(fits(*notice, *text, textink::boxIn(*notice, *text))) << text->text();
        }
    }
}
