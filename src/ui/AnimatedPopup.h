#pragma once

#include "engine/Assets.h"
#include "engine/Log.h"
#include "ui/Popup.h"
#include "ui/PopupManager.h"

#include <functional>

namespace engine {
class CanvasGroup;
}
#include <string>

namespace velmora::system {

// A popup that swings out before it closes. close() plays the hide animation once (later presses
// while it hides are ignored), runs closed() and then hands the popup back to the manager.
class AnimatedPopup : public Popup {
public:
    explicit AnimatedPopup(std::string name) : Popup(std::move(name)) {}

    void close() override;
    void reset() override;
    bool closing() const { return _closing; }

    // Opens popup `id` as a T, registering T's own prefab first when nothing else is registered under
    // its path; onOpen gets the instance. False (logged) without a popup manager.
    template <class T>
    static bool openAs(PopupId id, std::function<void(T*)> onOpen) {
        PopupManager* manager = PopupManager::instance();
        if (manager == nullptr) {
            engine::Log::warn("{} not opened: there is no popup manager", toString(id));
            return false;
        }
        const PopupContext* context = manager->popupContext(id);
        if (context != nullptr && context->filePath() == T::kPrefabPath &&
            !engine::Assets::instance().has(T::kPrefabPath))
            T::registerPrefab();
        manager->openPopup<T>(id, std::move(onOpen));
        return true;
    }

    static constexpr float PAGE_FADE_SECONDS = 0.25f;
    // Pages of a popup turn by fading: in switches the page on and fades it in from nothing; out fades
    // it away and then switches it off. A page taken back before its fade-out ends stays on.
    static void fadePageIn(engine::CanvasGroup* page, float seconds = PAGE_FADE_SECONDS);
    static void fadePageOut(engine::CanvasGroup* page, float seconds = PAGE_FADE_SECONDS);

protected:
    // After the hide animation, before the manager closes the popup.
    virtual void closed() {}

private:
    bool _closing = false;
};

}  // namespace velmora::system
