/*
 * Turns the bonus wheel's JSON text into checked design data, and names the reward types. parse
 * gathers faults rather than stopping at the first, so one run reports bad slices and bad weights
 * together; only text that isn't JSON, or isn't an object, ends it early. Values collect in a
 * local wheel, and the caller's object is replaced only when the call has added no fault.
 */
#include "rewards/BonusSpinWheelContext.h"

#include "engine/Json.h"

#include <fmt/format.h>
#include <cmath>

// The switch has no default, so a value cast from an int outside the enumeration reaches the last
// return. parse compares its own literals instead of calling this, so a new reward type has to be
// added in both places.
const char* toString(BonusSpinRewardType type) {
    switch (type) {
        case BonusSpinRewardType::COINS: return "COINS";
        case BonusSpinRewardType::POWERUPS: return "POWERUPS";
    }
    return "UNKNOWN";
}

namespace {

using engine::Json;

// Arrays and objects are only named, because dumping one could put a whole nested structure into a
// one-line fault.
std::string shown(const Json& json) {
    if (json.is_array()) return "an array";
    if (json.is_object()) return "an object";
    return engine::dumpJson(json);
}

}  // namespace

bool BonusSpinWheelContext::parse(std::string_view text, BonusSpinWheelContext& out,
                                  std::vector<std::string>& errors, const std::string& source) {
    // The caller's list may already hold faults from elsewhere, so success is judged by its growth
    // from here, not by its being empty.
    const std::size_t before = errors.size();
    // A bad amount in slice 3 reads `bonus_wheel.json: _slices entry 3: _amount: expected …`; an
    // empty `where` drops the middle part together with its colon.
    auto fault = [&](const std::string& where, const std::string& message) {
        errors.push_back(source + ": " + (where.empty() ? "" : where + ": ") + message);
    };
    std::string parseError;
    std::optional<Json> json = engine::parseJson(text, &parseError);
    if (!json) {
        fault("", "is not valid JSON (" + parseError + ")");
        return false;
    }
    if (!json->is_object()) {
        fault("", "expected an object with \"_slices\" and \"_sliceWeights\", got " + shown(*json));
        return false;
    }
    // An unknown key fails the parse but doesn't end it, so a misspelt `_slices` is reported both
    // as unknown and as missing.
    for (const auto& [key, value] : json->items()) {
        if (key != "_slices" && key != "_sliceWeights") fault(key, "unknown key (a typo?)");
    }

    BonusSpinWheelContext wheel;
    auto slices = json->find("_slices");
    if (slices == json->end()) {
        fault("_slices", "missing");
    } else if (!slices->is_array() || slices->size() != static_cast<std::size_t>(SLICE_COUNT)) {
        fault("_slices", fmt::format("expected {} slices, got {}", SLICE_COUNT,
                                     slices->is_array() ? std::to_string(slices->size()) : shown(*slices)));
    } else {
        for (std::size_t i = 0; i < slices->size(); ++i) {
            const Json& entry = (*slices)[i];
            const std::string where = fmt::format("_slices entry {}", i);
            if (!entry.is_object()) {
                fault(where, "expected an object, got " + shown(entry));
                continue;
            }
            BonusSpinSliceContext slice;
            for (const auto& [key, value] : entry.items()) {
                if (key != "_rewardType" && key != "_amount" && key != "_isJackpotSlice")
                    fault(where + ": " + key, "unknown key (a typo?)");
            }
            auto type = entry.find("_rewardType");
            if (type == entry.end() || !type->is_string() ||
                (type->get<std::string>() != "COINS" && type->get<std::string>() != "POWERUPS")) {
                fault(where + ": _rewardType", "expected \"COINS\" or \"POWERUPS\", got " +
                                                   (type == entry.end() ? "nothing" : shown(*type)));
            } else {
                slice._rewardType = type->get<std::string>() == "COINS" ? BonusSpinRewardType::COINS
                                                                        : BonusSpinRewardType::POWERUPS;
            }
            auto amount = entry.find("_amount");
            // The range is compared as a double, so a number too big for an int is refused before
            // get<int>() could narrow it.
            if (amount == entry.end() || !(amount->is_number_integer() || amount->is_number_unsigned()) ||
                amount->get<double>() < 1 || amount->get<double>() > 100000000) {
                fault(where + ": _amount", "expected a whole amount from 1 to 100000000, got " +
                                               (amount == entry.end() ? "nothing" : shown(*amount)));
            } else {
                slice._amount = amount->get<int>();
            }
            // This key is optional: a slice without it stays an ordinary one.
            auto jackpot = entry.find("_isJackpotSlice");
            if (jackpot != entry.end()) {
                if (!jackpot->is_boolean())
                    fault(where + ": _isJackpotSlice", "expected true or false, got " + shown(*jackpot));
                else
                    slice._isJackpotSlice = jackpot->get<bool>();
            }
            wheel._slices.push_back(slice);
        }
    }

    auto weights = json->find("_sliceWeights");
    if (weights == json->end()) {
        fault("_sliceWeights", "missing");
    } else if (!weights->is_array() || weights->size() != static_cast<std::size_t>(SLICE_COUNT)) {
        fault("_sliceWeights",
              fmt::format("expected {} weights, got {}", SLICE_COUNT,
                          weights->is_array() ? std::to_string(weights->size()) : shown(*weights)));
    } else {
        double sum = 0;
        bool numbers = true;
        for (std::size_t i = 0; i < weights->size(); ++i) {
            const Json& w = (*weights)[i];
            // A non-number becomes NAN, so the one isfinite test below catches it along with
            // infinite values.
            const double value = w.is_number() ? w.get<double>() : NAN;
            if (!std::isfinite(value) || value < 0) {
                fault(fmt::format("_sliceWeights entry {}", i),
                      "expected a chance of 0 or more, got " + shown(w));
                numbers = false;
                continue;
            }
            sum += value;
            wheel._sliceWeights.push_back(static_cast<float>(value));
        }
        // The sum means something only if each entry counted, so one bad entry skips both checks.
        // Sixteen weights of 0.06245 sum to 0.9992 and pass, being 0.0008 off; sixteen of 0.0624
        // sum to 0.9984 and fail, being 0.0016 off.
        if (numbers && sum == 0) {
            fault("_sliceWeights", "every weight is 0: no slice could ever be drawn");
        } else if (numbers && std::abs(sum - 1.0) > WEIGHT_SUM_TOLERANCE) {
            fault("_sliceWeights",
                  fmt::format("the weights sum to {}, expected 1 ± {}", sum, WEIGHT_SUM_TOLERANCE));
        }
    }
    if (errors.size() != before) return false;
    out = std::move(wheel);
    return true;
}
