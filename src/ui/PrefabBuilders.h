#pragma once

#include "engine/Math.h"

#include <cstddef>
#include <string>
#include <vector>

namespace engine {
class Button;
class Image;
class Canvas;
class CanvasGroup;
class Dropdown;
class InputField;
class Label;
class Object;
class Toggle;
}  // namespace engine

namespace velmora::system {

class Popup;

// The pieces every screen is made of, built one way: popup frames, titled and icon buttons, text
// lines and counters. New prefabs start from these instead of copying another prefab's layout, so a
// change to how a popup opens or a button reads lands on every screen at once.
namespace prefab {

inline constexpr const char* kPanelArt = "art/ui/popup_panel.svg";
inline constexpr const char* kGreenButtonArt = "art/ui/button_green.svg";
inline constexpr const char* kRedButtonArt = "art/ui/button_red.svg";
inline constexpr const char* kCloseButtonArt = "art/ui/button_close.svg";
inline constexpr float kCloseButtonSize = 110;
// The service screens' panel (how to play, the opt-in).
inline constexpr float kServicePanelWidth = 1700;
inline constexpr float kServicePanelHeight = 1000;
// The gold of popup headers and gift amounts.
inline constexpr engine::Color kHeaderGold{1.0f, 0.84f, 0.25f, 1};

struct PopupFrameOptions {
    int sortingOrder = 200;
    float width = 1300;
    float height = 760;
    std::string panelArt = kPanelArt;
    // How much of the screen behind the popup the blocker hides.
    float blockerAlpha = 0.7f;
    // The panel starts swung away so the popup's first show swings it in.
    bool swungAway = true;
};

// What a popup's frame consists of; the popup is already wired to its canvas, group and panel.
struct PopupFrame {
    engine::Canvas* canvas = nullptr;
    engine::CanvasGroup* root = nullptr;
    engine::Image* blocker = nullptr;
    engine::Image* panel = nullptr;
};

// Canvas (own sorting order) → CanvasGroup "Root" → tap-swallowing "Blocker" → "MainPanel".
PopupFrame buildPopupFrame(Popup& popup, const PopupFrameOptions& options = {});

struct TextOptions {
    float fontSize = 46;
    bool bold = false;
    bool wrap = true;
    engine::Color color{1, 1, 1, 1};
};

// A text line of a fixed box at a position in its parent.
engine::Label* addText(engine::Object* parent, const std::string& name, const std::string& text, engine::Vec2 size,
                       engine::Vec2 position, const TextOptions& options = {});

// A popup's title line across the top of its panel.
engine::Label* addTitle(engine::Object* panel, const std::string& text, float panelWidth, float y,
                        float fontSize = 72, engine::Color color = {1, 1, 1, 1});

// A button with a face picture and a one-line caption ("Text") filling it; `caption` receives the
// label when the caller changes the text later.
engine::Button* addTitledButton(engine::Object* parent, const std::string& name, const std::string& art,
                                const std::string& text, engine::Vec2 size, engine::Vec2 position,
                                float fontSize = 56, engine::Label** caption = nullptr);

// A button that is only its picture.
engine::Button* addIconButton(engine::Object* parent, const std::string& name, const std::string& art,
                              engine::Vec2 size, engine::Vec2 position);

// Makes a button look as pressable as it is: while it is not interactable (its own flag or a canvas
// group above it) its face is drawn in greys and its caption dimmed; both return when it can be
// pressed again.
void greyWhenDisabled(engine::Button* button);

// The round close button at the panel's top-right corner.
engine::Button* addCloseButton(engine::Object* panel, engine::Vec2 panelSize, const std::string& name = "CloseButton");

// A counter: an icon left of an amount, e.g. coins or powerups on a reward line.
struct Counter {
    engine::Object* root = nullptr;
    engine::Image* icon = nullptr;
    engine::Label* amount = nullptr;
};
Counter addCounter(engine::Object* parent, const std::string& name, const std::string& iconArt, engine::Vec2 size,
                   engine::Vec2 position, float fontSize, engine::Color color = {1, 1, 1, 1});

// A table control's face on `button` (sized already): with a `glowSize`, a glow behind it (faded out
// until the control calls for attention); the button art; and its pressed look, faded out until held.
inline constexpr const char* kControlButtonArt = "art/keno/control_button.svg";
struct ControlFace {
    engine::Image* glow = nullptr;
    engine::Image* pressed = nullptr;
};
ControlFace addControlFace(engine::Object* button, engine::Vec2 glowSize = {0, 0});
// A control's one-line caption filling it ("MAX BET").
engine::Label* addControlCaption(engine::Object* button, const std::string& text, float fontSize = 40);

// A top-bar counter's face on `display` (sized already): its frame, the icon overhanging the frame's
// left end as the counters' art is drawn, and the amount filling the rest, which is returned.
engine::Label* addBarCounterFace(engine::Object* display, const std::string& frameArt,
                                 const std::string& iconName, const std::string& iconArt);

inline constexpr const char* kInputFieldArt = "art/ui/input_field.svg";
inline constexpr const char* kToggleBoxArt = "art/ui/toggle_box.svg";
inline constexpr const char* kToggleCheckArt = "art/ui/toggle_check.svg";

// A one-line (or, with `multiLine`, wrapping) text input on a field face, with a grey placeholder and
// a character limit.
engine::InputField* addInputField(engine::Object* parent, const std::string& name, const std::string& placeholder,
                                  engine::Vec2 size, engine::Vec2 position, std::size_t characterLimit,
                                  float fontSize = 48, bool multiLine = false);

// A check box with its caption to the right.
engine::Toggle* addToggle(engine::Object* parent, const std::string& name, const std::string& caption,
                          engine::Vec2 position, bool isOn, float width = 700);

// A drop-down list on a field face showing the chosen option.
engine::Dropdown* addDropdown(engine::Object* parent, const std::string& name, std::vector<std::string> options,
                              engine::Vec2 size, engine::Vec2 position, float fontSize = 44);

// A horizontal progress bar: a dark track, a fill that grows from the left (fillAmount 0..1) and a
// caption centred on it, e.g. "3 / 10".
struct ProgressBar {
    engine::Object* root = nullptr;
    engine::Image* fill = nullptr;
    engine::Label* text = nullptr;
};
ProgressBar addProgressBar(engine::Object* parent, const std::string& name, const std::string& fillArt,
                           engine::Vec2 size, engine::Vec2 position, float fontSize = 36);

}  // namespace prefab
}  // namespace velmora::system
