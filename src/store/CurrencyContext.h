/*
 * Pairs a currency type with an amount, and has the type written to JSON by name.
 */
#pragma once

#include "engine/Json.h"

#include <optional>
#include <string>
#include <string_view>

// One granted amount of one currency in a store pack.
class CurrencyContext {
public:
    enum class CurrencyType : int { NONE = 0, COINS = 1, POWERUPS = 2 };

    CurrencyContext() = default;
    // The amount is not checked: a negative one is kept and lowers the total that IAPContext adds
    // up.
    CurrencyContext(CurrencyType type, int denomination) : _type(type), _denomination(denomination) {}

    CurrencyType type() const { return _type; }
    int denomination() const { return _denomination; }

    JSON_FIELDS(_type, _denomination)

    CurrencyType _type = CurrencyType::NONE;
    int _denomination = 0;
};

const char* toString(CurrencyContext::CurrencyType type);
// nullopt when no name matches, which includes the "UNKNOWN" that toString() gives for a value
// outside the enum.
std::optional<CurrencyContext::CurrencyType> currencyTypeFromName(std::string_view name);

// Content names its currencies ("COINS"), not their numbers.
template <>
struct engine::JsonAdapter<CurrencyContext::CurrencyType> {
    static Json write(const CurrencyContext::CurrencyType& type) { return toString(type); }
    static bool read(const Json& json, CurrencyContext::CurrencyType& type, std::string& error);
};
