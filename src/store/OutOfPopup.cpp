/*
 * Runs the out-of-currency popup from opening to closing. open() hands the popup manager a
 * callback that sets the page and shows the popup; the close button, the get-currency button and
 * close() then all end in hideThen, which hides it and finishes the base class's close. _closing
 * is shared by these exits, so the first one wins and later clicks during the hide do nothing. The
 * store is reached through a hook, which has to be installed before getCurrency's delay runs out.
 */
#include "store/OutOfPopup.h"

#include "engine/Assets.h"
#include "engine/Log.h"
#include "ui/PopupManager.h"
#include "util/Utils.h"

using velmora::system::PopupId;
using velmora::system::PopupManager;

namespace {

// A function-local static is built on first use, so the hook can be installed even during another
// file's static initialisation.
OutOfPopup::OpenStoreHook& openStoreHook() {
    static OutOfPopup::OpenStoreHook hook;
    return hook;
}

}  // namespace

const char* toString(OutOfPopup::DisplayPage page) {
    switch (page) {
        case OutOfPopup::DisplayPage::NONE: return "NONE";
        case OutOfPopup::DisplayPage::COINS: return "COINS";
        case OutOfPopup::DisplayPage::POWERUPS: return "POWERUPS";
    }
    return "UNKNOWN";
}

OutOfPopup::OutOfPopup(std::string name) : Popup(std::move(name)) {}

void OutOfPopup::setOpenStoreHook(OpenStoreHook hook) {
    openStoreHook() = std::move(hook);
}

void OutOfPopup::open(bool coinsPage, std::function<void()> onCloseClicked) {
    PopupManager* manager = PopupManager::instance();
    if (manager == nullptr) {
        engine::Log::error("out-of-currency popup not shown: there is no popup manager");
        return;
    }
    const velmora::system::PopupContext* context = manager->popupContext(PopupId::OUT_OF_CURRENCY);
    // The built-in prefab is registered only when the popup's context names its path and nothing
    // is registered there yet, so an existing prefab is kept.
    if (context != nullptr && context->filePath() == kPrefabPath &&
        !engine::Assets::instance().has(kPrefabPath)) {
        registerPrefab();
    }
    manager->openPopup<OutOfPopup>(
        PopupId::OUT_OF_CURRENCY, [coinsPage, onCloseClicked = std::move(onCloseClicked)](OutOfPopup* popup) {
            popup->init(coinsPage, onCloseClicked);
            popup->show(true);
        });
}

void OutOfPopup::init(bool showCoins, std::function<void()> onCloseClicked) {
    _storePage = showCoins ? DisplayPage::COINS : DisplayPage::POWERUPS;
    _onCloseClicked = std::move(onCloseClicked);
    _closing = false;
    if (coinsPage != nullptr) coinsPage->setActive(showCoins);
    if (powerupsPage != nullptr) powerupsPage->setActive(!showCoins);
}

void OutOfPopup::onCloseClick() {
    if (!canClose() || _closing) return;
    // Moved out first, so the popup no longer holds the action while it runs.
    std::function<void()> onCloseClicked = std::move(_onCloseClicked);
    _onCloseClicked = nullptr;
    hideThen(std::move(onCloseClicked));
}

void OutOfPopup::getCurrency() {
    if (!canClose() || _closing) return;
    // Copied because the delayed callback must not read a member of a popup that may be gone by
    // then.
    const DisplayPage page = _storePage;
    close();
    // Owned by the application root: this popup may be destroyed by its close before the store opens.
    Utils::leanSetTimeout(kStoreOpenDelaySeconds, [page] {
        if (openStoreHook()) {
            openStoreHook()(page);
        } else {
            engine::Log::warn("store not opened on the {} page: the store is not available", toString(page));
        }
    });
}

void OutOfPopup::close() {
    if (!canClose() || _closing) return;
    // Only the close button runs the caller's action; every other way out drops it.
    _onCloseClicked = nullptr;
    hideThen(nullptr);
}

void OutOfPopup::reset() {
    Popup::reset();
    _onCloseClicked = nullptr;
    // Without this a reused popup would ignore its buttons, since each exit returns early while
    // the flag is set.
    _closing = false;
}

void OutOfPopup::hideThen(std::function<void()> then) {
    _closing = true;
    // The hide may outlast the popup, and the caller's action may destroy it, so the reference is
    // looked up only after that action has run.
    engine::Ref<OutOfPopup> self = refAs<OutOfPopup>();
    show(false, [self, then = std::move(then)] {
        if (then) then();
        // The base version is called by name: the override would return at once because _closing
        // is still true.
        if (OutOfPopup* popup = self.get()) popup->Popup::close();
    });
}
