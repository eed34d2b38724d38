#pragma once

#include "engine/Event.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "hud/INotification.h"

#include <functional>
#include <string>

namespace engine {
class Button;
}
class UpdateComponent;

// What the goal and badge notices share: a panel that slides in from the left edge, stays a few
// seconds and slides out again, sooner when the player touches the screen, and calls its completion
// exactly once when it is out. The notices say where the panel stops and what a tap on it opens.
class SlideInNotification : public engine::Object, public INotification {
public:
    static constexpr double kSlideInSeconds = 1.0;
    static constexpr double kSlideOutSeconds = 0.5;
    static constexpr engine::Vec2 kPanelSize{640, 200};

    // Layout references (set by the prefab builder).
    // The panel that slides; a tap on it is the notice's onClick.
    engine::Button* _notifRect = nullptr;
    // Active only while the notice is fully in: a touch anywhere sends it out.
    UpdateComponent* _clickAwaitUpdateComponent = nullptr;

    engine::Object* gameObject() override { return this; }
    bool displayed() const override { return _displayed; }

    // After `delay` seconds stops watching for touches and slides out; the stored completion runs
    // once the panel is out. A later hide replaces an earlier one that has not finished.
    void hide(float delay = 0);
    // Moves the panel to its showing or hiding position (ease-out-sine in over 1 s, ease-in-back out
    // over 0.5 s), after `delay` seconds; onComplete when it arrives.
    void slide(bool shouldShow, float delay = 0, std::function<void()> onComplete = nullptr);
    // Every frame while the watcher is on: any pointer down hides the notice at once.
    void onUpdateClickAwait();
    virtual void onClick() = 0;

    bool clickWatcherEnabled() const;

    void awake() override;

protected:
    explicit SlideInNotification(std::string name);

    virtual float showingX() const = 0;
    virtual float hidingX() const = 0;
    virtual float secondsToDisplay() const = 0;
    // The panel has arrived: the watcher goes on; the notice may add its own (the goal's bar).
    virtual void onShown() {}

    // Keeps onComplete and slides in; hide(secondsToDisplay) follows once the panel is in.
    void slideInAndStay(std::function<void()> onComplete);
    // The sliding panel on its art, at the screen's left edge just under the top bar, and the touch
    // watcher; both wired into the notice. Returns the panel for the notice's own contents.
    static engine::Button* buildPanel(SlideInNotification& notice, const std::string& art);

    // Nothing to show this player: the queue moves on at once.
    void skip(std::function<void()> onComplete);
    void finish();

    std::function<void()> _onComplete;
    bool _displayed = false;

private:
    void setClickWatcher(bool enabled);

    engine::ScopedConnection _clickConnection;
    engine::ScopedConnection _watchConnection;
};
