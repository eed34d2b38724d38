#pragma once

#include "engine/Object.h"
#include "engine/Tween.h"

#include <functional>
#include <string>
#include <vector>

namespace engine {
class Canvas;
class CanvasGroup;
}  // namespace engine

namespace velmora::system {

class PopupContext;

// Base of every modal screen. PopupManager creates popups from their prefabs, hands them their
// context on every open and switches them on and off with activate(); a closed popup that is kept
// stays in the scene with its canvases off and its input blocked.
//
// Layout references (canvases, groups, root group, main panel) are wired by the prefab builder and
// point into the popup's own subtree.
class Popup : public engine::Object {
public:
    using Action = std::function<void()>;

    explicit Popup(std::string name = "Popup");
    ~Popup() override;

    // Run once by the manager when this popup closes, then cleared.
    Action onClose;

    // The manager's record for this popup; null until the popup has been opened.
    PopupContext* context() const { return _context; }
    void setContext(PopupContext* context) { _context = context; }
    // The context's identifier, or PopupContext::NOT_SET without one.
    int popupId() const;

    bool canClose() const { return _canClose; }
    void setCanClose(bool canClose) { _canClose = canClose; }
    bool isForceClosing() const { return _isForceClosing; }
    void setIsForceClosing(bool forceClosing) { _isForceClosing = forceClosing; }
    bool showing() const { return _showing; }
    bool active() const { return _active; }

    // Swings the main panel in or out and fades the root group; onComplete runs when the fade ends.
    virtual void show(bool shouldShow, Action onComplete = nullptr);
    // Asks the manager to close this popup (ignored while canClose is false). Popups that animate out
    // override this and call Popup::close() when the animation has finished.
    virtual void close();
    // Clears what the popup showed; called by the manager when a kept popup closes.
    virtual void reset();
    // Turns input and drawing on or off (or the whole object, when the context says so).
    virtual void activate(bool shouldActivate);
    // Fades the groups in turn, context().groupDelaySeconds() apart; onComplete after the last one.
    virtual void showAllGroups(bool shouldShow, float timeEach = 0.25f, Action onComplete = nullptr);
    virtual void showGroup(engine::CanvasGroup* group, bool shouldShow, float time = 0.25f,
                           Action onComplete = nullptr);

    // --- layout wiring (prefab builders) ----------------------------------------------------
    const std::vector<engine::Canvas*>& canvases() const { return _canvases; }
    void addCanvas(engine::Canvas* canvas) { _canvases.push_back(canvas); }
    const std::vector<engine::CanvasGroup*>& groups() const { return _groups; }
    void addGroup(engine::CanvasGroup* group) { _groups.push_back(group); }
    engine::CanvasGroup* canvasGroup() const { return _canvasGroup; }
    void setCanvasGroup(engine::CanvasGroup* group) { _canvasGroup = group; }
    engine::Object* mainPanel() const { return _mainPanel; }
    void setMainPanel(engine::Object* panel) { _mainPanel = panel; }

    static constexpr float kShowSeconds = 0.2f;
    // How long after deactivation isForceClosing still reads true.
    static constexpr float kForceCloseClearSeconds = 1.0f;

private:
    PopupContext* _context = nullptr;
    std::vector<engine::Canvas*> _canvases;
    std::vector<engine::CanvasGroup*> _groups;
    engine::CanvasGroup* _canvasGroup = nullptr;
    engine::Object* _mainPanel = nullptr;
    bool _canClose = true;
    bool _isForceClosing = false;
    bool _showing = false;
    bool _active = false;
};

}  // namespace velmora::system
