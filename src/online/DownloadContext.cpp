/*
 * Keeps a record as JSON text under one preference key; without a Preferences instance nothing is
 * read, written or deleted.
 */
#include "online/DownloadContext.h"

#include "engine/Version.h"
#include "engine/platform/Preferences.h"

void DownloadContext::load() {
    engine::Preferences* prefs = engine::Preferences::instance();
    // With no saved key the fields keep their current values.
    if (prefs == nullptr || !prefs->hasKey(PLAYER_PREF_KEY)) return;
    engine::fromJsonText(prefs->getString(PLAYER_PREF_KEY), *this);
}

void DownloadContext::save() {
    _engineVersion = engine::kApplicationVersion;
    if (engine::Preferences* prefs = engine::Preferences::instance())
        prefs->setString(PLAYER_PREF_KEY, engine::toJsonText(*this));
}

void DownloadContext::clear() {
    if (engine::Preferences* prefs = engine::Preferences::instance()) prefs->deleteKey(PLAYER_PREF_KEY);
}
