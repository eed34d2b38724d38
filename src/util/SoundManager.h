#pragma once

#include "engine/Event.h"
#include "engine/Object.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Audio;
}

// Plays the game's one-shot sound effects. One lives under the application root for the whole run.
class SoundManager : public engine::Object {
public:
    // The value is the index of the clip in `sounds`; location data refers to sounds by these numbers.
    enum class Sound : int {
        ACHIEVEMENT = 0,
        BIG_WIN = 1,
        CHEST = 2,
        CLICK = 3,
        COLLECT_COINS = 4,
        LEVEL_UP = 5,
        PLAY = 6,
        RIGHT = 7,
        WRONG = 8,
        TREE_WRONG = 9,
        SPACE_EXPLODE = 10,
        SPACE_FLY = 11,
        CLASSIC_RIGHT = 12,
        CLASSIC_WRONG = 13,
        FRONTIER_GALLOP = 14,
        REDBALL = 15,
        WOOSH = 16,
        POP = 17,
        SCROLL = 18,
    };
    static constexpr int kSoundCount = 19;

    // Where the sound-effects setting comes from. The settings record installs this; until it does,
    // effects are on. `subscribe` connects onChanged to the settings' change event.
    struct SettingsSource {
        std::function<bool()> sfxEnabled;
        std::function<engine::ScopedConnection(std::function<void()> onChanged)> subscribe;
    };
    static void setSettingsSource(SettingsSource source);
    static void setSettingsSource(std::function<bool()> sfxEnabled, engine::Event<>* settingsChanged);
    static void clearSettingsSource();

    explicit SoundManager(std::string name = "SoundManager");
    ~SoundManager() override;

    static SoundManager* instance() { return _instance; }

    // The source everything plays on; null means the process-wide audio output.
    engine::Audio* audioSource = nullptr;
    // Clip names in Sound order (design data).
    std::vector<std::string> sounds;

    void playSound(Sound soundToPlay);
    void playSound(std::string_view clip);

    // Whether the source is muted now (by the sound-effects setting).
    bool muted() const;

    void awake() override;
    void start() override;
    void onDestroy() override;

private:
    engine::Audio* source() const;
    void applySettings();
    void subscribeToEvents(bool subscribe);

    static SoundManager* _instance;
    bool _subscribedToEvents = false;
    engine::ScopedConnection _settingsConnection;
};

const char* toString(SoundManager::Sound sound);
