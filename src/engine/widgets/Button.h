#pragma once

#include "engine/widgets/Selectable.h"

#include <string>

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

}  // namespace engine
