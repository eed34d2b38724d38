/*
 * Builds the goal notice on the button that buildPanel() returns. Two state panels lie on top of
 * each other, each with its own icon and header, while the description and the progress bar are
 * shared by both. The widgets are stored in the notice's pointers, and bindUI() later fills them
 * and picks the panel to show.
 */
#include "hud/GoalNotification.h"

#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Label.h"
#include "ui/PrefabBuilders.h"

namespace prefab = velmora::system::prefab;

namespace {

const engine::Color kHeaderColor{1.0f, 0.85f, 0.3f, 1};
const engine::Color kReadyColor{0.62f, 1.0f, 0.66f, 1};

// One of the two looks of the icon and the header: ready to turn in, or still under way.
engine::Object* addStatePanel(engine::Object* rect, const char* name, const char* iconArt, const char* header,
                              engine::Color color) {
    auto* panel = rect->addChild<engine::Object>(name);
    // Both panels fill the same rectangle, so they would overlap if active together; bindUI()
    // gives them opposite states.
    panel->stretchToParent();
    auto* icon = panel->addChild<engine::Image>("Icon", iconArt);
    icon->setSize(112, 112);
    icon->setLocalPosition(-240, 12);
    // Keeps the icon from catching taps meant for the button beneath it.
    icon->setRaycastTarget(false);
    prefab::addText(panel, "HeaderText", header, {470, 50}, {60, 62},
                    {.fontSize = 36, .bold = true, .wrap = false, .color = color});
    return panel;
}

}  // namespace

std::unique_ptr<GoalNotification> GoalNotification::createPrefab() {
    auto notice = std::make_unique<GoalNotification>();
    engine::Button* rect = buildPanel(*notice, "art/notifications/goal_panel.svg");

    notice->_completePanel = addStatePanel(rect, "CompletePanel", "art/notifications/goal_ready.svg",
                                           "GOAL COMPLETE!", kReadyColor);
    notice->_incompletePanel = addStatePanel(rect, "IncompletePanel", "art/notifications/goal_pending.svg",
                                             "DAILY GOAL", kHeaderColor);
    // Left empty here; bindUI() writes the goal's description.
    notice->_descriptionText =
        prefab::addText(rect, "DescriptionText", "", {470, 70}, {60, 4}, {.fontSize = 30, .wrap = true});
    // Lets markup in the description format the text instead of being shown as characters.
    notice->_descriptionText->setRichText(true);

    prefab::ProgressBar bar = prefab::addProgressBar(
        rect, "ProgressBar", "art/notifications/goal_bar_fill.svg", {440, 36}, {60, -60}, 26);
    notice->_progressBarImage = bar.fill;
    // The same parameter that setProgressBar() writes, so the bar is empty until bindUI() sets it.
    notice->_progressBarImage->setMaterialFloat(kAmountParameter, 0);
    notice->_progressText = bar.text;
    return notice;
}
