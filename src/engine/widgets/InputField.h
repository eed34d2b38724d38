#pragma once

#include "engine/Ref.h"
#include "engine/widgets/Selectable.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace engine {

class Label;

// A single-line text box. A tap focuses it; while focused the host forwards typed text through
// insertText/backspace/submit (the caret is always at the end). Text is UTF-8; the character limit and
// backspace count code points, never bytes.
class InputField : public Selectable {
public:
    enum class ContentType : int { STANDARD = 0, INTEGER, EMAIL, PASSWORD };

    using OnValueChanged = std::function<void(const std::string&)>;
    using OnEndEdit = std::function<void(const std::string&)>;
    using OnSubmit = std::function<void(const std::string&)>;

    explicit InputField(std::string name = "InputField");

    const std::string& text() const { return _text; }
    // Cut to the character limit; raises ValueChangedEvent when the text changes.
    void setText(std::string text);
    void setTextWithoutNotify(std::string text);
    // The text as shown: masked for passwords.
    std::string displayText() const;

    // 0: no limit.
    std::size_t characterLimit() const { return _characterLimit; }
    void setCharacterLimit(std::size_t limit);
    ContentType contentType() const { return _contentType; }
    void setContentType(ContentType type) { _contentType = type; }
    bool isMasked() const { return _contentType == ContentType::PASSWORD; }
    char maskCharacter() const { return _maskCharacter; }
    void setMaskCharacter(char c) { _maskCharacter = c; }

    bool isFocused() const { return _focused; }
    // Focuses the field (through the world's EventSystem when there is one).
    void activate();
    // Ends editing (EndEditEvent) without submitting.
    void deactivate();

    // Host text input; ignored while not focused. Characters the content type does not accept and
    // those beyond the limit are dropped. Returns true when the text changed.
    bool insertText(std::string_view utf8);
    bool backspace();
    // Enter: SubmitEvent, then editing ends (EndEditEvent).
    void submit();

    // Optional label that shows displayText(), and an object shown while the text is empty.
    void setTextLabel(Label* label);
    void setPlaceholder(Object* placeholder);

    Event<const std::string&> ValueChangedEvent;
    Event<const std::string&> EndEditEvent;
    Event<const std::string&> SubmitEvent;

    void onPointerClick(PointerEventData& data) override;
    void onSelect() override;
    void onDeselect() override;
    void onDisable() override;

    static std::size_t utf8Length(std::string_view text);

private:
    bool accepts(std::string_view codepoint) const;
    void changed(bool notify);
    void refreshDisplay();

    std::string _text;
    std::size_t _characterLimit = 0;
    ContentType _contentType = ContentType::STANDARD;
    char _maskCharacter = '*';
    bool _focused = false;
    Ref<Label> _textLabel;
    Ref<Object> _placeholder;
};

const char* toString(InputField::ContentType type);

}  // namespace engine
