#pragma once

#include "engine/Math.h"
#include "engine/widgets/Button.h"

#include <memory>
#include <string>

namespace engine {
class CanvasGroup;
class Label;
}  // namespace engine

// The small pop-in bubble the table controls point at the player with (no picks yet, a bet that had
// to come down). It scales and fades in, stays for showDuration seconds and goes away again; a tap
// dismisses it early when it is dismissable.
class ControlNotif : public engine::Button {
public:
    static constexpr double kPopDuration = 0.15;

    explicit ControlNotif(std::string name = "ControlNotif");

    // Layout references (set by the prefab builder).
    engine::CanvasGroup* canvasGroup = nullptr;
    engine::Label* notifText = nullptr;

    bool dismissable = true;
    float showDuration = 3;

    bool showing() const { return _showing; }

    void show(bool shouldShow = true);
    void show(const std::string& text);
    void hide() { show(false); }
    void onClick();

    // A hidden bubble of `size` with `text`, centred where its parent places it.
    static std::unique_ptr<ControlNotif> createPrefab(std::string name, std::string text, engine::Vec2 size);

    void awake() override;

private:
    bool _showing = false;
    engine::ScopedConnection _clickConnection;
};
