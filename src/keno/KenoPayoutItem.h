#pragma once

#include "engine/Object.h"

#include <string>

namespace engine {
class Label;
}

// One line of the pay-table notice: "6:" then its coins and the exact chance of that many matches.
class KenoPayoutItem : public engine::Object {
public:
    explicit KenoPayoutItem(std::string name = "KenoPayoutItem");

    // rankSize is carried for the design data and not applied.
    void init(const std::string& matchString, const std::string& valueString, engine::Color rankColor, float rankSize);
    void setChance(const std::string& chanceString);

    engine::Label* matchText = nullptr;
    engine::Label* matchNumberText = nullptr;
    engine::Label* valueText = nullptr;
    engine::Label* chanceText = nullptr;
};
