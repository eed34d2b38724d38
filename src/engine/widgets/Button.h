#pragma once

#include "engine/widgets/Selectable.h"

#include <string>
#include <vector>

namespace engine {

// A tap target. Clicked when a pointer goes down and up on it without the press turning into a drag.
class Button : public Selectable {
public:
    using OnClicked = std::function<void()>;
    using OnPointerDown = std::function<void()>;
    using OnPointerUp = std::function<void()>;
    using OnPointerEnter = std::function<void()>;
    using OnPointerExit = std::function<void()>;

    explicit Button(std::string name = "Button");

    Event<> ClickedEvent;
    Event<> PointerDownEvent;
    Event<> PointerUpEvent;
    Event<> PointerEnterEvent;
    Event<> PointerExitEvent;

    // Raises ClickedEvent as a tap would (ignored while not interactable).
    void click();

    void onPointerDown(PointerEventData& data) override;
    void onPointerUp(PointerEventData& data) override;
    void onPointerClick(PointerEventData& data) override;
    void onPointerEnter(PointerEventData& data) override;
    void onPointerExit(PointerEventData& data) override;
};

// The buttons under `root` a finger could use now: active in the hierarchy, not being destroyed and
// interactable, in hierarchy order.
std::vector<Button*> interactableButtons(Object* root);

}  // namespace engine
