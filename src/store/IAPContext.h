#pragma once

#include "engine/Json.h"
#include "store/CurrencyContext.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One store pack as the catalogue (content/iaps.json) describes it.
class IAPContext {
public:
    // Only POPULAR and BESTVALUE have a badge on the tile.
    enum class IAPTags : int { NONE = 0, POPULAR = 1, BESTVALUE = 2, SALE = 3, LIMITED_EDITION = 4 };

    // The piggy bank's pack: besides its own currencies it turns every ticket into a coin.
    static constexpr const char* PIGGY_SKU = "piggy1";

    const std::string& showName() const { return _showName; }
    CurrencyContext::CurrencyType iaptype() const { return _iaptype; }
    const std::string& icon() const { return _icon; }
    const std::string& productImage() const { return _productImage; }
    const std::string& sku() const { return _sku; }
    float cost() const { return _cost; }
    const std::string& extraText() const { return _extraText; }
    IAPTags iaptag() const { return _iaptag; }
    const std::vector<CurrencyContext>& currencies() const { return _currencies; }
    bool showInStore() const { return _showInStore; }

    // Sum of the denominations of that type; saturates instead of wrapping.
    int getTotalAmountByType(CurrencyContext::CurrencyType type) const;
    // _cost as the shortest decimal that reads back as the same float, with a '.' whatever the
    // process locale: 4.99f is "4.99", 5.0f is "5".
    std::string costText() const;

    JSON_FIELDS(_showName, _iaptype, _icon, _productImage, _sku, _cost, _extraText, _iaptag, _currencies,
                _showInStore)

    std::string _showName;
    CurrencyContext::CurrencyType _iaptype = CurrencyContext::CurrencyType::NONE;
    std::string _icon;
    std::string _productImage;
    std::string _sku;
    float _cost = 0;
    std::string _extraText;
    IAPTags _iaptag = IAPTags::NONE;
    std::vector<CurrencyContext> _currencies;
    bool _showInStore = true;
};

const char* toString(IAPContext::IAPTags tag);
std::optional<IAPContext::IAPTags> iapTagFromName(std::string_view name);

template <>
struct engine::JsonAdapter<IAPContext::IAPTags> {
    static Json write(const IAPContext::IAPTags& tag) { return toString(tag); }
    static bool read(const Json& json, IAPContext::IAPTags& tag, std::string& error);
};
