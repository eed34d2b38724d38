/*
 * Builds the update popup with one container for each kind of update, all on the same panel and
 * all hidden. UpdatePromptPopup::init() later shows the one that matches the update type. The
 * button clicks lead back to the popup's onUpdateClick() and close().
 */
#include "app/UpdatePromptPopup.h"

#include "app/ServiceContent.h"
#include "engine/Assets.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Label.h"
#include "ui/PrefabBuilders.h"

namespace velmora::system {

using namespace prefab;

namespace {

constexpr float kPanelWidth = 1400;
constexpr float kPanelHeight = 860;

// Builds one container with title, picture, message and buttons. With closable set, the two 480
// wide buttons sit at x 250 and -250, which leaves 20 between them; without it the update button
// stands alone at x 0.
engine::Object* addContainer(engine::Object* panel, const char* name, const ServiceContent::Message& texts,
                             const char* art, UpdatePromptPopup* popup, bool closable) {
    auto* container = panel->addChild<engine::Object>(name);
    container->setSize(kPanelWidth, kPanelHeight);
    addTitle(container, texts.title, kPanelWidth, 330, 80, {1.0f, 0.84f, 0.25f, 1});
    auto* picture = container->addChild<engine::Image>("Picture", art);
    picture->setSize(320, 320);
    picture->setLocalPosition(-430, 20);
    picture->setPreserveAspect(true);
    addText(container, "MessageText", texts.text, {800, 340}, {190, 40}, {.fontSize = 50});
    addTitledButton(container, "UpdateButton", kGreenButtonArt, texts.button, {480, 140},
                    {closable ? 250.0f : 0.0f, -290})
        ->ClickedEvent.add([popup] { popup->onUpdateClick(); });
    if (closable)
        addTitledButton(container, "LaterButton", kRedButtonArt, "Later", {480, 140}, {-250, -290})
            ->ClickedEvent.add([popup] { popup->close(); });
    // Starts hidden, because the three containers cover the same area and only init() knows which
    // one is wanted.
    container->setActive(false);
    return container;
}

}  // namespace

std::unique_ptr<UpdatePromptPopup> UpdatePromptPopup::createPrefab() {
    auto popup = std::make_unique<UpdatePromptPopup>();
    auto frame = buildPopupFrame(*popup, {.width = kPanelWidth, .height = kPanelHeight});
    // The click handlers keep this plain pointer. It stays valid after the return, since moving
    // the unique_ptr does not move the popup itself.
    UpdatePromptPopup* raw = popup.get();
    // The texts are taken when the popup is built, so loaded content has to be set with
    // setCurrent() before that.
    const ServiceContent& texts = ServiceContent::current();
    raw->_promptContainer =
        addContainer(frame.panel, "PromptContainer", texts.updatePrompt, "art/update/update.svg", raw, true);
    raw->_rewardedContainer = addContainer(frame.panel, "RewardedContainer", texts.updateRewarded,
                                           "art/update/update_rewarded.svg", raw, true);
    // A required update leaves nothing to put off.
    raw->_forceContainer = addContainer(frame.panel, "ForceContainer", texts.updateForce,
                                        "art/update/update_force.svg", raw, false);
    auto* close = addCloseButton(frame.panel, {kPanelWidth, kPanelHeight});
    close->ClickedEvent.add([raw] { raw->close(); });
    return popup;
}

// Hands over a builder, not a finished popup, so the texts are read when the builder runs and not
// at registration.
void UpdatePromptPopup::registerPrefab() {
    engine::Assets::instance().registerPrefab(kPrefabPath, [] { return createPrefab(); });
}

}  // namespace velmora::system
