/*
 * Fills a store tile from a pack and passes a tap on its buy button to IAPManager. init() has to
 * come first: until it has stored a pack, bindUI() does nothing and a tap is only logged.
 */
#include "store/IAPDisplayItem.h"

#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Label.h"
#include "rewards/RewardPopup.h"
#include "store/IAPManager.h"
#include "util/Utils.h"

IAPDisplayItem::IAPDisplayItem(std::string name) : engine::Object(std::move(name)) {}

std::string IAPDisplayItem::costLabel(const IAPContext& context) {
    return "$" + context.costText() + "<sub><color=#ddd>USD</color></sub>";
}

void IAPDisplayItem::init(const IAPContext& context) {
    // A copy, so the tile does not depend on how long the caller's pack lives.
    _iapContext = context;
    bindUI();
}

void IAPDisplayItem::bindUI() {
    if (!_iapContext) return;
    const IAPContext& context = *_iapContext;
    // An empty name leaves the sprite the image already has.
    if (_icon != nullptr && !context.icon().empty()) _icon->setSprite(context.icon());
    if (_productImage != nullptr && !context.productImage().empty())
        _productImage->setSprite(context.productImage());
    // Counts only the pack's main type: a COINS pack with 500 coins and 3 powerups shows 500.
    if (_amountText != nullptr)
        _amountText->setText(Utils::formatAmount(context.getTotalAmountByType(context.iaptype())));
    if (_costText != nullptr) _costText->setText(costLabel(context));
    if (_extraText != nullptr) _extraText->setText(context.extraText());
    // Both badges are set on each bind, so a tile given another pack loses the old badge.
    if (_popularTag != nullptr) _popularTag->setActive(context.iaptag() == IAPContext::IAPTags::POPULAR);
    if (_valueTag != nullptr) _valueTag->setActive(context.iaptag() == IAPContext::IAPTags::BESTVALUE);
}

void IAPDisplayItem::onPurchaseClicked() {
    IAPManager* manager = IAPManager::instance();
    if (manager == nullptr || !_iapContext) {
        Utils::log("IAPDisplayItem: no store to buy from");
        return;
    }
    // Neither callback captures the tile, so both still work if it is gone when the store answers.
    manager->initiatePurchase(
        *_iapContext,
        [](const IAPContext& entry) {
            RewardPopup::open(entry.getTotalAmountByType(CurrencyContext::CurrencyType::COINS),
                              entry.getTotalAmountByType(CurrencyContext::CurrencyType::POWERUPS), nullptr,
                              nullptr);
        },
        [](const IAPContext& entry) { Utils::log("IAPDisplayItem: purchase of {} failed", entry.sku()); });
}
