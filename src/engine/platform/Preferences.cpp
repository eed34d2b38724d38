#include "engine/platform/Preferences.h"

namespace engine {

namespace {
Preferences* currentInstance = nullptr;
}  // namespace

Preferences* Preferences::instance() {
    return currentInstance;
}

void Preferences::setInstance(Preferences* preferences) {
    currentInstance = preferences;
}

Preferences::ScopedInstance::ScopedInstance(Preferences* preferences) : _previous(currentInstance) {
    currentInstance = preferences;
}

Preferences::ScopedInstance::~ScopedInstance() {
    currentInstance = _previous;
}

}  // namespace engine
