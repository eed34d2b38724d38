/*
 * Assembles the object trees that screens are built from: popup frames, labels, buttons, counters,
 * inputs and progress bars. Each builder adds named children under the parent it is given, sizes
 * and places them, and returns raw pointers to the parts a caller may change later. The small
 * builders feed the larger ones, with text boxes going through addText and picture buttons through
 * addIconButton. No state is kept between calls, but child names matter, since greyWhenDisabled
 * finds a button's parts by the names given here. Parent and popup pointers are used unchecked, so
 * they must not be null.
 */
#include "ui/PrefabBuilders.h"

#include "engine/widgets/Button.h"
#include "engine/widgets/Canvas.h"
#include "engine/widgets/CanvasGroup.h"
#include "engine/widgets/Dropdown.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/InputField.h"
#include "engine/widgets/Label.h"
#include "engine/widgets/Toggle.h"
#include "ui/Popup.h"

namespace velmora::system::prefab {

// Builds the tree from the outside in and hands the canvas, group and panel to the popup as each
// is made. The returned pointers let the caller hang its content on the panel without searching
// for it.
PopupFrame buildPopupFrame(Popup& popup, const PopupFrameOptions& options) {
    PopupFrame frame;
    popup.stretchToParent();

    frame.canvas = popup.addChild<engine::Canvas>("Canvas");
    frame.canvas->setOverrideSorting(true);
    frame.canvas->setSortingOrder(options.sortingOrder);
    popup.addCanvas(frame.canvas);

    // Blocker and panel both hang under this group, so whatever is done to the group reaches the
    // two together.
    frame.root = frame.canvas->addChild<engine::CanvasGroup>("Root");
    frame.root->stretchToParent();
    popup.setCanvasGroup(frame.root);

    // Swallows every tap outside the panel while the popup is up.
    frame.blocker = frame.root->addChild<engine::Image>("Blocker");
    frame.blocker->stretchToParent();
    frame.blocker->setColor({0, 0, 0, options.blockerAlpha});

    // Added after the blocker, as its sibling, so the panel and its buttons lie in front of the
    // surface that swallows taps.
    frame.panel = frame.root->addChild<engine::Image>("MainPanel", options.panelArt);
    frame.panel->setSize(options.width, options.height);
    // At 90 degrees on x and y the panel is edge-on and shows nothing. Something has to turn it
    // back when the popup is shown; a popup without such a step needs swungAway false.
    if (options.swungAway) frame.panel->setLocalEulerAngles({90, 90, 0});
    popup.setMainPanel(frame.panel);
    return frame;
}

engine::Label* addText(engine::Object* parent, const std::string& name, const std::string& text, engine::Vec2 size,
                       engine::Vec2 position, const TextOptions& options) {
    auto* label = parent->addChild<engine::Label>(name, text);
    label->setSize(size);
    label->setLocalPosition(position.x, position.y);
    label->setFontSize(options.fontSize);
    label->setBold(options.bold);
    label->setWrap(options.wrap);
    label->setColor(options.color);
    return label;
}

// The box leaves 70 units free on each side of the panel and its height follows the font. A 1300
// wide panel at font size 72 gets a box of 1160 by 118.8. Wrapping is off, so a long title stays
// on one line.
engine::Label* addTitle(engine::Object* panel, const std::string& text, float panelWidth, float y, float fontSize,
                        engine::Color color) {
    return addText(panel, "TitleText", text, {panelWidth - 140, fontSize * 1.65f}, {0, y},
                   {.fontSize = fontSize, .bold = true, .wrap = false, .color = color});
}

engine::Button* addTitledButton(engine::Object* parent, const std::string& name, const std::string& art,
                                const std::string& text, engine::Vec2 size, engine::Vec2 position, float fontSize,
                                engine::Label** caption) {
    // The face comes first and the caption after it, so the text lies over the picture. The names
    // "Background" and "Text" are the ones greyWhenDisabled looks for.
    auto* button = addIconButton(parent, name, art, size, position);
    auto* label = button->addChild<engine::Label>("Text", text);
    label->stretchToParent();
    label->setFontSize(fontSize);
    label->setBold(true);
    label->setWrap(false);
    if (caption != nullptr) *caption = label;
    return button;
}

// The button object itself draws nothing here; its picture is a child stretched to the button's
// size, so resizing the button later resizes the face too.
engine::Button* addIconButton(engine::Object* parent, const std::string& name, const std::string& art,
                              engine::Vec2 size, engine::Vec2 position) {
    auto* button = parent->addChild<engine::Button>(name);
    button->setSize(size);
    button->setLocalPosition(position.x, position.y);
    button->addChild<engine::Image>("Background", art)->stretchToParent();
    return button;
}

// Call this once per button, after its face, caption and caption colour are in place. The colour
// is read now and written back on every state change, so a colour set later is lost at the next
// change. A missing face or caption is skipped, and a null button does nothing.
void greyWhenDisabled(engine::Button* button) {
    if (button == nullptr) return;
    engine::Image* face = button->findChild<engine::Image>("Background");
    engine::Label* caption = button->findChild<engine::Label>("Text");
    const engine::Color captionColor = caption != nullptr ? caption->color() : engine::Color{1, 1, 1, 1};
    // The handler keeps plain pointers to the two children, so they must not be removed while the
    // button can still raise its event.
    auto apply = [face, caption, captionColor](engine::Selectable::VisualState state) {
        const bool disabled = state == engine::Selectable::VisualState::DISABLED;
        if (face != nullptr) face->setMaterial(disabled ? "Greyscale" : "");
        if (caption != nullptr) {
            // Dimming starts from the saved colour, not the current one, so repeated changes don't
            // darken the caption further. White goes to 0.7 in each channel and alpha is
            // untouched.
            caption->setColor(disabled ? engine::Color{captionColor.r * 0.7f, captionColor.g * 0.7f,
                                                       captionColor.b * 0.7f, captionColor.a}
                                       : captionColor);
        }
    };
    button->VisualStateChangedEvent.add(apply);
    // In step with the state the button tracks; every change after this raises the event.
    apply(button->visualState());
}

// Positions count from the panel's centre. For a 1300 by 760 panel the button's centre lands at
// (610, 340), and with a half size of 55 it sticks out 15 units past the top and right edges.
engine::Button* addCloseButton(engine::Object* panel, engine::Vec2 panelSize, const std::string& name) {
    return addIconButton(panel, name, kCloseButtonArt, {kCloseButtonSize, kCloseButtonSize},
                         {panelSize.x / 2 - 40, panelSize.y / 2 - 40});
}

Counter addCounter(engine::Object* parent, const std::string& name, const std::string& iconArt, engine::Vec2 size,
                   engine::Vec2 position, float fontSize, engine::Color color) {
    Counter counter;
    counter.root = parent->addChild<engine::Object>(name);
    counter.root->setSize(size);
    counter.root->setLocalPosition(position.x, position.y);
    // The icon is a square of 87% of the counter's height, flush with the left edge; the amount
    // takes the rest after a 20 unit gap. For 300 by 100 the icon is 87 wide and spans -150 to
    // -63, and the amount is 193 wide, centred at 53.5, spanning -43 to 150. The width must exceed
    // the icon's by more than 20 or the amount's box has no room.
    const float iconSize = size.y * 0.87f;
    counter.icon = counter.root->addChild<engine::Image>("Icon", iconArt);
    counter.icon->setSize(iconSize, iconSize);
    counter.icon->setLocalPosition(-size.x / 2 + iconSize / 2, 0);
    counter.icon->setPreserveAspect(true);
    counter.amount = addText(counter.root, "Amount", "0", {size.x - iconSize - 20, size.y},
                             {iconSize / 2 + 10, 0}, {.fontSize = fontSize, .bold = true, .wrap = false, .color = color});
    return counter;
}

ControlFace addControlFace(engine::Object* button, engine::Vec2 glowSize) {
    ControlFace face;
    // Both sides must be positive for a glow to be made. With the default size face.glow stays
    // null, so callers must check it before use.
    if (glowSize.x > 0 && glowSize.y > 0) {
        face.glow = button->addChild<engine::Image>("GlowOverlay", "art/keno/control_glow.svg");
        face.glow->setSize(glowSize);
        // The glow may be larger than the button, so it takes no taps; otherwise the area around
        // the button would react as well.
        face.glow->setRaycastTarget(false);
        face.glow->setAlpha(0);
    }
    button->addChild<engine::Image>("ButtonImage", kControlButtonArt)->stretchToParent();
    // Laid over the normal art at alpha 0, so showing the pressed look only means raising this
    // image's alpha.
    face.pressed = button->addChild<engine::Image>("PressedImage", "art/keno/control_button_pressed.svg");
    face.pressed->stretchToParent();
    face.pressed->setRaycastTarget(false);
    face.pressed->setAlpha(0);
    return face;
}

engine::Label* addControlCaption(engine::Object* button, const std::string& text, float fontSize) {
    auto* caption = button->addChild<engine::Label>("Text", text);
    caption->stretchToParent();
    caption->setFontSize(fontSize);
    caption->setBold(true);
    caption->setWrap(false);
    return caption;
}

engine::Label* addBarCounterFace(engine::Object* display, const std::string& frameArt,
                                 const std::string& iconName, const std::string& iconArt) {
    constexpr float kIconSize = 112;
    display->addChild<engine::Image>("Frame", frameArt)->stretchToParent();
    auto* icon = display->addChild<engine::Image>(iconName, iconArt);
    // Anchored to the middle of the display's left edge, so the icon stays there at any display
    // width. Its centre is at 56 - 16 = 40, so it spans -16 to 96 and overhangs the left end by
    // 16.
    icon->setAnchors({0, 0.5f}, {0, 0.5f});
    icon->setSize(kIconSize, kIconSize);
    icon->setLocalPosition(kIconSize / 2 - 16, 0);
    icon->setPreserveAspect(true);
    auto* amount = display->addChild<engine::Label>("AmountText", "0");
    amount->setAnchors({0, 0}, {1, 1});
    // With anchors stretched to the whole display, the size is an amount added to the display's
    // own, hence the negatives. A 400 wide display gives a 264 wide box; shifted right by 52 it
    // runs from 120 to 384, which is 24 clear of the icon and 16 short of the right end.
    amount->setSize(-(kIconSize + 24), -12);
    amount->setLocalPosition((kIconSize - 8) / 2, 0);
    amount->setFontSize(56);
    amount->setBold(true);
    amount->setWrap(false);
    return amount;
}

engine::InputField* addInputField(engine::Object* parent, const std::string& name, const std::string& placeholder,
                                  engine::Vec2 size, engine::Vec2 position, std::size_t characterLimit, float fontSize,
                                  bool multiLine) {
    auto* field = parent->addChild<engine::InputField>(name);
    field->setSize(size);
    field->setLocalPosition(position.x, position.y);
    field->setCharacterLimit(characterLimit);
    field->addChild<engine::Image>("Background", kInputFieldArt)->stretchToParent();
    const TextOptions textOptions{.fontSize = fontSize, .wrap = multiLine, .color = {0.1f, 0.12f, 0.2f, 1}};
    // Hint and typed text share the same box, inset 30 units left and right and 10 above and
    // below, so the text starts exactly where the hint stood.
    auto* hint = addText(field, "Placeholder", placeholder, {size.x - 60, size.y - 20}, {0, 0},
                         {.fontSize = fontSize, .wrap = multiLine, .color = {0.45f, 0.48f, 0.55f, 1}});
    auto* text = addText(field, "Text", "", {size.x - 60, size.y - 20}, {0, 0}, textOptions);
    // What the player types is shown as typed, never read as tags.
    text->setRichText(false);
    field->setTextLabel(text);
    field->setPlaceholder(hint);
    return field;
}

engine::Toggle* addToggle(engine::Object* parent, const std::string& name, const std::string& caption,
                          engine::Vec2 position, bool isOn, float width) {
    auto* toggle = parent->addChild<engine::Toggle>(name, isOn);
    toggle->setSize(width, 100);
    toggle->setLocalPosition(position.x, position.y);
    auto* box = toggle->addChild<engine::Image>("Box", kToggleBoxArt);
    box->setSize(90, 90);
    // At the default width of 700 the box spans -350 to -260 and the caption, 580 wide and centred
    // at 60, spans -230 to 350, leaving a 30 unit gap. A width of 120 or less leaves the caption
    // no room.
    box->setLocalPosition(-width / 2 + 45, 0);
    auto* check = box->addChild<engine::Image>("Checkmark", kToggleCheckArt);
    check->stretchToParent();
    // The toggle is given the checkmark alone, so the box around it is not part of what marks the
    // on state.
    toggle->setGraphic(check);
    auto* label = addText(toggle, "Label", caption, {width - 120, 90}, {60, 0}, {.fontSize = 44, .wrap = false});
    label->setAlignment(engine::Alignment::MIDDLE_LEFT);
    return toggle;
}

engine::Dropdown* addDropdown(engine::Object* parent, const std::string& name, std::vector<std::string> options,
                              engine::Vec2 size, engine::Vec2 position, float fontSize) {
    auto* dropdown = parent->addChild<engine::Dropdown>(name);
    dropdown->setSize(size);
    dropdown->setLocalPosition(position.x, position.y);
    dropdown->addChild<engine::Image>("Background", kInputFieldArt)->stretchToParent();
    auto* caption = addText(dropdown, "Label", "", {size.x - 60, size.y - 10}, {0, 0},
                            {.fontSize = fontSize, .wrap = false, .color = {0.1f, 0.12f, 0.2f, 1}});
    dropdown->setCaptionLabel(caption);
    // Rows of the opened list are as tall as the closed field.
    dropdown->setItemHeight(size.y);
    dropdown->setOptions(std::move(options));
    return dropdown;
}

ProgressBar addProgressBar(engine::Object* parent, const std::string& name, const std::string& fillArt,
                           engine::Vec2 size, engine::Vec2 position, float fontSize) {
    ProgressBar bar;
    auto* track = parent->addChild<engine::Image>(name, "art/challenges/bar_back.svg");
    track->setSize(size);
    track->setLocalPosition(position.x, position.y);
    track->setRaycastTarget(false);
    bar.root = track;
    bar.fill = track->addChild<engine::Image>("Fill", fillArt);
    // The fill always covers the whole track and only the drawn share changes, so its art is not
    // squashed at low values. The bar starts empty and without text; for "3 / 10" the caller sets
    // the fill amount to 0.3 and the text itself.
    bar.fill->stretchToParent();
    bar.fill->setFillMethod(engine::Image::FillMethod::HORIZONTAL);
    bar.fill->setFillOrigin(engine::Image::FillOrigin::LEFT);
    bar.fill->setFillAmount(0);
    bar.fill->setRaycastTarget(false);
    bar.text = track->addChild<engine::Label>("Text", "");
    bar.text->stretchToParent();
    bar.text->setFontSize(fontSize);
    bar.text->setBold(true);
    bar.text->setWrap(false);
    return bar;
}

}  // namespace velmora::system::prefab
