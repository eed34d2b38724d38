/*
 * Steps forward through a stack of page groups, with currentPage as the index of the one in use. A
 * turn flips the shark and fades one group out and the next in, while reset() returns to the first
 * page without fades.
 */
#include "hud/HowToPlayPopup.h"

#include "engine/Tween.h"
#include "engine/widgets/CanvasGroup.h"
#include "hud/ExplainingShark.h"

using velmora::system::PopupId;

HowToPlayPopup::HowToPlayPopup(std::string name) : AnimatedPopup(std::move(name)) {}

void HowToPlayPopup::open() {
    openAs<HowToPlayPopup>(PopupId::HOW_TO_PLAY, [](HowToPlayPopup* popup) { popup->show(true); });
}

void HowToPlayPopup::nextPage() {
    // Stops on the last page (3 + 1 >= 4 with four pages) and also when there are no pages.
    if (currentPage + 1 >= static_cast<int>(pages.size())) return;
    if (shark != nullptr) shark->flipShark();
    removePage(currentPage);
    ++currentPage;
    showPage(currentPage);
}

void HowToPlayPopup::removePage(int page) {
    if (page >= 0 && page < static_cast<int>(pages.size())) fadePageOut(pages[page], PAGE_FADE_SECONDS);
}

void HowToPlayPopup::showPage(int page) {
    if (page >= 0 && page < static_cast<int>(pages.size())) fadePageIn(pages[page], PAGE_FADE_SECONDS);
}

void HowToPlayPopup::reset() {
    AnimatedPopup::reset();
    showFirstPage();
}

void HowToPlayPopup::showFirstPage() {
    currentPage = 0;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        // A fade still running would go on changing the alpha set below.
        engine::Tween::cancel(pages[i]);
        pages[i]->setActive(i == 0);
        pages[i]->setInteractable(i == 0);
        pages[i]->setBlocksRaycasts(i == 0);
        pages[i]->setAlpha(i == 0 ? 1.0f : 0.0f);
    }
}
