/*
 * Builds the e-mail consent form in code and registers the builder under the popup's prefab path.
 * Widgets that change later are stored in the popup's fields, and their events go to its handler
 * methods. The starting look matches consent switched on; init() later applies the stored choice.
 */
#include "online/OptInPopup.h"

#include "engine/Assets.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/InputField.h"
#include "engine/widgets/Label.h"
#include "engine/widgets/Toggle.h"
#include "online/SupportCenterPopup.h"
#include "ui/PrefabBuilders.h"

using namespace velmora::system::prefab;

std::unique_ptr<OptInPopup> OptInPopup::createPrefab() {
    auto popup = std::make_unique<OptInPopup>();
    auto frame = buildPopupFrame(*popup, {.width = kServicePanelWidth, .height = kServicePanelHeight});
    auto* panel = frame.panel;
    // The handlers capture this raw pointer: returning the unique_ptr moves ownership, but the
    // popup object stays at the same address.
    OptInPopup* raw = popup.get();
    addTitle(panel, "Stay in Touch!", kServicePanelWidth, 410, 80, kHeaderGold);

    // Both mascots get the same size and place, so only one should be active at a time.
    auto addMascot = [&](const char* name, const char* art) {
        auto* image = panel->addChild<engine::Image>(name, art);
        image->setSize(420, 420);
        image->setLocalPosition(-560, 20);
        image->setPreserveAspect(true);
        return image;
    };
    raw->_mascotYesImage = addMascot("MascotYes", "art/support/mascot_yes.svg");
    raw->_mascotNoImage = addMascot("MascotNo", "art/support/mascot_no.svg");
    raw->_mascotNoImage->setActive(false);

    // The gifts an opted-in player gets; grey while consent is off.
    const char* gifts[] = {"art/ui/coin.svg", "art/ui/powerup.svg", "art/support/gift.svg"};
    for (int i = 0; i < 3; ++i) {
        auto* gift = panel->addChild<engine::Image>("Special" + std::to_string(i + 1), gifts[i]);
        gift->setSize(130, 130);
        // A step of 140 for pictures 130 wide leaves 10 between them: x is -700, -560 and -420,
        // the middle one in line with the mascots.
        gift->setLocalPosition(-700 + i * 140, -300);
        gift->setPreserveAspect(true);
        raw->_specialImages.push_back(gift);
    }

    raw->_emailInputField = addInputField(panel, "EmailInputField", "you@example.com", {1000, 130},
                                          {230, 250}, SupportCenterPopup::MAX_EMAIL);
    raw->_emailInputField->setContentType(engine::InputField::ContentType::EMAIL);
    raw->_emailAdsToggle =
        addToggle(panel, "EmailAdsToggle", "Send me offers and coin giveaways", {230, 110}, true, 1000);
    // Added after the toggle is created switched on, so building the form does not run the
    // handler, which would write the preference.
    raw->_emailAdsToggle->ValueChangedEvent.add([raw](bool on) { raw->handleEmailAdsToggle(on); });
    raw->_emailDisclaimerText = addText(panel, "EmailDisclaimerText", APPROVED_DISCLAIMER, {1000, 260},
                                        {230, -70}, {.fontSize = 36, .color = {0.85f, 0.9f, 1, 1}});
    // The last argument receives the button's label, which handleEmailAdsToggle() rewrites.
    addTitledButton(panel, "SaveButton", kGreenButtonArt, APPROVED_SAVE_TEXT, {880, 140}, {230, -330}, 46,
                    &raw->_saveButtonText)
        ->ClickedEvent.add([raw] { raw->handleSaveButtonClick(); });
    addCloseButton(panel, {kServicePanelWidth, kServicePanelHeight})->ClickedEvent.add([raw] {
        raw->handleCloseButtonClick();
    });
    return popup;
}

void OptInPopup::registerPrefab() {
    engine::Assets::instance().registerPrefab(kPrefabPath, [] { return createPrefab(); });
}
