/*
 * Holds an on/off flag and passes a change on to the graphic, then the group, then the listeners.
 * Clicks and both setters meet in apply().
 */
#include "engine/widgets/Toggle.h"

#include "engine/widgets/ToggleGroup.h"

namespace engine {

Toggle::Toggle(std::string name, bool isOn) : Selectable(std::move(name)), _isOn(isOn) {}

Toggle::~Toggle() {
    // The group was handed a plain pointer to this toggle, so it has to be told before the object
    // goes.
    if (ToggleGroup* g = _group.get()) g->unregisterToggle(this);
}

void Toggle::setIsOn(bool on) {
    apply(on, true);
}

void Toggle::setIsOnWithoutNotify(bool on) {
    apply(on, false);
}

void Toggle::apply(bool on, bool notify) {
    if (_isOn == on) return;
    _isOn = on;
    if (Object* g = _graphic.get()) g->setActive(on);
    if (on) {
        // The group hears of a switch-on even when notify is false; that flag silences just this
        // toggle's own event.
        if (ToggleGroup* group = _group.get()) group->notifyToggleOn(this);
    }
    if (notify) ValueChangedEvent.raise(on);
}

void Toggle::setGroup(ToggleGroup* group) {
    if (ToggleGroup* old = _group.get(); old == group) {
        return;
    } else if (old != nullptr) {
        old->unregisterToggle(this);
    }
    _group = group != nullptr ? group->refAs<ToggleGroup>() : Ref<ToggleGroup>();
    if (group != nullptr) {
        group->registerToggle(this);
        // A toggle that joins while on is reported like a fresh switch-on.
        if (_isOn) group->notifyToggleOn(this);
    }
}

void Toggle::setGraphic(Object* graphic) {
    _graphic = graphic != nullptr ? graphic->ref() : Ref<Object>();
    // Synchronised here because apply() touches the graphic only on a change.
    if (graphic != nullptr) graphic->setActive(_isOn);
}

void Toggle::onPointerClick(PointerEventData& /*data*/) {
    if (!isInteractable()) return;
    ToggleGroup* group = _group.get();
    // In a group that must keep one on, tapping the one that is on changes nothing.
    if (_isOn && group != nullptr && !group->allowSwitchOff()) return;
    setIsOn(!_isOn);
}

}  // namespace engine
