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

PopupFrame buildPopupFrame(Popup& popup, const PopupFrameOptions& options) {
    PopupFrame frame;
    popup.stretchToParent();

    frame.canvas = popup.addChild<engine::Canvas>("Canvas");
    frame.canvas->setOverrideSorting(true);
    frame.canvas->setSortingOrder(options.sortingOrder);
    popup.addCanvas(frame.canvas);

    frame.root = frame.canvas->addChild<engine::CanvasGroup>("Root");
    frame.root->stretchToParent();
    popup.setCanvasGroup(frame.root);

    // Swallows every tap outside the panel while the popup is up.
    frame.blocker = frame.root->addChild<engine::Image>("Blocker");
    frame.blocker->stretchToParent();
    frame.blocker->setColor({0, 0, 0, options.blockerAlpha});

    frame.panel = frame.root->addChild<engine::Image>("MainPanel", options.panelArt);
    frame.panel->setSize(options.width, options.height);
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

engine::Label* addTitle(engine::Object* panel, const std::string& text, float panelWidth, float y, float fontSize,
                        engine::Color color) {
    return addText(panel, "TitleText", text, {panelWidth - 140, fontSize * 1.65f}, {0, y},
                   {.fontSize = fontSize, .bold = true, .wrap = false, .color = color});
}

engine::Button* addTitledButton(engine::Object* parent, const std::string& name, const std::string& art,
                                const std::string& text, engine::Vec2 size, engine::Vec2 position, float fontSize,
                                engine::Label** caption) {
    auto* button = addIconButton(parent, name, art, size, position);
    auto* label = button->addChild<engine::Label>("Text", text);
    label->stretchToParent();
    label->setFontSize(fontSize);
    label->setBold(true);
    label->setWrap(false);
    if (caption != nullptr) *caption = label;
    return button;
}

engine::Button* addIconButton(engine::Object* parent, const std::string& name, const std::string& art,
                              engine::Vec2 size, engine::Vec2 position) {
    auto* button = parent->addChild<engine::Button>(name);
    button->setSize(size);
    button->setLocalPosition(position.x, position.y);
    button->addChild<engine::Image>("Background", art)->stretchToParent();
    return button;
}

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
    const float iconSize = size.y * 0.87f;
    counter.icon = counter.root->addChild<engine::Image>("Icon", iconArt);
    counter.icon->setSize(iconSize, iconSize);
    counter.icon->setLocalPosition(-size.x / 2 + iconSize / 2, 0);
    counter.icon->setPreserveAspect(true);
    counter.amount = addText(counter.root, "Amount", "0", {size.x - iconSize - 20, size.y},
                             {iconSize / 2 + 10, 0}, {.fontSize = fontSize, .bold = true, .wrap = false, .color = color});
    return counter;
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
    box->setLocalPosition(-width / 2 + 45, 0);
    auto* check = box->addChild<engine::Image>("Checkmark", kToggleCheckArt);
    check->stretchToParent();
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
    dropdown->setItemHeight(size.y);
    dropdown->setOptions(std::move(options));
    return dropdown;
}

}  // namespace velmora::system::prefab
