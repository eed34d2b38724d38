/*
 * Plays clips by name and keeps the audio output's mute state in step with a settings source. That
 * source is held at file scope, so it can be set before a manager exists: start() applies it and
 * subscribes to its changes, and setting it later rewires a started manager. Sounds given as enum
 * values are looked up in the sounds list and then take the same path as clip names.
 */
#include "util/SoundManager.h"

#include "engine/Log.h"
#include "engine/platform/Audio.h"
#include "util/Utils.h"

namespace {
SoundManager::SettingsSource gSettings;
}

SoundManager* SoundManager::_instance = nullptr;

void SoundManager::setSettingsSource(SettingsSource source) {
    gSettings = std::move(source);
    // A manager that is already running follows the new source at once.
    if (_instance != nullptr && _instance->hasStarted()) {
        // Unsubscribing first is required, since subscribeToEvents(true) returns at once while the
        // flag is set and the old source's connection would remain.
        _instance->subscribeToEvents(false);
        _instance->subscribeToEvents(true);
        _instance->applySettings();
    }
}

void SoundManager::setSettingsSource(std::function<bool()> sfxEnabled, engine::Event<>* settingsChanged) {
    SettingsSource source;
    source.sfxEnabled = std::move(sfxEnabled);
    if (settingsChanged != nullptr) {
        // Captures the event by pointer, so the event must outlive its use as a settings source.
        // With no event, the setting is read again only when a manager starts or the source is
        // replaced.
        source.subscribe = [settingsChanged](std::function<void()> onChanged) {
            return engine::ScopedConnection(*settingsChanged, std::move(onChanged));
        };
    }
    setSettingsSource(std::move(source));
}

void SoundManager::clearSettingsSource() {
    // An empty source means sound is on, so a started manager is unmuted here.
    setSettingsSource(SettingsSource{});
}

SoundManager::SoundManager(std::string name) : engine::Object(std::move(name)) {}

SoundManager::~SoundManager() {
    // The test matters when a newer manager has already taken the pointer; clearing it regardless
    // would drop that one.
    if (_instance == this) _instance = nullptr;
}

void SoundManager::awake() {
    _instance = this;
}

void SoundManager::start() {
    applySettings();
    subscribeToEvents(true);
}

void SoundManager::onDestroy() {
    subscribeToEvents(false);
    if (_instance == this) _instance = nullptr;
}

void SoundManager::subscribeToEvents(bool subscribe) {
    if (subscribe == _subscribedToEvents) return;
    // Set even if the source offers no subscription; setSettingsSource() resets it when a new
    // source arrives.
    _subscribedToEvents = subscribe;
    if (subscribe) {
        // The callback holds this manager's raw pointer, so onDestroy() has to disconnect it.
        if (gSettings.subscribe) _settingsConnection = gSettings.subscribe([this] { applySettings(); });
    } else {
        _settingsConnection.disconnect();
    }
}

void SoundManager::applySettings() {
    engine::Audio* audio = source();
    if (audio == nullptr) return;
    const bool sfx = gSettings.sfxEnabled ? gSettings.sfxEnabled() : true;
    audio->setMuted(!sfx);
}

// An audioSource set on this manager takes precedence over the shared audio instance.
engine::Audio* SoundManager::source() const {
    return audioSource != nullptr ? audioSource : engine::Audio::instance();
}

bool SoundManager::muted() const {
    const engine::Audio* audio = source();
    // Having no audio output counts as muted.
    return audio == nullptr || audio->muted();
}

void SoundManager::playSound(Sound soundToPlay) {
    const int index = static_cast<int>(soundToPlay);
    // The list can be shorter than the enum, so an index without an entry is logged and ignored.
    if (index < 0 || index >= static_cast<int>(sounds.size())) {
        Utils::log("no clip for sound {}", index);
        return;
    }
    playSound(sounds[static_cast<std::size_t>(index)]);
}

void SoundManager::playSound(std::string_view clip) {
    engine::Audio* audio = source();
    if (audio == nullptr || clip.empty()) return;
    // A muted source drops the clip itself.
    audio->playOneShot(clip);
}

// These strings are also the clip names SoundBank matches, so changing one here changes which
// recipe that name selects. A value outside the enum gives "UNKNOWN".
const char* toString(SoundManager::Sound sound) {
    switch (sound) {
        case SoundManager::Sound::ACHIEVEMENT: return "ACHIEVEMENT";
        case SoundManager::Sound::BIG_WIN: return "BIG_WIN";
        case SoundManager::Sound::CHEST: return "CHEST";
        case SoundManager::Sound::CLICK: return "CLICK";
        case SoundManager::Sound::COLLECT_COINS: return "COLLECT_COINS";
        case SoundManager::Sound::LEVEL_UP: return "LEVEL_UP";
        case SoundManager::Sound::PLAY: return "PLAY";
        case SoundManager::Sound::RIGHT: return "RIGHT";
        case SoundManager::Sound::WRONG: return "WRONG";
        case SoundManager::Sound::TREE_WRONG: return "TREE_WRONG";
        case SoundManager::Sound::SPACE_EXPLODE: return "SPACE_EXPLODE";
        case SoundManager::Sound::SPACE_FLY: return "SPACE_FLY";
        case SoundManager::Sound::CLASSIC_RIGHT: return "CLASSIC_RIGHT";
        case SoundManager::Sound::CLASSIC_WRONG: return "CLASSIC_WRONG";
        case SoundManager::Sound::FRONTIER_GALLOP: return "FRONTIER_GALLOP";
        case SoundManager::Sound::REDBALL: return "REDBALL";
        case SoundManager::Sound::WOOSH: return "WOOSH";
        case SoundManager::Sound::POP: return "POP";
        case SoundManager::Sound::SCROLL: return "SCROLL";
    }
    return "UNKNOWN";
}
