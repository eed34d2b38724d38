#pragma once

#include "ui/Popup.h"

#include <functional>
#include <memory>
#include <string>

class BonusSpinWheel;

// The popup that hosts the bonus wheel; onComplete runs once when it closes.
class BonusWheelPopup : public velmora::system::Popup {
public:
    static constexpr const char* kPrefabPath = "Prefabs/Popups/BonusWheelPopup";

    explicit BonusWheelPopup(std::string name = "BonusWheelPopup");

    // Layout references (set by the prefab builder).
    engine::Object* _canvasCamera = nullptr;
    BonusSpinWheel* _wheel = nullptr;

    engine::Object* canvasCamera() const { return _canvasCamera; }
    BonusSpinWheel* wheel() const { return _wheel; }

    static void open(Action onComplete = nullptr);
    void init();
    void close() override;

    static std::unique_ptr<BonusWheelPopup> createPrefab();
    static void registerPrefab();

private:
    Action _onComplete;
};
