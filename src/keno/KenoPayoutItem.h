#pragma once

#include "engine/Object.h"

#include <array>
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
    // Line height and type as a share of the prefab's (a long table tightens its lines).
    void fitLineHeight(float scale);

    engine::Label* matchText = nullptr;
    engine::Label* matchNumberText = nullptr;
    engine::Label* valueText = nullptr;
    engine::Label* chanceText = nullptr;

private:
    // The prefab's heights and type sizes of the line and its four texts, read at the first fit.
    bool _prefabSizesRead = false;
    float _prefabHeight = 0;
    std::array<float, 4> _prefabFontSizes{};
    std::array<float, 4> _prefabTextHeights{};
};
