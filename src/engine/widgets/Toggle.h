#pragma once

#include "engine/Ref.h"
#include "engine/widgets/Selectable.h"

#include <string>

namespace engine {

class ToggleGroup;

// An on/off switch; tapping flips it. In a group, turning one on turns the others off.
class Toggle : public Selectable {
public:
    using OnValueChanged = std::function<void(bool)>;

    explicit Toggle(std::string name = "Toggle", bool isOn = false);
    ~Toggle() override;

    bool isOn() const { return _isOn; }
    // Raises ValueChangedEvent when the value changes.
    void setIsOn(bool on);
    void setIsOnWithoutNotify(bool on);

    ToggleGroup* group() const { return _group.get(); }
    // Joins (or with null leaves) a group. Joining while on turns the group's other toggles off.
    void setGroup(ToggleGroup* group);

    // The object shown while on (a tick mark); kept active in step with isOn.
    Object* graphic() const { return _graphic.get(); }
    void setGraphic(Object* graphic);

    Event<bool> ValueChangedEvent;

    void onPointerClick(PointerEventData& data) override;

private:
    friend class ToggleGroup;

    void apply(bool on, bool notify);

    bool _isOn = false;
    Ref<ToggleGroup> _group;
    Ref<Object> _graphic;
};

}  // namespace engine
