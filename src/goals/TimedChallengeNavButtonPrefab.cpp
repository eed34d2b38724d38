/*
 * Builds the challenge button's object tree in code: an icon button with a bet warning beside it,
 * hidden until a bet calls for it. The caller receives ownership of the root.
 */
#include "goals/TimedChallengeNavButton.h"

#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Label.h"
#include "ui/PrefabBuilders.h"

using namespace velmora::system::prefab;

std::unique_ptr<TimedChallengeNavButton> TimedChallengeNavButton::createPrefab() {
    auto item = std::make_unique<TimedChallengeNavButton>();
    item->setSize(kSize, kSize);
    auto* button = addIconButton(item.get(), "Button", "art/challenges/nav_button.svg", {kSize, kSize}, {0, 0});
    item->button = button;
    auto* warning = item->addChild<engine::Image>("BetWarning", "art/challenges/warning.svg");
    warning->setSize(440, 116);
    warning->setLocalPosition(kSize / 2 + 240, 0);
    warning->setRaycastTarget(false);
    item->betWarningText = addText(warning, "Text", "Raise your bet to count\nfor your challenges!", {330, 100}, {40, 0},
                                   {.fontSize = 30, .bold = true});
    warning->setActive(false);
    item->betWarningPanel = warning;
    // The handler needs a plain pointer because the unique_ptr is moved out on return; the object
    // it points to stays where it is.
    TimedChallengeNavButton* raw = item.get();
    button->ClickedEvent.add([raw] { raw->onClick(); });
    return item;
}
