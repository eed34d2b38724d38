#pragma once

#include <string>
#include <string_view>
#include <vector>

// What a slice of the bonus wheel pays.
enum class BonusSpinRewardType : int { COINS = 0, POWERUPS = 1 };

// "COINS", "POWERUPS" (also the analytics value); "UNKNOWN" outside the enumeration.
const char* toString(BonusSpinRewardType type);

// One slice of the wheel (design data).
class BonusSpinSliceContext {
public:
    BonusSpinSliceContext() = default;
    BonusSpinSliceContext(BonusSpinRewardType rewardType, int amount, bool isJackpotSlice)
        : _rewardType(rewardType), _amount(amount), _isJackpotSlice(isJackpotSlice) {}

    BonusSpinRewardType rewardType() const { return _rewardType; }
    int amount() const { return _amount; }
    bool isJackpotSlice() const { return _isJackpotSlice; }

    BonusSpinRewardType _rewardType = BonusSpinRewardType::COINS;
    int _amount = 0;
    bool _isJackpotSlice = false;
};

// The wheel: sixteen slices in wheel order and the chance of each (design data, bonus_wheel.json).
class BonusSpinWheelContext {
public:
    static constexpr const char* FILE_NAME = "bonus_wheel.json";
    static constexpr int SLICE_COUNT = 16;
    // How far the weights may sum from 1 (the designers round each to a few decimals).
    static constexpr double WEIGHT_SUM_TOLERANCE = 0.001;

    const std::vector<BonusSpinSliceContext>& slices() const { return _slices; }
    const std::vector<float>& sliceWeights() const { return _sliceWeights; }

    // Reads and checks the file's text; false with one line per fault in `errors`, each starting with
    // `source` and naming the entry and the key (`bonus_wheel.json: _sliceWeights: …`).
    static bool parse(std::string_view text, BonusSpinWheelContext& out, std::vector<std::string>& errors,
                      const std::string& source = FILE_NAME);

    std::vector<BonusSpinSliceContext> _slices;
    std::vector<float> _sliceWeights;
};
