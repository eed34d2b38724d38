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
    if (chanceText != nullptr) chanceText->setText(chanceString);
}
