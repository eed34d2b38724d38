/*
 * Converts currency types to their names and back, for content JSON. The names are spelled in
 * toString(), and both the lookup and the JSON reader rely on it, so a new type needs a case
 * there, a place in the lookup's list and a mention in the error texts.
 */
#include "store/CurrencyContext.h"

const char* toString(CurrencyContext::CurrencyType type) {
    switch (type) {
        case CurrencyContext::CurrencyType::NONE: return "NONE";
        case CurrencyContext::CurrencyType::COINS: return "COINS";
        case CurrencyContext::CurrencyType::POWERUPS: return "POWERUPS";
    }
    return "UNKNOWN";
}

// Matches the exact spelling: "COINS" is found, "coins" gives nullopt.
std::optional<CurrencyContext::CurrencyType> currencyTypeFromName(std::string_view name) {
    for (auto type : {CurrencyContext::CurrencyType::NONE, CurrencyContext::CurrencyType::COINS,
                      CurrencyContext::CurrencyType::POWERUPS}) {
        if (name == toString(type)) return type;
    }
    return std::nullopt;
}

bool engine::JsonAdapter<CurrencyContext::CurrencyType>::read(const Json& json,
                                                              CurrencyContext::CurrencyType& type,
                                                              std::string& error) {
    if (!json.is_string()) {
        error = "expected one of \"NONE\", \"COINS\", \"POWERUPS\", got " + detail::describe(json);
        return false;
    }
    auto parsed = currencyTypeFromName(json.get<std::string>());
    if (!parsed) {
        error = "\"" + json.get<std::string>() + "\" is not one of \"NONE\", \"COINS\", \"POWERUPS\"";
        return false;
    }
    // Written only on success, so a failed read leaves the caller's value alone.
    type = *parsed;
    return true;
}
