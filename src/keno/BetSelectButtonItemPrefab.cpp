/*
 * Builds one bet item, a background image with the amount label over it, and stores both in the
 * fields the item later updates.
 */
#include "keno/BetSelectButtonItem.h"

#include "engine/widgets/Image.h"
#include "engine/widgets/Label.h"

std::unique_ptr<BetSelectButtonItem> BetSelectButtonItem::createPrefab(int betAmount) {
    auto item = std::make_unique<BetSelectButtonItem>(betAmount, objectName(betAmount));
    item->setSize(kSize);

    auto* back = item->addChild<engine::Image>("ButtonImage", kSprite);
    back->stretchToParent();
    item->buttonImage = back;

    auto* amount = item->addChild<engine::Label>("AmountText", std::to_string(betAmount));
    amount->stretchToParent();
    // On a stretched label the size is relative to the parent, so this must follow
    // stretchToParent(): 132 x 56 less 12 and 6 leaves 120 x 50 for the text.
    amount->setSize(-12, -6);
    amount->setFontSize(34);
    amount->setBold(true);
    amount->setWrap(false);
    item->amountText = amount;
    return item;
}
