#pragma once

#include "engine/Ref.h"
#include "engine/widgets/Selectable.h"

#include <string>
#include <vector>

namespace engine {

class Label;

// A choice from a list of strings. A tap opens the list below the dropdown; tapping an option picks it
// and closes the list, tapping anywhere else closes it unchanged.
class Dropdown : public Selectable {
public:
    using OnValueChanged = std::function<void(int)>;

    explicit Dropdown(std::string name = "Dropdown");

    const std::vector<std::string>& options() const { return _options; }
    // The value is clamped into the new list (no ValueChangedEvent).
    void setOptions(std::vector<std::string> options);
    void addOption(std::string option);
    void clearOptions();

    // Index of the chosen option; 0 when there are no options.
    int value() const { return _value; }
    // Clamped to the options; raises ValueChangedEvent when the value changes.
    void setValue(int value);
    void setValueWithoutNotify(int value);
    // The chosen option's text, empty without options.
    std::string captionText() const;

    bool isExpanded() const { return _expanded; }
    void show();
    void hide();

    // Height of one row of the open list, in canvas pixels.
    float itemHeight() const { return _itemHeight; }
    void setItemHeight(float height) { _itemHeight = height > 1 ? height : 1; }
    // The label that shows the chosen option.
    void setCaptionLabel(Label* label);
    // The open list, while expanded (its rows are Buttons named "Item <n>").
    Object* list() const { return _list.get(); }

    Event<int> ValueChangedEvent;

    void onPointerClick(PointerEventData& data) override;
    void onDisable() override;
    void onDestroy() override;

private:
    void apply(int value, bool notify);
    void refreshCaption();
    Object* overlayParent();

    std::vector<std::string> _options;
    int _value = 0;
    bool _expanded = false;
    float _itemHeight = 60;
    Ref<Label> _caption;
    Ref<Object> _list;
    Ref<Object> _blocker;
};

}  // namespace engine
