/*
 * Builds the bubble with its image and text under one canvas group, which ControlNotif fades and
 * uses to switch tap blocking.
 */
#include "keno/ControlNotif.h"

#include "engine/widgets/CanvasGroup.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Label.h"

std::unique_ptr<ControlNotif> ControlNotif::createPrefab(std::string name, std::string text,
                                                         engine::Vec2 size) {
    auto notif = std::make_unique<ControlNotif>(std::move(name));
    notif->setSize(size);

    auto* group = notif->addChild<engine::CanvasGroup>("Fade");
    group->stretchToParent();
    notif->canvasGroup = group;

    auto* bubble = group->addChild<engine::Image>("Bubble", "art/keno/control_bubble.svg");
    bubble->stretchToParent();

    auto* label = group->addChild<engine::Label>("NotifText", std::move(text));
    // Inside the rounded body, clear of the arrow that points at the control.
    label->stretchToParent();
    // The size of a stretched label is relative to its parent, so these values trim 58 from the
    // width; the shift of -11 then splits that into 18 on the left and 40 on the right.
    label->setSize(-58, -36);
    label->setLocalPosition(-11, 0);
    label->setFontSize(32);
    label->setBold(true);
    label->setColor({0.11f, 0.16f, 0.33f, 1});
    notif->notifText = label;
    return notif;
}
