#pragma once

// The small busy overlay the store, the ads and the lobby tiles put up while they wait.
// For now only whether it is showing is kept; the overlay itself (asset "Prefabs/Widgets/Loading",
// fading out over FADE_SECONDS) comes with the loading screen.
class Loading {
public:
    static constexpr const char* ASSET_PATH = "Prefabs/Widgets/Loading";
    static constexpr float FADE_SECONDS = 0.25f;

    // No effect when it already is in that state.
    static void show(bool shouldShow);
    static bool showing() { return _showing; }
    // How many times it went from hidden to showing (for tests of the callers).
    static int showCount() { return _showCount; }
    static void resetInstance();

private:
    static bool _showing;
    static int _showCount;
};
