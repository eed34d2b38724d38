/*
 * Builds the sliding panel and the touch watcher as children of the notice and stores both in it,
 * ready for awake to wire up.
 */
#include "hud/SlideInNotification.h"

#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"
#include "hud/TopHud.h"
#include "ui/UpdateComponent.h"

namespace {

constexpr float kGapUnderBar = 24;

}  // namespace

engine::Button* SlideInNotification::buildPanel(SlideInNotification& notice, const std::string& art) {
    auto* rect = notice.addChild<engine::Button>("NotifRect");
    rect->setAnchors({0, 1}, {0, 1});
    rect->setPivot({0.5f, 0.5f});
    rect->setSize(kPanelSize);
    // The pivot is the panel's centre, so half its height is added: 24 + 200 / 2 = 124 below the
    // bar. The x of 0 is provisional; awake replaces it with hidingX.
    rect->setLocalPosition(0, -(TopHud::kBarHeight + kGapUnderBar + kPanelSize.y / 2));
    auto* panel = rect->addChild<engine::Image>("Panel", art);
    panel->stretchToParent();
    notice._notifRect = rect;
    notice._clickAwaitUpdateComponent = notice.addChild<UpdateComponent>("ClickAwait");
    return rect;
}
