/*
 * Builds the level bar's widget tree in code: a caption at the top, a framed bar along the bottom
 * edge and a hidden notice below. createPrefab keeps raw pointers to the caption, fill and notice
 * so that LevelDisplay can reach them later.
 */
#include "hud/LevelDisplay.h"

#include "engine/widgets/Image.h"
#include "engine/widgets/Label.h"
#include "hud/Notif.h"

namespace {

constexpr float kWidth = 480;
constexpr float kHeight = 118;
constexpr float kBarHeight = 42;
// The fill sits inside the frame's rim.
constexpr float kFillInset = 7;
constexpr float kNotifWidth = 640;
constexpr float kNotifHeight = 190;

}  // namespace

std::unique_ptr<LevelDisplay> LevelDisplay::createPrefab() {
    auto display = std::make_unique<LevelDisplay>();
    display->setSize(kWidth, kHeight);

    auto* level = display->addChild<engine::Label>("LevelText", "<size=40>LEVEL:</size> 1");
    level->setAnchors({0, 1}, {1, 1});
    level->setPivot({0.5f, 1});
    // Width 0 adds nothing to the span between the anchors, so the caption is as wide as the
    // display; the height of 118 - 42 - 8 = 68 leaves 8 units above the bar.
    level->setSize(0, kHeight - kBarHeight - 8);
    level->setFontSize(56);
    level->setBold(true);
    level->setWrap(false);
    level->setAlignment(engine::Alignment::MIDDLE_LEFT);
    level->setRaycastTarget(true);
    display->levelText = level;

    auto* frame = display->addChild<engine::Image>("BarFrame", "art/hud/level_bar_frame.svg");
    frame->setAnchors({0, 0}, {1, 0});
    frame->setPivot({0.5f, 0});
    frame->setSize(0, kBarHeight);

    auto* fill = frame->addChild<engine::Image>("Fill", "art/hud/level_bar_fill.svg");
    fill->stretchToParent();
    // Relative to the stretched parent, -14 each way insets the fill by 7 per side, so a 42-high
    // frame holds a 28-high fill.
    fill->setSize(-2 * kFillInset, -2 * kFillInset);
    fill->setFillMethod(engine::Image::FillMethod::HORIZONTAL);
    fill->setFillOrigin(engine::Image::FillOrigin::LEFT);
    fill->setFillAmount(0);
    fill->setMaterialFloat(FILL_PARAMETER, START_FILL_AMOUNT);
    display->fillImage = fill;

    // Opens under the bar, clear of the other counters.
    auto* notif = display->attach(Notif::createPrefab("LevelNotif", NOTIF_TEXT, {kNotifWidth, kNotifHeight}));
    notif->setAnchors({0, 0}, {0, 0});
    notif->setPivot({0, 1});
    notif->setLocalPosition(0, -36);
    display->notif = notif;
    return display;
}
