/*
 * Builds one reward line as a band under the given parent and returns pointers to its parts, which
 * the caller copies into its own fields. The struct itself is only a carrier and owns none of the
 * widgets.
 */
#include "rewards/RewardLine.h"

#include "engine/Object.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Label.h"
#include "ui/PrefabBuilders.h"

using namespace velmora::system::prefab;

RewardLine RewardLine::add(engine::Object* parent, const std::string& name, const std::string& iconArt,
                           const std::string& titleText, engine::Vec2 position) {
    RewardLine line;
    auto* band = parent->addChild<engine::Image>(name, "art/rewards/reward_line.svg");
    band->setSize(kWidth, kHeight);
    band->setLocalPosition(position.x, position.y);
    line.root = band;

    line.title = addText(band, "TitleText", titleText, {kWidth - 80, 56}, {0, 48},
                         {.fontSize = 40, .bold = true, .wrap = false, .color = {1.0f, 0.86f, 0.35f, 1}});

    // RewardPanel::placeTitle looks this child up by the name "Counter", so the two must stay the
    // same.
    Counter counter = addCounter(band, "Counter", iconArt, {560, 120}, {0, 0}, 84);
    counter.amount->setText("+0");
    line.amount = counter.amount;
    line.plosionPoint = counter.icon;
    return line;
}
