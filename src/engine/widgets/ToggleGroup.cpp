/*
 * Keeps the members of a toggle group as Ref handles and applies the one-on rule across them.
 * Queries and switch-offs both work on the plain pointers that toggles() collects, leaving out
 * handles that no longer resolve. As that is a fresh vector, an event handler that joins or leaves
 * the group does not change the list being looped over.
 */
#include "engine/widgets/ToggleGroup.h"

#include "engine/widgets/Toggle.h"

#include <algorithm>

namespace engine {

ToggleGroup::ToggleGroup(std::string name) : Object(std::move(name)) {}

std::vector<Toggle*> ToggleGroup::toggles() const {
    std::vector<Toggle*> out;
    for (const auto& r : _toggles) {
        if (Toggle* t = r.get()) out.push_back(t);
    }
    return out;
}

std::vector<Toggle*> ToggleGroup::activeToggles() const {
    std::vector<Toggle*> out;
    for (Toggle* t : toggles()) {
        if (t->isOn()) out.push_back(t);
    }
    return out;
}

Toggle* ToggleGroup::firstActiveToggle() const {
    auto on = activeToggles();
    return on.empty() ? nullptr : on.front();
}

void ToggleGroup::setAllTogglesOff() {
    for (Toggle* t : toggles()) t->apply(false, true);
}

void ToggleGroup::registerToggle(Toggle* toggle) {
    // Drops dead handles before the duplicate check, so the list does not grow with them and a
    // toggle is held once.
    std::erase_if(_toggles, [](const Ref<Toggle>& r) { return !r; });
    for (const auto& r : _toggles) {
        if (r.get() == toggle) return;
    }
    _toggles.push_back(toggle->refAs<Toggle>());
}

void ToggleGroup::unregisterToggle(Toggle* toggle) {
    std::erase_if(_toggles, [toggle](const Ref<Toggle>& r) { return !r || r.get() == toggle; });
}

void ToggleGroup::notifyToggleOn(Toggle* toggle) {
    for (Toggle* t : toggles()) {
        if (t != toggle && t->isOn()) t->apply(false, true);
    }
}

}  // namespace engine
