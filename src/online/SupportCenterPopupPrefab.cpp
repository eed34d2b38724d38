/*
 * Builds the support centre popup in code and registers that builder under the popup's prefab
 * path. Six pages of equal size are stacked in one panel, and just the home page starts active.
 * The popup's layout references are filled along the way, so its methods can reach the fields,
 * texts and panels. Input flows from the widgets' events into the popup's own methods, through
 * handlers that hold a plain pointer to it. The order of the pages has to match SupportPage.
 */
#include "online/SupportCenterPopup.h"

#include "app/ServiceContent.h"
#include "engine/Assets.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Dropdown.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/InputField.h"
#include "engine/widgets/Label.h"
#include "engine/widgets/Toggle.h"
#include "ui/PrefabBuilders.h"

using namespace velmora::system::prefab;

namespace {

constexpr float kPanelWidth = 1700;
constexpr float kPanelHeight = 1040;
constexpr engine::Vec2 kButtonSize{560, 140};
const engine::Color kGold{1.0f, 0.84f, 0.25f, 1};

engine::Object* addPage(engine::Object* panel, const std::string& name, const std::string& title) {
    auto* page = panel->addChild<engine::Object>(name);
    page->setSize(kPanelWidth, kPanelHeight);
    addTitle(page, title, kPanelWidth, 420, 80, kGold);
    return page;
}

void addBackButton(engine::Object* page, SupportCenterPopup* popup) {
    // The offsets count from the panel's centre: -1700 / 2 + 110 = -740 and 1040 / 2 - 90 = 430,
    // which is the upper left corner.
    addIconButton(page, "BackButton", "art/support/back.svg", {120, 120},
                  {-kPanelWidth / 2 + 110, kPanelHeight / 2 - 90})
        ->ClickedEvent.add([popup] { popup->onBackClicked(); });
}

}  // namespace

std::unique_ptr<SupportCenterPopup> SupportCenterPopup::createPrefab() {
    auto popup = std::make_unique<SupportCenterPopup>();
    auto frame = buildPopupFrame(*popup, {.width = kPanelWidth, .height = kPanelHeight});
    auto* panel = frame.panel;
    // Returning the unique_ptr hands over the same object without moving it in memory, so this
    // pointer stays good for the handlers as long as the popup lives.
    SupportCenterPopup* raw = popup.get();

    // Home: the greeting and the ways to get help.
    auto* home = addPage(panel, "HomePanel", "Support Center");
    auto* mascot = home->addChild<engine::Image>("Mascot", "art/support/mascot.svg");
    mascot->setSize(420, 420);
    mascot->setLocalPosition(-520, -60);
    mascot->setPreserveAspect(true);
    raw->homeUsernameText = addText(home, "HomeUsernameText", "Welcome!", {1000, 200}, {220, 240},
                                    {.fontSize = 64, .bold = true});
    addTitledButton(home, "UpdateProfileButton", kGreenButtonArt, "My Profile", kButtonSize, {220, 60})
        ->ClickedEvent.add([raw] { raw->onUpdateProfileClick(); });
    addTitledButton(home, "FaqButton", kGreenButtonArt, "FAQ", kButtonSize, {220, -110})
        ->ClickedEvent.add([raw] { raw->onFaqClick(); });
    addTitledButton(home, "SupportMessageButton", kGreenButtonArt, "Send a Message", kButtonSize, {220, -280})
        ->ClickedEvent.add([raw] { raw->onSupportMessageClick(); });

    auto* namePage = addPage(panel, "UpdateNamePanel", "Your Name");
    addBackButton(namePage, raw);
    addText(namePage, "Hint", "What should we call you?", {1300, 90}, {0, 220}, {.fontSize = 50});
    raw->usernameInputField =
        addInputField(namePage, "UsernameInputField", "Your name", {1100, 130}, {0, 60}, MAX_NAME);
    addTitledButton(namePage, "SaveNameButton", kGreenButtonArt, "Next", kButtonSize, {0, -200})
        ->ClickedEvent.add([raw] { raw->saveName(); });

    auto* emailPage = addPage(panel, "UpdateEmailPanel", "Your E-mail");
    addBackButton(emailPage, raw);
    raw->emailInputField =
        addInputField(emailPage, "EmailInputField", "you@example.com", {1100, 130}, {0, 240}, MAX_EMAIL);
    raw->emailInputField->setContentType(engine::InputField::ContentType::EMAIL);
    // The toggle starts on, so the text below it starts as the approved disclaimer; the two
    // starting values must change together. The handler is added only afterwards, so it does not
    // run for the starting value.
    raw->emailAdsToggle =
        addToggle(emailPage, "EmailAdsToggle", "Send me offers and coin giveaways", {0, 90}, true, 1100);
    raw->emailAdsToggle->ValueChangedEvent.add([raw](bool on) { raw->onEmailAdsToggle(on); });
    raw->emailDisclaimerText = addText(emailPage, "EmailDisclaimerText", APPROVED_DISCLAIMER, {1400, 220},
                                       {0, -80}, {.fontSize = 38, .color = {0.85f, 0.9f, 1, 1}});
    addTitledButton(emailPage, "SaveEmailButton", kGreenButtonArt, "Save", kButtonSize, {0, -330})
        ->ClickedEvent.add([raw] { raw->saveEmail(); });

    auto* faqPage = addPage(panel, "FaqPanel", "FAQ");
    addBackButton(faqPage, raw);
    // The questions are read from the service content while the popup is being built. The handler
    // passes on only the chosen index, so their order has to agree with the indexes that
    // faqAnswer() takes.
    raw->faqDropdown =
        addDropdown(faqPage, "FaqDropdown", ServiceContent::current().faq, {1300, 120}, {0, 260});
    raw->faqDropdown->ValueChangedEvent.add([raw](int index) { raw->onDropdownValueChanged(index); });
    raw->faqMessageText = addText(faqPage, "FaqMessageText", "", {1400, 560}, {0, -160}, {.fontSize = 42});

    auto* messagePage = addPage(panel, "SupportMessagePanel", "Send a Message");
    addBackButton(messagePage, raw);
    raw->supportMessageInputField = addInputField(messagePage, "SupportMessageInputField", "How can we help?",
                                                  {1400, 480}, {0, 80}, MAX_MESSAGE, 42, true);
    raw->supportMessageInputField->ValueChangedEvent.add(
        [raw](const std::string&) { raw->onMessageChanged(); });
    raw->supportMessageSendButton =
        addTitledButton(messagePage, "SendButton", kGreenButtonArt, "Send", kButtonSize, {0, -330});
    raw->supportMessageSendButton->ClickedEvent.add([raw] { raw->sendSupportMessage(); });
    // An empty field is below the five characters of MIN_MESSAGE, so the button starts disabled.
    raw->supportMessageSendButton->setInteractable(false);

    auto* sentPage = addPage(panel, "SupportMessageSentPanel", "Message Sent");
    addBackButton(sentPage, raw);
    addText(sentPage, "Thanks", "Thank you! We read every message and will get back to you by e-mail soon.",
            {1300, 300}, {0, 40}, {.fontSize = 56});
    addTitledButton(sentPage, "DoneButton", kGreenButtonArt, "Done", kButtonSize, {0, -300})
        ->ClickedEvent.add([raw] { raw->onBackClicked(); });

    // The entries stand in SupportPage order, for example faqPage at index 3 for FAQ. A new page
    // needs an enum value, a higher kPageCount and an entry here; with the entry left out its slot
    // is null, and the loop below would call through it.
    engine::Object* pages[kPageCount] = {home, namePage, emailPage, faqPage, messagePage, sentPage};
    for (int i = 0; i < kPageCount; ++i) {
        raw->panels[i] = pages[i];
        pages[i]->setActive(i == 0);
    }
    // A child of the panel and not of a page, so it stays in place when the pages switch.
    addCloseButton(panel, {kPanelWidth, kPanelHeight})->ClickedEvent.add([raw] { raw->close(); });
    return popup;
}

void SupportCenterPopup::registerPrefab() {
    // The factory builds a new popup per call and hands its ownership to whoever asked for it.
    engine::Assets::instance().registerPrefab(kPrefabPath, [] { return createPrefab(); });
}
