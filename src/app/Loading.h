#pragma once

#include "engine/Object.h"
#include "engine/Tween.h"

#include <memory>
#include <string>

namespace engine {
class CanvasGroup;
}

// The small busy overlay the store, the ads, the table and the lobby tiles put up while they wait.
// It swallows taps while it shows; hiding fades it out and then destroys it, so each show starts
// from a fresh overlay.
class Loading : public engine::Object {
public:
    static constexpr const char* ASSET_PATH = "Prefabs/Widgets/Loading";
    static constexpr float FADE_SECONDS = 0.25f;
    // Above the message boxes: a purchase keeps the overlay up over the store and its errors.
    static constexpr int kSortingOrder = 800;

    explicit Loading(std::string name = "Loading");
    ~Loading() override;

    // Layout reference (set by the prefab builder).
    engine::CanvasGroup* canvasGroup = nullptr;

    // No effect when it already is in that state. Showing creates the overlay from ASSET_PATH when
    // there is none and makes it opaque at once; hiding fades it to nothing over FADE_SECONDS and
    // destroys it. Without a world only the flag changes.
    static void show(bool shouldShow);
    static bool showing() { return _showing; }
    // The overlay object while it exists (also while it fades out).
    static Loading* instance() { return _instance; }
    // How many times it went from hidden to showing (for tests of the callers).
    static int showCount() { return _showCount; }
    // Forgets the flag and the count; an overlay still on screen is destroyed.
    static void resetInstance();

    static std::unique_ptr<Loading> createPrefab();
    static void registerPrefab();

    void onDestroy() override;

private:
    void appear();
    void fadeOut();

    engine::TweenHandle _fade;

    static Loading* _instance;
    static bool _showing;
    static int _showCount;
};
