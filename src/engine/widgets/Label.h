#pragma once

#include "engine/Object.h"
#include "engine/TweenTargets.h"
#include "engine/widgets/Alignment.h"

#include <string>
#include <string_view>

namespace engine {

// Text in the object's rect. The text keeps the game's rich-text tags (<color=#fff>, <size=40>, <b>,
// <i>, <s>, <u>, <sup>, <sub>, ...) for the renderer to interpret.
class Label : public Object, public ColorTarget, public AlphaTarget {
public:
    explicit Label(std::string name = "Label", std::string text = {});

    const std::string& text() const { return _text; }
    void setText(std::string text) { _text = std::move(text); }
    // The text with well-formed rich-text tags removed; anything else that looks like a tag stays.
    std::string plainText() const { return _richText ? stripRichText(_text) : _text; }
    static std::string stripRichText(std::string_view text);

    Color color() const override { return _color; }
    void setColor(Color color) override { _color = color; }
    float alpha() const override { return _color.a; }
    void setAlpha(float alpha) override;

    // Off: the renderer shows tags literally (text typed by players).
    bool richText() const { return _richText; }
    void setRichText(bool rich) { _richText = rich; }

    float fontSize() const { return _fontSize; }
    void setFontSize(float size) { _fontSize = size > 0 ? size : 1; }
    Alignment alignment() const { return _alignment; }
    void setAlignment(Alignment alignment) { _alignment = alignment; }
    bool wrap() const { return _wrap; }
    void setWrap(bool wrap) { _wrap = wrap; }
    bool bold() const { return _bold; }
    void setBold(bool bold) { _bold = bold; }
    // Empty for the game's default font.
    const std::string& font() const { return _font; }
    void setFont(std::string font) { _font = std::move(font); }

    // A vertical colour gradient for the text (top of the text to its bottom), multiplied by the
    // label's alpha; spans with their own colour tag keep that colour.
    bool hasVerticalGradient() const { return _hasGradient; }
    Color gradientTop() const { return _gradientTop; }
    Color gradientBottom() const { return _gradientBottom; }
    void setVerticalGradient(Color top, Color bottom) {
        _gradientTop = top;
        _gradientBottom = bottom;
        _hasGradient = true;
    }
    void clearVerticalGradient() { _hasGradient = false; }

    bool raycastTarget() const { return _raycastTarget; }
    void setRaycastTarget(bool target) { _raycastTarget = target; }
    bool isRaycastTarget() const override { return _raycastTarget; }

private:
    std::string _text;
    Color _color = Color::white();
    float _fontSize = 36;
    Alignment _alignment = Alignment::MIDDLE_CENTER;
    bool _wrap = true;
    bool _bold = false;
    std::string _font;
    bool _richText = true;
    bool _raycastTarget = false;
    bool _hasGradient = false;
    Color _gradientTop = Color::white();
    Color _gradientBottom = Color::white();
};

}  // namespace engine
