#pragma once

#include "engine/Event.h"
#include "engine/Object.h"
#include "engine/Ref.h"
#include "ui/Popup.h"
#include "ui/PopupContext.h"
#include "ui/PopupId.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace velmora::system {

// The one registry of popups: it knows every popup kind's context, loads a popup's prefab the first
// time it is opened (the instance appears the next frame), keeps or destroys popups when they close
// and tells listeners what opened and closed. A scene object of the application root; popups it
// loads live under it.
class PopupManager : public engine::Object {
public:
    using PopupId = velmora::system::PopupId;
    using OnPopupOpened = std::function<void(int popupId)>;
    using OnPopupClosed = std::function<void(int popupId)>;

    static constexpr int NOT_SET = PopupContext::NOT_SET;

    // Reads the contexts from the content directory's popups.json (the built-in defaults when the
    // file is missing or refused).
    PopupManager();
    // The given contexts (tests, tools); they are checked the same way the file is.
    explicit PopupManager(std::vector<PopupContext> popups, std::string name = "PopupManager");
    ~PopupManager() override;

    static PopupManager* instance() { return _instance; }

    // After a popup has been opened and activated.
    engine::Event<int> PopupOpenedEvent;
    // After a popup has been closed (and its onClose has run).
    engine::Event<int> PopupClosedEvent;

    // One context per PopupId, in identifier order.
    const std::vector<PopupContext>& popups() const { return _popups; }
    // The context of an identifier, or null for an identifier that names no popup.
    PopupContext* popupContext(int popupId);
    PopupContext* popupContext(PopupId popupId) { return popupContext(static_cast<int>(popupId)); }
    // Contexts whose prefab is being loaded right now.
    std::vector<const PopupContext*> loadingPopups() const;
    bool isLoading(int popupId) const;
    bool isLoading(PopupId popupId) const { return isLoading(static_cast<int>(popupId)); }
    // Open popups in opening order; popups destroyed from outside are left out.
    std::vector<Popup*> openPopups() const;
    // Every popup instance that exists, open or not.
    std::vector<Popup*> loadedPopups() const;

    // Opens popup `popupId` as a T. onComplete gets the instance once it is open: at once when the popup
    // is already open or kept, the next frame when its prefab has to be loaded. A request for a popup
    // still loading, for an unknown identifier, or for a prefab that is missing or is not a T is
    // dropped (logged; onComplete never runs).
    template <class T>
    void openPopup(int popupId, std::function<void(T*)> onComplete = nullptr) {
        openPopupAs(
            popupId, [](Popup* p) { return dynamic_cast<T*>(p) != nullptr; },
            onComplete ? OpenCallback([onComplete](Popup* p) { onComplete(static_cast<T*>(p)); })
                       : OpenCallback());
    }
    template <class T>
    void openPopup(PopupId popupId, std::function<void(T*)> onComplete = nullptr) {
        openPopup<T>(static_cast<int>(popupId), std::move(onComplete));
    }

    // Closes the open popup with that identifier; nothing when none is open.
    void closePopup(int popupId);
    void closePopup(PopupId popupId) { closePopup(static_cast<int>(popupId)); }
    // Closes this instance; nothing when it is not open.
    void closePopup(Popup* popup);
    // Asks every open popup that allows it to close, newest first, marking it as force-closed.
    void closeAll();

    template <class T>
    T* getOpenPopup(int popupId) const {
        return dynamic_cast<T*>(findOpen(popupId));
    }
    template <class T>
    T* getOpenPopup(PopupId popupId) const {
        return getOpenPopup<T>(static_cast<int>(popupId));
    }
    template <class T>
    T* getLoadedPopup(int popupId) const {
        return dynamic_cast<T*>(findLoaded(popupId));
    }
    template <class T>
    T* getLoadedPopup(PopupId popupId) const {
        return getLoadedPopup<T>(static_cast<int>(popupId));
    }

    bool isPopupOpenAndActive(PopupId popupId) const;
    bool isAnyGamePopupOpenAndActive() const;

    // On devices with less memory than a popup's minSystemMemory, that popup is destroyed when closed.
    void checkDeviceMemory();

    // Takes a popup that was placed in the scene instead of loaded: it becomes the kept, closed
    // instance for the identifier. False (nothing changes) for an unknown identifier, or when an
    // instance for it exists already.
    bool addPreloadedPopup(Popup* popup, int popupId);

    void onDestroy() override;

private:
    using TypeCheck = bool (*)(Popup*);
    using OpenCallback = std::function<void(Popup*)>;

    void openPopupAs(int popupId, TypeCheck isType, OpenCallback onComplete);
    void loadPopupAsync(int popupId, TypeCheck isType, OpenCallback onComplete);
    void finishLoad(int popupId, TypeCheck isType, OpenCallback onComplete,
                    const std::function<std::unique_ptr<engine::Object>()>& builder);
    void stopLoading(int popupId);
    Popup* findOpen(int popupId) const;
    Popup* findLoaded(int popupId) const;
    bool isOpen(const Popup* popup) const;
    void removeFrom(std::vector<engine::Ref<Popup>>& list, const Popup* popup);
    void prune();

    static PopupManager* _instance;

    std::vector<PopupContext> _popups;
    std::vector<int> _loadingPopups;
    std::vector<engine::Ref<Popup>> _openPopups;
    std::vector<engine::Ref<Popup>> _loadedPopups;
};

}  // namespace velmora::system
