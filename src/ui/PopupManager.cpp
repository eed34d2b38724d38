/*
 * Opens, keeps and closes popups by identifier. A request is answered by the popup if it is
 * already open, by a kept instance if there is one, and otherwise by an asynchronous prefab load
 * that ends in finishLoad. Two handle lists carry the state: loaded popups are those with an
 * instance, open ones are those currently up, and closing either destroys an instance or leaves it
 * in the loaded list for next time. Settings come from one context per identifier, which popups
 * point at, so those contexts must stay in place while popups use them.
 */
#include "ui/PopupManager.h"

#include "app/ContentDirectory.h"
#include "engine/Assets.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/platform/DeviceInfo.h"
#include "ui/ErrorPopup.h"
#include "ui/PopupContextLoader.h"
#include "util/Utils.h"

#include <algorithm>

namespace velmora::system {

namespace {

// The instance is named after its asset, "Prefabs/Popups/ErrorPopup" → "ErrorPopup".
std::string assetName(const std::string& path) {
    // A path without a slash is used whole as the name.
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Checks that position equals identifier, which popupContext relies on when it indexes the list. A
// wrong count is refused at once; otherwise each bad entry is logged before the list is refused.
bool contextsUsable(const std::vector<PopupContext>& popups) {
    if (popups.size() != static_cast<std::size_t>(kPopupIdCount)) {
        engine::Log::error("popup manager given {} popup contexts, expected {}", popups.size(),
                           kPopupIdCount);
        return false;
    }
    bool ok = true;
    for (std::size_t i = 0; i < popups.size(); ++i) {
        if (popups[i].popupId() != static_cast<int>(i) || popups[i].filePath().empty()) {
            engine::Log::error("popup context {} ({}) has identifier {} and path '{}'", i,
                               popupIdName(static_cast<int>(i)), popups[i].popupId(), popups[i].filePath());
            ok = false;
        }
    }
    return ok;
}

}  // namespace

PopupManager* PopupManager::_instance = nullptr;

PopupManager::PopupManager()
    : PopupManager(
          PopupContextLoader::loadOrDefaults(ContentDirectory::file(PopupContextLoader::kFileName))) {}

// Contexts that fail the check are replaced as a whole by the defaults, never mixed with them. The
// device check has to come after that, or its changes would be lost with the refused list.
PopupManager::PopupManager(std::vector<PopupContext> popups, std::string name)
    : engine::Object(std::move(name)), _popups(std::move(popups)) {
    if (!contextsUsable(_popups)) {
        engine::Log::error("popup contexts refused; every popup opens with its default settings");
        _popups = PopupContextLoader::defaults();
    }
    // The newest manager becomes the shared instance, replacing an earlier one.
    _instance = this;
    checkDeviceMemory();
    // Whatever else is missing, the game must still be able to tell the player something went wrong.
    if (!engine::Assets::instance().has(ErrorPopup::kPrefabPath)) ErrorPopup::registerPrefab();
}

// Repeats what onDestroy does, for a manager deleted without it; running both does no harm. The
// instance is cleared only if it is still this one, so an old manager going away does not
// unregister its replacement.
PopupManager::~PopupManager() {
    for (auto& popup : _loadedPopups) {
        if (Popup* p = popup.get()) p->setContext(nullptr);
    }
    if (_instance == this) _instance = nullptr;
}

void PopupManager::onDestroy() {
    // Popups placed elsewhere in the scene outlive the contexts they point at.
    for (auto& popup : _loadedPopups) {
        if (Popup* p = popup.get()) p->setContext(nullptr);
    }
    if (_instance == this) _instance = nullptr;
}

// Null for an identifier out of range. Popups hold on to the returned address, so _popups must not
// grow or be reordered after this.
PopupContext* PopupManager::popupContext(int popupId) {
    if (popupId < 0 || static_cast<std::size_t>(popupId) >= _popups.size()) return nullptr;
    return &_popups[static_cast<std::size_t>(popupId)];
}

std::vector<const PopupContext*> PopupManager::loadingPopups() const {
    std::vector<const PopupContext*> out;
    // Identifiers get into this list only after openPopupAs has found their context, hence the
    // direct indexing.
    for (int id : _loadingPopups) out.push_back(&_popups[static_cast<std::size_t>(id)]);
    return out;
}

bool PopupManager::isLoading(int popupId) const {
    return std::find(_loadingPopups.begin(), _loadingPopups.end(), popupId) != _loadingPopups.end();
}

// Returns plain pointers to the popups still alive, in the order they were opened; they are good
// for immediate use, not for keeping.
std::vector<Popup*> PopupManager::openPopups() const {
    std::vector<Popup*> out;
    for (auto& popup : _openPopups) {
        if (Popup* p = popup.get()) out.push_back(p);
    }
    return out;
}

std::vector<Popup*> PopupManager::loadedPopups() const {
    std::vector<Popup*> out;
    for (auto& popup : _loadedPopups) {
        if (Popup* p = popup.get()) out.push_back(p);
    }
    return out;
}

// isType guards the callback: the popup found or built must be of the class the caller expects,
// otherwise the request is logged and dropped without calling onComplete.
void PopupManager::openPopupAs(int popupId, TypeCheck isType, OpenCallback onComplete) {
    Utils::log("opening popup {}", popupId);
    PopupContext* context = popupContext(popupId);
    if (context == nullptr) {
        engine::Log::error("cannot open popup {}: no popup has that identifier", popupId);
        return;
    }
    // Comes before the lookups, so the requested popup may itself be closed here. It is then found
    // again below as a kept instance, or loaded anew if closing destroyed it.
    if (context->closeAllOnOpen()) closeAll();
    prune();

    if (Popup* open = findOpen(popupId)) {
        if (!isType(open)) {
            engine::Log::error("popup {} ({}) is open but is not the class asked for; request dropped",
                               popupId, popupIdName(popupId));
            return;
        }
        // Already open: the caller gets the popup, but it is not activated again and no opened
        // event is raised.
        if (onComplete) onComplete(open);
        return;
    }

    if (Popup* kept = findLoaded(popupId)) {
        if (!isType(kept)) {
            engine::Log::error("popup {} ({}) exists but is not the class asked for; request dropped",
                               popupId, popupIdName(popupId));
            return;
        }
        // The context must be set before activate, which reads it to choose between switching the
        // whole object and switching only drawing and input.
        kept->setContext(context);
        _openPopups.push_back(kept->refAs<Popup>());
        kept->activate(true);
        if (onComplete) onComplete(kept);
        PopupOpenedEvent.raise(popupId);
        return;
    }

    loadPopupAsync(popupId, isType, std::move(onComplete));
}

void PopupManager::loadPopupAsync(int popupId, TypeCheck isType, OpenCallback onComplete) {
    if (isLoading(popupId)) {
        Utils::log("popup {} is still loading; request dropped", popupId);
        return;
    }
    // openPopupAs has already checked popupId, so the context is indexed directly.
    const std::string& path = _popups[static_cast<std::size_t>(popupId)].filePath();
    // The engine drops a request for a missing asset without calling back, which would leave this
    // popup "loading" for the rest of the run; refuse it here instead.
    if (!engine::Assets::instance().has(path)) {
        engine::Log::error("popup {} ({}): no prefab at '{}'; open request dropped", popupId,
                           popupIdName(popupId), path);
        return;
    }
    if (engine::World::main() == nullptr) {
        engine::Log::error("popup {} ({}): no world to load '{}' in; open request dropped", popupId,
                           popupIdName(popupId), path);
        return;
    }
    // Marked before the request goes out, so that even a load finishing immediately has its mark
    // removed by finishLoad.
    _loadingPopups.push_back(popupId);
    // The callback holds a handle instead of this: if the manager is gone when the load ends, the
    // result is ignored.
    engine::Ref<PopupManager> self = refAs<PopupManager>();
    engine::Assets::instance().loadAsync(path, [self, popupId, isType, onComplete = std::move(onComplete)](
                                                   const engine::Assets::Builder& builder) {
        if (PopupManager* manager = self.get()) manager->finishLoad(popupId, isType, onComplete, builder);
    });
}

void PopupManager::finishLoad(int popupId, TypeCheck isType, OpenCallback onComplete,
                              const std::function<std::unique_ptr<engine::Object>()>& builder) {
    // Done loading before any callback runs, so a callback that closes and reopens this popup starts
    // a fresh load instead of being taken for a duplicate request.
    stopLoading(popupId);
    PopupContext* context = popupContext(popupId);
    const std::string& path = context->filePath();

    // A missing builder is treated like one that returns null. Until attachChild below, built owns
    // the object, so each early return also frees it.
    std::unique_ptr<engine::Object> built = builder ? builder() : nullptr;
    if (!built) {
        engine::Log::error("popup {} ({}): prefab '{}' built nothing; open request dropped", popupId,
                           popupIdName(popupId), path);
        return;
    }
    auto* popup = dynamic_cast<Popup*>(built.get());
    if (popup == nullptr || !isType(popup)) {
        engine::Log::error(
            "popup {} ({}): prefab '{}' is not the popup class asked for; open request dropped", popupId,
            popupIdName(popupId), path);
        return;
    }
    built->setName(assetName(path));
    // Ownership passes to the scene tree here; popup still points at the same object.
    attachChild(std::move(built));

    popup->setContext(context);
    engine::Ref<Popup> ref = popup->refAs<Popup>();
    // The instance enters both lists. An ordinary close takes it out of the open list only, which
    // is how findLoaded finds it next time.
    _openPopups.push_back(ref);
    _loadedPopups.push_back(ref);
    popup->activate(true);
    if (onComplete) onComplete(popup);
    // Raised after the callback, so listeners see the popup as its opener set it up. Only the
    // identifier is passed, since the callback may already have closed the popup.
    PopupOpenedEvent.raise(popupId);
}

void PopupManager::stopLoading(int popupId) {
    _loadingPopups.erase(std::remove(_loadingPopups.begin(), _loadingPopups.end(), popupId),
                         _loadingPopups.end());
}

void PopupManager::closePopup(int popupId) {
    closePopup(findOpen(popupId));
}

// Ignores null and popups that are not open, so a second close does nothing and raises no second
// event. It does not look at canClose; Popup::close and closeAll do that before coming here.
void PopupManager::closePopup(Popup* popup) {
    if (popup == nullptr || !isOpen(popup)) return;
    // Both are read before the popup is reset or destroyed; the identifier is still needed for the
    // event at the end.
    const int popupId = popup->popupId();
    const PopupContext* context = popup->context();

    // Lists first: once destroyed, the popup no longer matches its handles.
    removeFrom(_openPopups, popup);
    if (context != nullptr && context->destroyOnClose()) {
        removeFrom(_loadedPopups, popup);
        popup->destroy();
    } else {
        // A kept popup is cleared and switched off but stays in _loadedPopups, ready for the next
        // open.
        popup->reset();
        popup->activate(false);
    }

    // A destroyed popup's memory lives until the frame ends, so its callback can still be taken.
    if (popup->onClose) {
        // The callback is moved out and cleared before it runs, so it fires once and may install a
        // new onClose without that being wiped afterwards.
        Popup::Action onClose = std::move(popup->onClose);
        popup->onClose = nullptr;
        onClose();
    }
    PopupClosedEvent.raise(popupId);
}

void PopupManager::closeAll() {
    // Works on a copy because each close can change _openPopups, directly or through callbacks.
    // The walk goes backwards, closing the most recently opened popup first.
    const std::vector<engine::Ref<Popup>> snapshot = _openPopups;
    for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it) {
        Popup* popup = it->get();
        // An earlier close in this walk may already have taken it down.
        if (popup == nullptr || !isOpen(popup)) continue;
        const PopupContext* context = popup->context();
        if (context != nullptr && context->ignoreCloseAll()) continue;
        if (!popup->canClose()) continue;
        // Set before close so that a popup overriding close can read it and, for example, treat a
        // forced close differently. It goes through the popup's own close, so one that animates
        // out may remain open after this returns.
        popup->setIsForceClosing(true);
        popup->close();
    }
}

bool PopupManager::isPopupOpenAndActive(PopupId popupId) const {
    const int id = static_cast<int>(popupId);
    for (auto& popup : _openPopups) {
        const Popup* p = popup.get();
        if (p != nullptr && p->popupId() == id && p->active()) return true;
    }
    return false;
}

bool PopupManager::isAnyGamePopupOpenAndActive() const {
    for (auto& popup : _openPopups) {
        const Popup* p = popup.get();
        if (p != nullptr && p->active()) return true;
    }
    return false;
}

// On devices short of memory, marks popups to be destroyed on closing rather than kept. With the
// default minimum of 1024, a device reporting 512 destroys them, while one reporting exactly 1024
// keeps them. The flag is only ever switched on here, so a true from the settings file stands. A
// size of zero or less counts as unknown and changes nothing.
void PopupManager::checkDeviceMemory() {
    engine::DeviceInfo* device = engine::DeviceInfo::instance();
    const int memory = device != nullptr ? device->systemMemorySize() : 0;
    if (memory <= 0) {
        engine::Log::info("device memory unknown; popups are kept after they close");
        return;
    }
    for (PopupContext& context : _popups) {
        if (!context.destroyOnClose() && context.minSystemMemory() > memory) context.setDestroyOnClose(true);
    }
}

// Takes over a popup that already exists, so that its first open skips the load. It is refused if
// that identifier has an instance or is being loaded, since a second one would be hidden behind
// the first in findLoaded. The popup starts switched off and is not attached to the manager.
bool PopupManager::addPreloadedPopup(Popup* popup, int popupId) {
    PopupContext* context = popupContext(popupId);
    if (popup == nullptr || context == nullptr) return false;
    prune();
    if (findLoaded(popupId) != nullptr || isLoading(popupId)) {
        engine::Log::error("popup {} ({}) already has an instance; '{}' not taken", popupId,
                           popupIdName(popupId), popup->name());
        return false;
    }
    popup->setContext(context);
    _loadedPopups.push_back(popup->refAs<Popup>());
    popup->activate(false);
    return true;
}

// Compares identifiers through the popup's context, so a popup whose context was cleared reads as
// NOT_SET and matches no valid identifier.
Popup* PopupManager::findOpen(int popupId) const {
    for (auto& popup : _openPopups) {
        Popup* p = popup.get();
        if (p != nullptr && p->popupId() == popupId) return p;
    }
    return nullptr;
}

Popup* PopupManager::findLoaded(int popupId) const {
    for (auto& popup : _loadedPopups) {
        Popup* p = popup.get();
        if (p != nullptr && p->popupId() == popupId) return p;
    }
    return nullptr;
}

// Compares by address. Callers rule out null beforehand, because the handle of a destroyed popup
// could otherwise match it.
bool PopupManager::isOpen(const Popup* popup) const {
    return std::any_of(_openPopups.begin(), _openPopups.end(),
                       [popup](const engine::Ref<Popup>& p) { return p.get() == popup; });
}

void PopupManager::removeFrom(std::vector<engine::Ref<Popup>>& list, const Popup* popup) {
    list.erase(std::remove_if(list.begin(), list.end(),
                              [popup](const engine::Ref<Popup>& p) { return p.get() == popup; }),
               list.end());
}

// Drops handles to popups destroyed elsewhere, such as with their scene parent, so the lists do
// not collect dead entries from one open to the next.
void PopupManager::prune() {
    auto dead = [](const engine::Ref<Popup>& p) { return !p.alive(); };
    _openPopups.erase(std::remove_if(_openPopups.begin(), _openPopups.end(), dead), _openPopups.end());
    _loadedPopups.erase(std::remove_if(_loadedPopups.begin(), _loadedPopups.end(), dead),
                        _loadedPopups.end());
}

}  // namespace velmora::system
