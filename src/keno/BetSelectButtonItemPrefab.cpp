#include "keno/BetSelectButtonItem.h"

#include "engine/widgets/Image.h"
#include "engine/widgets/Label.h"

std::unique_ptr<BetSelectButtonItem> BetSelectButtonItem::createPrefab(int betAmount) {
    auto item = std::make_unique<BetSelectButtonItem>(betAmount, objectName(betAmount));
    item->setSize(kSize);

    auto* back = item->addChild<engine::Image>("ButtonImage");
    back->stretchToParent();
    back->setColor(kBackground);
    item->buttonImage = back;

    auto* amount = item->addChild<engine::Label>("AmountText", std::to_string(betAmount));
    amount->stretchToParent();
    amount->setFontSize(44);
    amount->setBold(true);
    amount->setWrap(false);
    item->amountText = amount;
    return item;
}
