// The bet panel's footer names the level at which more bets open: one whole line inside the panel,
// whichever level it names.
#include "engine/widgets/Label.h"
#include "keno/BetSelectButton.h"
#include "screenshot/TextInk.h"

#include <gtest/gtest.h>

#include <string>

TEST(BetPanelFooter, TheNextLevelLineIsDrawnWholeOnOneLineInsideThePanel) {
    std::unique_ptr<engine::Object> panel = BetSelectButton::createSelectPanel(nullptr);
    auto* footer = dynamic_cast<engine::Label*>(panel->find("NextBetsText"));
    ASSERT_NE(footer, nullptr);
    footer->setActive(true);
    const textink::Box box = textink::boxIn(*panel, *footer);
    for (int level : {1, 3, 17, 20}) {
        const std::string line = BetSelectButton::nextBetsLine(level);
        SCOPED_TRACE(line);
        ASSERT_FALSE(line.empty());
        footer->setText(line);
        const textink::Box ink = textink::inkIn(*panel, *footer);
        ASSERT_FALSE(ink.empty());
        EXPECT_TRUE(box.contains(ink));
        EXPECT_TRUE(textink::drawnWhole(*footer));
        EXPECT_LT(ink.top - ink.bottom, footer->fontSize() * 1.4f) << "broken over two lines";
    }
}
