/*
 * Edits one line of UTF-8 text and mirrors it to an optional label and placeholder. Typed input
 * passes the focus check, the code point splitter, the character limit and the content type filter
 * before it reaches _text; text set from code skips the focus check and the filter. After an edit
 * the display is refreshed before ValueChangedEvent is raised, so handlers find the label up to
 * date. Focus is the _focused flag, switched only in onSelect and onDeselect, which activate and
 * deactivate reach through the EventSystem or call directly.
 */
#include "engine/widgets/InputField.h"

#include "engine/World.h"
#include "engine/widgets/EventSystem.h"
#include "engine/widgets/Label.h"

#include <cctype>
#include <cstring>
#include <vector>

namespace engine {

namespace {

// Byte length of the UTF-8 sequence starting with this lead byte; 1 for a stray continuation byte so
// broken input still advances.
std::size_t sequenceLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    return 1;
}

// Splits into code points, dropping malformed sequences.
std::vector<std::string_view> codepoints(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t n = sequenceLength(lead);
        // A sequence must fit in the text and have a real lead byte, and the loop below checks its
        // continuation bytes. On failure only one byte is skipped, so for C3 28 the C3 is dropped
        // and the "(" after it is kept.
        bool valid = i + n <= text.size() && !(lead >= 0x80 && n == 1);
        for (std::size_t k = 1; valid && k < n; ++k) {
            valid = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
        }
        if (!valid) {
            ++i;
            continue;
        }
        out.push_back(text.substr(i, n));
        i += n;
    }
    return out;
}

bool isEmailSymbol(char c) {
    // strchr also matches the terminating zero, so '\0' has to be ruled out first.
    return c != '\0' && std::strchr("!#$%&'*+-/=?^_`{|}~", c) != nullptr;
}

}  // namespace

InputField::InputField(std::string name) : Selectable(std::move(name)) {}

std::size_t InputField::utf8Length(std::string_view text) {
    return codepoints(text).size();
}

void InputField::setText(std::string text) {
    // The old text is compared with the stored result, not with the argument, so input that is cut
    // back to the same text raises nothing.
    const std::string before = _text;
    setTextWithoutNotify(std::move(text));
    if (_text != before) ValueChangedEvent.raise(_text);
}

void InputField::setTextWithoutNotify(std::string text) {
    std::string clean;
    std::size_t count = 0;
    for (std::string_view cp : codepoints(text)) {
        // Counts whole code points, so the cut never lands inside a multi-byte character.
        if (_characterLimit > 0 && count >= _characterLimit) break;
        clean.append(cp);
        ++count;
    }
    _text = std::move(clean);
    refreshDisplay();
}

std::string InputField::displayText() const {
    if (!isMasked()) return _text;
    // One mask byte per code point: "né" is three bytes but shows two mask characters.
    return std::string(utf8Length(_text), _maskCharacter);
}

void InputField::setCharacterLimit(std::size_t limit) {
    _characterLimit = limit;
    // Only a text that is too long is set again; setText cuts it and raises ValueChangedEvent.
    if (limit > 0 && utf8Length(_text) > limit) setText(_text);
}

bool InputField::accepts(std::string_view cp) const {
    const auto c = static_cast<unsigned char>(cp[0]);
    // Control characters (newlines, tabs, escape) never enter a single-line field.
    if (cp.size() == 1 && (c < 0x20 || c == 0x7F)) return false;
    switch (_contentType) {
        case ContentType::STANDARD:
        case ContentType::PASSWORD: return true;
        case ContentType::INTEGER:
            if (cp.size() != 1) return false;
            if (c >= '0' && c <= '9') return true;
            // A minus is taken only as the first character. As insertText appends each character
            // before testing the next, pasting "1-2" gives "12".
            return c == '-' && _text.empty();
        case ContentType::EMAIL: {
            if (cp.size() != 1) return false;
            if (std::isalnum(c) != 0 || isEmailSymbol(static_cast<char>(c))) return true;
            // One "@" at most, and not in first place; a dot may not come first or follow another
            // dot or the "@", so "a..b" becomes "a.b".
            if (c == '@') return _text.find('@') == std::string::npos && !_text.empty();
            if (c == '.') return !_text.empty() && _text.back() != '.' && _text.back() != '@';
            return false;
        }
    }
    return false;
}

bool InputField::insertText(std::string_view utf8) {
    if (!_focused) return false;
    std::size_t count = utf8Length(_text);
    bool changed = false;
    for (std::string_view cp : codepoints(utf8)) {
        if (_characterLimit > 0 && count >= _characterLimit) break;
        if (!accepts(cp)) continue;
        _text.append(cp);
        ++count;
        changed = true;
    }
    // The local flag hides the method of the same name, hence this->. A whole paste raises one
    // event.
    if (changed) this->changed(true);
    return changed;
}

bool InputField::backspace() {
    if (!_focused || _text.empty()) return false;
    // Steps back over continuation bytes to the lead byte: for "aé" (61 C3 A9) it stops at index 1
    // and leaves "a".
    std::size_t i = _text.size() - 1;
    while (i > 0 && (static_cast<unsigned char>(_text[i]) & 0xC0) == 0x80) --i;
    _text.erase(i);
    changed(true);
    return true;
}

void InputField::submit() {
    if (!_focused) return;
    // Raised while the field is still focused; if a handler ends the editing itself, deactivate
    // below does nothing.
    SubmitEvent.raise(_text);
    deactivate();
}

void InputField::activate() {
    if (_focused || !isInteractable()) return;
    if (EventSystem* es = EventSystem::of(world())) {
        es->setSelected(this);
    } else {
        onSelect();
    }
}

void InputField::deactivate() {
    if (!_focused) return;
    EventSystem* es = EventSystem::of(world());
    // The shared selection is cleared only if it is this field, so another widget's selection is
    // left alone.
    if (es != nullptr && es->selected() == this) {
        es->setSelected(nullptr);
    } else {
        onDeselect();
    }
}

void InputField::onSelect() {
    if (_focused || !isInteractable()) return;
    _focused = true;
}

void InputField::onDeselect() {
    if (!_focused) return;
    // Cleared before the event, so a handler that calls deactivate or submit cannot raise
    // EndEditEvent a second time.
    _focused = false;
    EndEditEvent.raise(_text);
}

void InputField::onPointerClick(PointerEventData& /*data*/) {
    activate();
}

void InputField::onDisable() {
    Selectable::onDisable();
    deactivate();
}

void InputField::setTextLabel(Label* label) {
    _textLabel = label != nullptr ? label->refAs<Label>() : Ref<Label>();
    // Typed text is shown as typed: a player's "<b>" is not markup.
    if (label != nullptr) label->setRichText(false);
    refreshDisplay();
}

void InputField::setPlaceholder(Object* placeholder) {
    _placeholder = placeholder != nullptr ? placeholder->ref() : Ref<Object>();
    refreshDisplay();
}

void InputField::changed(bool notify) {
    refreshDisplay();
    if (notify) ValueChangedEvent.raise(_text);
}

void InputField::refreshDisplay() {
    if (Label* label = _textLabel.get()) label->setText(displayText());
    if (Object* placeholder = _placeholder.get()) placeholder->setActive(_text.empty());
}

const char* toString(InputField::ContentType type) {
    switch (type) {
        case InputField::ContentType::STANDARD: return "STANDARD";
        case InputField::ContentType::INTEGER: return "INTEGER";
        case InputField::ContentType::EMAIL: return "EMAIL";
        case InputField::ContentType::PASSWORD: return "PASSWORD";
    }
    return "UNKNOWN";
}

}  // namespace engine
