#pragma once

#include "engine/platform/Preferences.h"

#include <memory>
#include <optional>
#include <string>

namespace engine {
class World;
}

// The program's test hooks that are not screens: seeding the profile, printing the device identity
// and the events journal's watchers.
namespace TestHooks {

// --profile: stores the document as the device copy of the profile. Returns an exit code when the
// run must stop (2 when the data directory already holds a profile or the file is not a JSON object).
std::optional<int> seedProfile(engine::Preferences& prefs, const std::string& file);

// --device-id: fixes the identity as the game would on its first start and prints it. Exit code.
int printDeviceId();

// --events-log: follows what the game shows each frame and writes what changed to the journal.
class EventsWatcher {
public:
    EventsWatcher();
    ~EventsWatcher();
    void afterFrame();

private:
    struct State;
    std::unique_ptr<State> _state;
};

}  // namespace TestHooks
