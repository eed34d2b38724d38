/*
 * Builds a notice as nested widgets: one fading group holds a border image with the bubble inside
 * it, and over them a padded column with the text. The notice comes back hidden, ready for show().
 */
#include "hud/Notif.h"

#include "engine/widgets/CanvasGroup.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Label.h"
#include "engine/widgets/LayoutGroup.h"

namespace {

const engine::Color kBubbleColor{0.07f, 0.10f, 0.24f, 0.94f};
const engine::Color kBorderColor{0.39f, 0.75f, 1.0f, 1};
constexpr float kBorder = 4;
constexpr float kPadding = 28;

}  // namespace

std::unique_ptr<Notif> Notif::createPrefab(std::string name, std::string text, engine::Vec2 size) {
    auto notif = std::make_unique<Notif>(std::move(name));
    notif->setSize(size);

    auto* group = notif->addChild<engine::CanvasGroup>("Fade");
    group->stretchToParent();
    notif->setCanvasGroup(group);

    auto* border = group->addChild<engine::Image>("Border");
    border->stretchToParent();
    border->setColor(kBorderColor);
    auto* bubble = border->addChild<engine::Image>("Bubble");
    bubble->stretchToParent();
    // The bubble is 4 units smaller on each side, and the strip of border image left uncovered
    // forms the outline.
    bubble->setSize(-2 * kBorder, -2 * kBorder);
    bubble->setColor(kBubbleColor);

    auto* content = group->addChild<engine::LayoutGroup>(engine::LayoutGroup::Kind::VERTICAL, "Content");
    content->stretchToParent();
    content->setPadding(kPadding);
    content->setChildAlignment(engine::Alignment::MIDDLE_CENTER);
    content->setExpandChildrenAcross(true);
    notif->layoutGroups.push_back(content);

    auto* label = content->addChild<engine::Label>("NotifText", std::move(text));
    // Matches the space inside the padding: a notice of 640 by 190 gives a label of 584 by 134.
    label->setSize(size.x - 2 * kPadding, size.y - 2 * kPadding);
    label->setFontSize(34);
    label->setWrap(true);
    notif->notifText = label;
    return notif;
}
