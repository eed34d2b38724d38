/*
 * Builds the collect button as three full-size faces laid over one another: ready, countdown and
 * double dip. The faces and the two time labels are stored in the button's layout fields, and only
 * the ready face is left active, so that is how a new button looks.
 */
#include "rewards/CollectButton.h"

#include "engine/widgets/Image.h"
#include "engine/widgets/Label.h"
#include "ui/PrefabBuilders.h"

using namespace velmora::system::prefab;

namespace {

constexpr float kWidth = 280;
constexpr float kHeight = 120;

// The face is a child of the button and takes its size, so the returned pointer is a plain
// reference and must not be deleted.
engine::Image* addFace(engine::Object* button, const char* name, const char* art) {
    auto* face = button->addChild<engine::Image>(name, art);
    face->stretchToParent();
    return face;
}

}  // namespace

std::unique_ptr<CollectButton> CollectButton::createPrefab() {
    auto button = std::make_unique<CollectButton>();
    button->setSize(kWidth, kHeight);

    auto* ready = addFace(button.get(), "CollectButton", "art/rewards/collect_ready.svg");
    addText(ready, "Text", "COLLECT", {kWidth - 100, kHeight - 20}, {44, 2},
            {.fontSize = 36, .bold = true, .wrap = false});
    button->collectButton = ready;

    auto* outline = addFace(button.get(), "CollectButtonOutline", "art/rewards/collect_outline.svg");
    button->timerText = addText(outline, "TimerText", "00:00", {kWidth - 96, kHeight - 20}, {40, 2},
                                {.fontSize = 40, .bold = true, .wrap = false});
    outline->setActive(false);
    button->collectButtonOutline = outline;

    auto* doubleDip = addFace(button.get(), "DoubleDipButton", "art/rewards/collect_double_dip.svg");
    addText(doubleDip, "Caption", "WATCH x2", {kWidth - 96, 40}, {40, 28},
            {.fontSize = 30, .bold = true, .wrap = false, .color = {1.0f, 0.86f, 0.35f, 1}});
    // This face needs a time label of its own, because the other one is a child of the outline and
    // is hidden along with it.
    button->timerTextDoubleDip = addText(doubleDip, "TimerText", "00:00", {kWidth - 96, 56}, {40, -20},
                                         {.fontSize = 36, .bold = true, .wrap = false});
    doubleDip->setActive(false);
    button->doubleDipButton = doubleDip;
    return button;
}
