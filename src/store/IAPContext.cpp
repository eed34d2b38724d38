/*
 * Adds up what a pack grants, formats its price, and converts pack tags to and from the names used
 * in JSON.
 */
#include "store/IAPContext.h"

#include <charconv>
#include <climits>

int IAPContext::getTotalAmountByType(CurrencyContext::CurrencyType type) const {
    // Summed in a wider type so the limit is seen before it is crossed: 2,000,000,000 plus
    // 500,000,000 returns INT_MAX, 2,147,483,647. The sum stops there, so later negative entries
    // no longer lower it.
    long long total = 0;
    for (const CurrencyContext& currency : _currencies) {
        if (currency.type() != type) continue;
        total += currency.denomination();
        if (total > INT_MAX) return INT_MAX;
        if (total < INT_MIN) return INT_MIN;
    }
    return static_cast<int>(total);
}

std::string IAPContext::costText() const {
    // to_chars ignores the locale and gives the shortest text that reads back as this float, which a
    // printf of the float widened to double ("4.9899997711") does not.
    char text[32];
    auto written = std::to_chars(text, text + sizeof text, _cost);
    if (written.ec != std::errc()) return "0";
    // to_chars writes no terminating zero; the end of the text comes from written.ptr.
    return std::string(text, written.ptr);
}

const char* toString(IAPContext::IAPTags tag) {
    switch (tag) {
        case IAPContext::IAPTags::NONE: return "NONE";
        case IAPContext::IAPTags::POPULAR: return "POPULAR";
        case IAPContext::IAPTags::BESTVALUE: return "BESTVALUE";
        case IAPContext::IAPTags::SALE: return "SALE";
        case IAPContext::IAPTags::LIMITED_EDITION: return "LIMITED_EDITION";
    }
    return "UNKNOWN";
}

// Compares against toString(), so a new tag must be added there, to this list and to kNames in the
// reader below.
std::optional<IAPContext::IAPTags> iapTagFromName(std::string_view name) {
    for (auto tag : {IAPContext::IAPTags::NONE, IAPContext::IAPTags::POPULAR, IAPContext::IAPTags::BESTVALUE,
                     IAPContext::IAPTags::SALE, IAPContext::IAPTags::LIMITED_EDITION}) {
        if (name == toString(tag)) return tag;
    }
    return std::nullopt;
}

bool engine::JsonAdapter<IAPContext::IAPTags>::read(const Json& json, IAPContext::IAPTags& tag,
                                                    std::string& error) {
    static const char* kNames = "\"NONE\", \"POPULAR\", \"BESTVALUE\", \"SALE\", \"LIMITED_EDITION\"";
    if (!json.is_string()) {
        error = std::string("expected one of ") + kNames + ", got " + detail::describe(json);
        return false;
    }
    auto parsed = iapTagFromName(json.get<std::string>());
    if (!parsed) {
        error = "\"" + json.get<std::string>() + "\" is not one of " + kNames;
        return false;
    }
    // Set only once the name is known; on either error the caller's tag keeps its value.
    tag = *parsed;
    return true;
}
