#pragma once

#include "engine/Object.h"
#include "engine/Ref.h"

#include <string>
#include <vector>

namespace engine {

class Toggle;

// At most one member toggle is on. Without allowSwitchOff, tapping the toggle that is on keeps it on.
class ToggleGroup : public Object {
public:
    explicit ToggleGroup(std::string name = "ToggleGroup");

    bool allowSwitchOff() const { return _allowSwitchOff; }
    void setAllowSwitchOff(bool allow) { _allowSwitchOff = allow; }

    std::vector<Toggle*> toggles() const;
    std::vector<Toggle*> activeToggles() const;
    bool anyTogglesOn() const { return !activeToggles().empty(); }
    Toggle* firstActiveToggle() const;
    // Turns every member off (even without allowSwitchOff), raising their events.
    void setAllTogglesOff();

private:
    friend class Toggle;

    void registerToggle(Toggle* toggle);
    void unregisterToggle(Toggle* toggle);
    // A member just turned on: the others go off.
    void notifyToggleOn(Toggle* toggle);

    std::vector<Ref<Toggle>> _toggles;
    bool _allowSwitchOff = false;
};

}  // namespace engine
