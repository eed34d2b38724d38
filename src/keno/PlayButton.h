#pragma once

#include "engine/Event.h"
#include "engine/Math.h"
#include "engine/Tween.h"
#include "engine/widgets/Button.h"
#include "keno/KenoGameState.h"

#include <memory>
#include <string>

namespace engine {
class Image;
class Label;
}  // namespace engine

class ControlNotif;
class KenoBoard;
class KenoGame;

// The play button: a tap plays one round, holding it for autoSpinHoldTime starts auto-spin (a round,
// then autoSpinBetweenTime after every round back at picking, the next one), and the next tap stops it.
// It takes presses even while a round runs, so auto-spin can be stopped (or started for the rounds to
// come) mid-round; only the playing itself waits for the button to be usable.
class PlayButton : public engine::Button {
public:
    static constexpr const char* kTapToStopText = "TAP TO STOP";
    static constexpr const char* kHoldForAutoText = "HOLD FOR AUTO";
    static constexpr double kFadeDuration = 0.25;

    explicit PlayButton(std::string name = "PlayButton");
    ~PlayButton() override;

    // Scene references (set by the prefab builder; the table and board are found above when unset).
    KenoGame* kenoGame = nullptr;
    KenoBoard* kenoBoard = nullptr;
    engine::Image* colorRing = nullptr;
    engine::Image* autoRing = nullptr;
    engine::Image* glowOverlay = nullptr;
    // Shown when play is pressed without picks.
    ControlNotif* notif = nullptr;
    // A bet hint; a starting round hides it.
    ControlNotif* betNotif = nullptr;
    engine::Label* buttonText = nullptr;
    engine::Label* powerPlayText = nullptr;
    engine::Label* autoPlayText = nullptr;

    float autoSpinHoldTime = 1;
    float autoSpinBetweenTime = 1;

    engine::Color normalTextColor = fromRgba8(0, 125, 188, 255);
    engine::Color spinningTextColor = fromRgba8(30, 165, 230, 255);
    engine::Color powerTextColor = fromRgba8(143, 0, 0, 255);
    engine::Color spinningPowerTextColor = fromRgba8(0, 67, 94, 255);
    engine::Color normalRingColor = fromRgba8(0, 181, 255, 255);
    engine::Color normalGlowColor = fromRgba8(117, 0, 0, 255);
    engine::Color powerRingColor = fromRgba8(255, 0, 0, 255);
    engine::Color powerGlowColor = fromRgba8(117, 0, 0, 255);
    engine::Color autoRingColorOff = fromRgba8(50, 50, 50, 255);
    engine::Color autoRingColorOn = fromRgba8(0, 255, 0, 255);

    // Ids of the running hold and between-rounds timers; 0 when none runs.
    engine::TweenId autoSpinStartTween() const { return _autoSpinStartTween; }
    engine::TweenId autoSpinBetweenTween() const { return _autoSpinBetweenTween; }
    // The current press started auto-spin.
    bool autoSpinButtonHeld() const { return _autoSpinButtonHeld; }
    bool powerUpActive() const { return _powerUpActive; }
    bool isPointerOver() const { return _isPointerOver; }

    // Plays a round when the button is usable: without picks it shows the hint and stops auto-spin.
    void play();

    // The popups that may open without stopping auto-spin (progress screens and settings).
    static bool keepsAutoSpin(int popupId);
    // "AUTO\n" while auto-spin is on, then "POWER\nPLAY" or "PLAY".
    static std::string label(bool autoSpin, bool powerUp);
    static std::string powerPlaysLabel(int powerPlays);
    // Size of the label's text for its number of lines, so two or three lines stay inside the face.
    static float labelFontSize(int lines);

    static constexpr engine::Color fromRgba8(int r, int g, int b, int a) {
        return {static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f,
                static_cast<float>(b) / 255.0f, static_cast<float>(a) / 255.0f};
    }

    static std::unique_ptr<PlayButton> createPrefab();

    void onPointerDown(engine::PointerEventData& data) override;
    void onPointerUp(engine::PointerEventData& data) override;
    void onPointerEnter(engine::PointerEventData& data) override;
    void onPointerExit(engine::PointerEventData& data) override;

    void awake() override;
    void start() override;
    // Space or Enter is a tap on the button while a finger could reach it (no popup over it).
    void update() override;
    void onDisable() override;
    void onDestroy() override;

private:
    void subscribeToEvents(bool subscribe);
    void connectPopupManager();
    void onKenoGameStateChanged(KenoGameState state);
    void onPowerupActivated();
    void onPowerupEnded();
    void onAutoSpinChanged(bool active);
    void onUserInfoUpdated();
    void onPopupOpened(int popupId);
    void onHoldElapsed();
    void refreshTexts(bool instant = false);
    void refreshPowerPlays();
    void applyPowerLook();
    // The look of a button waiting for a press: no glow, the resting label colour.
    void showIdle();
    void fadeGlow(float alpha);
    void moveTextColor(engine::Color color, bool instant = false);
    void cancelTimer(engine::TweenId& id);
    bool autoSpinActive() const;

    bool _autoSpinButtonHeld = false;
    bool _powerUpActive = false;
    bool _isPointerOver = false;
    bool _subscribedToEvents = false;
    engine::TweenId _autoSpinStartTween = 0;
    engine::TweenId _autoSpinBetweenTween = 0;
    engine::TweenHandle _glowTween;
    engine::TweenHandle _textColorTween;

    engine::ScopedConnection _stateConnection;
    engine::ScopedConnection _powerupActivatedConnection;
    engine::ScopedConnection _powerupEndedConnection;
    engine::ScopedConnection _autoSpinConnection;
    engine::ScopedConnection _userInfoConnection;
    engine::ScopedConnection _popupOpenedConnection;
};
