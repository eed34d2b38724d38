/*
 * Builds the how-to-play popup from the service content, with one canvas group per page stacked on
 * the same panel and the shark at the left. Buttons are wired to the popup as they are made. The
 * groups are collected in content order, which is the order nextPage() follows.
 */
#include "hud/HowToPlayPopup.h"

#include "app/ServiceContent.h"
#include "engine/Assets.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/CanvasGroup.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Label.h"
#include "hud/ExplainingShark.h"
#include "ui/PrefabBuilders.h"

using namespace velmora::system::prefab;

std::unique_ptr<HowToPlayPopup> HowToPlayPopup::createPrefab() {
    auto popup = std::make_unique<HowToPlayPopup>();
    auto frame = buildPopupFrame(*popup, {.width = kServicePanelWidth, .height = kServicePanelHeight});
    auto* panel = frame.panel;
    // The click handlers outlive the local unique_ptr, so they capture the popup's own address,
    // which does not change when ownership passes to the caller.
    HowToPlayPopup* raw = popup.get();

    popup->shark = panel->attach(ExplainingShark::createPrefab(360));
    // The page number uses the same x, 250 in from the left edge, and so lines up with the shark.
    popup->shark->setLocalPosition(-kServicePanelWidth / 2 + 250, -180);

    const auto& content = ServiceContent::current().howToPlay;
    for (std::size_t i = 0; i < content.size(); ++i) {
        const ServiceContent::HowToPlayPage& page = content[i];
        // Names and the visible counter start from 1: index 0 of four pages gives "Page1" and "1 /
        // 4".
        auto* group = panel->addChild<engine::CanvasGroup>("Page" + std::to_string(i + 1));
        group->setSize(kServicePanelWidth, kServicePanelHeight);
        addTitle(group, page.title, kServicePanelWidth, 400, 76, kHeaderGold);
        auto* picture = group->addChild<engine::Image>("Picture", page.picture);
        picture->setSize(760, 430);
        picture->setLocalPosition(200, 110);
        picture->setPreserveAspect(true);
        addText(group, "Text", page.text, {1100, 220}, {200, -225}, {.fontSize = 44});
        addText(group, "PageNumber", std::to_string(i + 1) + " / " + std::to_string(content.size()),
                {300, 60}, {-kServicePanelWidth / 2 + 250, -430}, {.fontSize = 36, .wrap = false});
        // A single page is also the last one and gets the closing button straight away.
        const bool last = i + 1 == content.size();
        auto* button =
            addTitledButton(group, last ? "CloseButton" : "NextButton", kGreenButtonArt,
                            last ? "Let's Play!" : "Next", {440, 140}, {kServicePanelWidth / 2 - 320, -400});
        if (last) {
            button->ClickedEvent.add([raw] { raw->close(); });
        } else {
            button->ClickedEvent.add([raw] { raw->nextPage(); });
        }
        popup->pages.push_back(group);
    }
    // Needs the complete list: it leaves the first page active and switches the others off.
    popup->showFirstPage();

    // Sits on the panel and not on a page, so it stays through every page turn.
    addCloseButton(panel, {kServicePanelWidth, kServicePanelHeight})->ClickedEvent.add([raw] {
        raw->close();
    });
    return popup;
}

void HowToPlayPopup::registerPrefab() {
    engine::Assets::instance().registerPrefab(kPrefabPath, [] { return createPrefab(); });
}
