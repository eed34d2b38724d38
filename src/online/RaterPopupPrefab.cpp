/*
 * Builds the four-page rating popup in code, with page texts from ServiceContent. Each page is a
 * panel-sized CanvasGroup with title, picture and message, stored in raw->pages, where showOnly()
 * and turn() find it. Buttons are added afterwards, each tied to a click handler of the popup.
 */
#include "online/RaterPopup.h"

#include "app/ServiceContent.h"
#include "engine/Assets.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/CanvasGroup.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Label.h"
#include "ui/PrefabBuilders.h"

using namespace velmora::system::prefab;

namespace {
constexpr float kPanelWidth = 1400;
constexpr float kPanelHeight = 880;
constexpr engine::Vec2 kButtonSize{460, 140};
}  // namespace

std::unique_ptr<RaterPopup> RaterPopup::createPrefab() {
    auto popup = std::make_unique<RaterPopup>();
    auto frame = buildPopupFrame(*popup, {.width = kPanelWidth, .height = kPanelHeight});
    RaterPopup* raw = popup.get();
    const auto& texts = ServiceContent::current().rater;
    // Art, names, texts and raw->pages share one index, which must follow the Page enum: QUESTION
    // 0, THANKS 1, SORRY 2, RATE_US 3. Reordering one alone would put the wrong content on a page.
    const char* art[] = {"art/support/rater_question.svg", "art/ui/coin.svg", "art/support/mascot_no.svg",
                         "art/support/rater_stars.svg"};
    const char* names[] = {"QuestionPage", "ThanksPage", "SorryPage", "RateUsPage"};
    for (int i = 0; i < 4; ++i) {
        auto* page = frame.panel->addChild<engine::CanvasGroup>(names[i]);
        page->setSize(kPanelWidth, kPanelHeight);
        addTitle(page, texts[i].title, kPanelWidth, 330, 80, {1.0f, 0.84f, 0.25f, 1});
        auto* picture = page->addChild<engine::Image>("Picture", art[i]);
        picture->setSize(300, 300);
        picture->setLocalPosition(-430, 30);
        picture->setPreserveAspect(true);
        addText(page, "MessageText", texts[i].text, {780, 330}, {190, 60}, {.fontSize = 50});
        raw->pages[i] = page;
    }
    // Needs raw->pages filled by the loop above. Buttons 460 wide at x -250 and 250 leave 40
    // between the pair.
    auto button = [&](int page, const char* name, const char* art, const char* text, float x, auto handler) {
        addTitledButton(raw->pages[page], name, art, text, kButtonSize, {x, -280})->ClickedEvent.add(handler);
    };
    button(QUESTION, "YesButton", kGreenButtonArt, "Yes!", 250, [raw] { raw->havingFunYesClicked(); });
    button(QUESTION, "NoButton", kRedButtonArt, "Not really", -250, [raw] { raw->HavingFunNoClicked(); });
    button(THANKS, "RateButton", kGreenButtonArt, "Rate", 250, [raw] { raw->RateClicked(); });
    button(THANKS, "LaterButton", kRedButtonArt, "Later", -250, [raw] { raw->LaterClicked(); });
    button(SORRY, "ContactButton", kGreenButtonArt, "Contact Us", 250, [raw] { raw->ContactClicked(); });
    button(SORRY, "LaterButton", kRedButtonArt, "Later", -250, [raw] { raw->LaterClicked(); });
    button(RATE_US, "RateButton", kGreenButtonArt, "Rate", 250, [raw] { raw->RateClicked(); });
    button(RATE_US, "LaterButton", kRedButtonArt, "Later", -250, [raw] { raw->LaterClicked(); });
    // Leaves one page active in the built popup; open() calls showOnly() again with the page it
    // chose.
    raw->showOnly(QUESTION);
    // Sits on the panel, not on a page, so it stays through page turns. It goes through
    // LaterClicked() so that a close after an award is counted.
    addCloseButton(frame.panel, {kPanelWidth, kPanelHeight})->ClickedEvent.add([raw] {
        raw->LaterClicked();
    });
    return popup;
}

void RaterPopup::registerPrefab() {
    engine::Assets::instance().registerPrefab(kPrefabPath, [] { return createPrefab(); });
}
