#pragma once

#include "engine/Object.h"

#include <memory>
#include <string>

namespace engine {
class Canvas;
class LayoutGroup;
}  // namespace engine

// The lobby's bar along the bottom of the screen. Created once; hidden at the table and shown again
// in the lobby.
class BottomHud : public engine::Object {
public:
    static constexpr const char* ASSET_PATH = "Prefabs/BottomHud";
    static constexpr int kSortingOrder = 100;
    static constexpr float kBarHeight = 140;

    explicit BottomHud(std::string name = "BottomHud");
    ~BottomHud() override;

    static BottomHud* instance() { return _instance; }

    // Instantiates ASSET_PATH when there is no bar.
    static void create();
    // create(), then show(true).
    static void resetHud();
    // show(false) when the bar exists.
    static void remove();

    // --- scene references (set by the prefab builder; non-owning) ---------------------------
    engine::Canvas* mainCanvas = nullptr;
    // The row the lobby's buttons (daily goals, timed challenges) are placed in, centred on the bar.
    engine::LayoutGroup* buttonRow = nullptr;

    void show(bool shouldShow);
    bool isShown() const;

    static std::unique_ptr<BottomHud> createPrefab();
    static void registerPrefab();

    void onDestroy() override;

private:
    void releaseInstance();

    static BottomHud* _instance;
};
