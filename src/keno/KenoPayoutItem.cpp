/*
 * Fills, colours and scales one row of up to four labels, each of which may be null and is then
 * skipped. Scaling works from sizes captured once, so the row can be refitted repeatedly.
 */
#include "keno/KenoPayoutItem.h"

#include "engine/widgets/Label.h"

KenoPayoutItem::KenoPayoutItem(std::string name) : engine::Object(std::move(name)) {}

void KenoPayoutItem::init(const std::string& matchString, const std::string& valueString, engine::Color rankColor,
                          float) {
    if (matchNumberText != nullptr) matchNumberText->setText(matchString);
    if (valueText != nullptr) valueText->setText(valueString);
    for (engine::Label* label : {matchText, matchNumberText, valueText}) {
        if (label != nullptr) label->setColor(rankColor);
    }
}

void KenoPayoutItem::setChance(const std::string& chanceString) {
    if (chanceText == nullptr) return;
    // "1 in 3,535,316" stays one line: it shrinks to its column rather than breaking at a space.
    std::string kept;
    for (char c : chanceString) {
        if (c == ' ') {
            // U+00A0 is the no-break space.
            kept += "\u00a0";
        } else {
            kept += c;
        }
    }
    chanceText->setText(kept);
}

void KenoPayoutItem::fitLineHeight(float scale) {
    const std::array<engine::Label*, 4> texts = {matchText, matchNumberText, valueText, chanceText};
    // Labels must be attached before the first fit: one added later has a stored size of 0 and
    // would be scaled to 0.
    if (!_prefabSizesRead) {
        _prefabSizesRead = true;
        _prefabHeight = size().y;
        for (std::size_t i = 0; i < texts.size(); ++i) {
            if (texts[i] == nullptr) continue;
            _prefabFontSizes[i] = texts[i]->fontSize();
            _prefabTextHeights[i] = texts[i]->size().y;
        }
    }
    // Scaling the captured height stops fits from compounding: a height of 40 fitted at 0.5 and
    // then 0.75 gives 20, then 30, not 15.
    setSize(size().x, _prefabHeight * scale);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (texts[i] == nullptr) continue;
        texts[i]->setFontSize(_prefabFontSizes[i] * scale);
        texts[i]->setSize(texts[i]->size().x, _prefabTextHeights[i] * scale);
    }
}
