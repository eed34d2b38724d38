#pragma once

#include "engine/Object.h"
#include "store/IAPContext.h"

#include <optional>
#include <string>

namespace engine {
class Button;
class Image;
class Label;
}  // namespace engine

// One pack's tile on the store page: picture, amount, price, caption, badge and buy button.
class IAPDisplayItem : public engine::Object {
public:
    explicit IAPDisplayItem(std::string name = "IAPDisplayItem");

    // Layout references (set by the prefab builder).
    engine::Image* _icon = nullptr;
    engine::Image* _productImage = nullptr;
    engine::Label* _amountText = nullptr;
    engine::Label* _costText = nullptr;
    engine::Label* _extraText = nullptr;
    engine::Object* _valueTag = nullptr;
    engine::Object* _popularTag = nullptr;
    engine::Button* _purchaseButton = nullptr;

    const IAPContext* iapContext() const { return _iapContext ? &*_iapContext : nullptr; }

    void init(const IAPContext& context);
    void bindUI();
    // The buy button: starts the purchase; success opens the reward popup for the pack.
    void onPurchaseClicked();

    // "$4.99<sub><color=#ddd>USD</color></sub>".
    static std::string costLabel(const IAPContext& context);

private:
    std::optional<IAPContext> _iapContext;
};
