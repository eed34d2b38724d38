/*
 * Holds the current store pointer and two scope guards: one swaps the store and restores the
 * previous one, the other brackets writes between begin and commit.
 */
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

Preferences::Transaction::Transaction(Preferences* preferences) : _preferences(preferences) {
    if (_preferences) _preferences->beginTransaction();
}

Preferences::Transaction::~Transaction() {
    commit();
}

void Preferences::Transaction::commit() {
    if (!_preferences) return;
    Preferences* preferences = _preferences;
    // Cleared before the call, so the destructor finds null after an explicit commit() and the
    // store is committed only once.
    _preferences = nullptr;
    preferences->commitTransaction();
}

}  // namespace engine
