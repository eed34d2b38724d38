/*
 * Assembles the panel's object tree and stores the parts in the fields the panel's own methods
 * drive: the lights, their highlights, the two labels and the tap button. The kenoGame, kenoBoard
 * and payoutsNotif pointers are not set here, so the caller has to assign them before the panel's
 * start() runs.
 */
#include "keno/MatchedNumbersPanel.h"

#include "engine/widgets/Button.h"
#include "engine/widgets/CanvasGroup.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Label.h"
#include "keno/KenoPayouts.h"
#include "ui/PrefabBuilders.h"

using namespace velmora::system::prefab;

namespace {
constexpr float kWidth = 1240;
constexpr float kHeight = 124;
constexpr float kLight = 40;
constexpr float kLightStep = 44;
}  // namespace

MatchedNumbersPanel* MatchedNumbersPanel::buildInto(engine::Object* canvas) {
    auto* panel = canvas->addChild<MatchedNumbersPanel>("MatchedNumbersPanel");
    // Anchor and pivot share one point, the middle of the canvas edge at y = 0, so the 6 below is
    // the gap from that edge.
    panel->setAnchors({0.5f, 0}, {0.5f, 0});
    panel->setPivot({0.5f, 0});
    panel->setSize(kWidth, kHeight);
    panel->setLocalPosition(0, 6);
    auto* back = panel->addChild<engine::Image>("Background", "art/keno/matched_panel.svg");
    back->stretchToParent();
    panel->button = panel->addChild<engine::Button>("PanelButton");
    panel->button->stretchToParent();
    // A button takes taps through a picture of its own: an invisible one over the whole panel, with
    // the lights above it letting taps through.
    panel->button->addChild<engine::Image>("TapArea", "art/ui/alpha_zero.svg")->stretchToParent();
    panel->button->ClickedEvent.add([panel] { panel->onPanelClick(); });
    // -1240 / 2 + 40 = -580 for light 0; light 3 sits at -580 + 3 * 44 = -448. The step leaves 4
    // units between neighbouring lights.
    const float left = -kWidth / 2 + 40;
    for (int i = 0; i < KenoPayouts::MAX_PICKS; ++i) {
        auto* group = panel->addChild<engine::CanvasGroup>("MatchedNumber" + std::to_string(i));
        group->setSize(kLight, kLight);
        group->setLocalPosition(left + kLightStep * static_cast<float>(i), 28);
        // The same alpha updateMatchedNumbers() gives a light without a pick.
        group->setAlpha(0.5f);
        auto* off = group->addChild<engine::Image>("Off", "art/keno/match_light_off.svg");
        off->stretchToParent();
        off->setRaycastTarget(false);
        auto* on = group->addChild<engine::Image>("On", "art/keno/match_light_on.svg");
        on->stretchToParent();
        on->setRaycastTarget(false);
        on->setActive(false);
        // Pushed in pairs, so one index means the same light in both lists.
        panel->matchedNumbers.push_back(group);
        panel->matchedNumberHighlights.push_back(on);
    }
    panel->summaryText = addText(panel, "SummaryText", "", {880, 50}, {left + 420, -30},
                                 {.fontSize = 34, .bold = true, .wrap = false, .color = {1, 0.92f, 0.6f, 1}});
    panel->summaryText->setAlignment(engine::Alignment::MIDDLE_LEFT);
    panel->displayText = addText(panel, "DisplayText", MatchedNumbersPanel::kGoodLuck, {300, 110}, {kWidth / 2 - 170, 0},
                                 {.fontSize = 38, .bold = true, .wrap = true});
    return panel;
}
