#pragma once

#include "engine/Event.h"
#include "engine/Math.h"
#include "engine/widgets/Button.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {
class CanvasGroup;
class Label;
}  // namespace engine

// A pop-in notice (the level bar's explanation, a pay table): it scales and fades in, stays for
// showDuration seconds and goes away again; a tap hides it early when it is dismissable.
class Notif : public engine::Button {
public:
    static constexpr double kPopSeconds = 0.15;

    explicit Notif(std::string name = "Notif");

    // Layout references (set by the prefab builder).
    engine::Label* notifText = nullptr;
    // Laid out again on every show, so a new text is measured before it appears.
    std::vector<engine::Object*> layoutGroups;

    bool dismissable = true;
    float showDuration = 3;

    engine::CanvasGroup* canvasGroup() const { return _canvasGroup; }
    // The group the notice fades; it starts invisible and lets taps through.
    void setCanvasGroup(engine::CanvasGroup* group);
    bool showing() const { return _showing; }

    // Moves the notice to a canvas (world) position first.
    void show(const std::string& text, engine::Vec3 position);
    void show(const std::string& text);
    // Without this a string literal would pick show(bool).
    void show(const char* text) { show(std::string(text != nullptr ? text : "")); }
    void show(bool shouldShow = true);
    void hide() { show(false); }
    void onClick();
    void updateLayoutGroups();

    // A hidden notice of `size` with `text` on a dark bubble.
    static std::unique_ptr<Notif> createPrefab(std::string name, std::string text, engine::Vec2 size);

    void awake() override;

private:
    void moveToWorldPosition(engine::Vec3 position);

    engine::CanvasGroup* _canvasGroup = nullptr;
    bool _showing = false;
    engine::ScopedConnection _clickConnection;
};
