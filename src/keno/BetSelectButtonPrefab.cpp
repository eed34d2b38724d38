#include "keno/BetSelectButton.h"

#include "engine/widgets/Image.h"
#include "engine/widgets/Label.h"
#include "engine/widgets/LayoutGroup.h"
#include "keno/BetSelectButtonItem.h"
#include "keno/KenoGame.h"

namespace {

constexpr engine::Vec2 kButtonSize{260, 130};
constexpr engine::Vec2 kItemSize = BetSelectButtonItem::kSize;
constexpr int kItemColumns = 2;
constexpr float kPanelPadding = 12;
constexpr float kItemSpacing = 10;

// One entry per amount the ladder offers, smallest first (the ladder repeats amounts across levels).
std::vector<int> distinctBets() {
    std::vector<int> amounts;
    for (int amount : KenoGame::betAmounts()) {
        if (amounts.empty() || amounts.back() != amount) amounts.push_back(amount);
    }
    return amounts;
}

}  // namespace

std::unique_ptr<BetSelectButton> BetSelectButton::createPrefab() {
    auto button = std::make_unique<BetSelectButton>();
    button->setSize(kButtonSize);

    auto* face = button->addChild<engine::Image>("ButtonImage", kNormalSprite);
    face->stretchToParent();
    button->buttonImage = face;

    auto* caption = button->addChild<engine::Label>("Caption", "BET");
    caption->setAnchors({0, 1}, {1, 1});
    caption->setPivot({0.5f, 1});
    caption->setSize(0, 44);
    caption->setLocalPosition(0, -8);
    caption->setFontSize(30);
    caption->setBold(true);

    auto* amount = button->addChild<engine::Label>("AmountText", "0");
    amount->setAnchors({0, 0}, {1, 0});
    amount->setPivot({0.5f, 0});
    amount->setSize(-20, 76);
    amount->setLocalPosition(0, 8);
    amount->setFontSize(56);
    amount->setBold(true);
    amount->setWrap(false);
    button->amountText = amount;
    return button;
}

std::unique_ptr<engine::Object> BetSelectButton::createSelectPanel(BetSelectButton* button) {
    const std::vector<int> amounts = distinctBets();
    const int rows = (static_cast<int>(amounts.size()) + kItemColumns - 1) / kItemColumns;
    const engine::Vec2 gridSize{kItemColumns * kItemSize.x + (kItemColumns - 1) * kItemSpacing,
                                rows * kItemSize.y + (rows - 1) * kItemSpacing};

    auto panel = std::make_unique<engine::Object>("BetPanel");
    panel->setSize(gridSize.x + 2 * kPanelPadding, gridSize.y + 2 * kPanelPadding);

    // Catches taps between the items so they do not fall through to the controls underneath.
    auto* back = panel->addChild<engine::Image>("Background", "art/keno/bet_panel.svg");
    back->stretchToParent();

    auto* grid = panel->addChild<engine::LayoutGroup>(engine::LayoutGroup::Kind::GRID, "Items");
    grid->setSize(gridSize);
    grid->setCellSize(kItemSize);
    grid->setSpacing(kItemSpacing);
    grid->setConstraint(engine::LayoutGroup::Constraint::FIXED_COLUMN_COUNT);
    grid->setConstraintCount(kItemColumns);

    for (int amount : amounts) {
        BetSelectButtonItem* item = grid->attach(BetSelectButtonItem::createPrefab(amount));
        item->betSelectButton = button;
        if (button != nullptr) item->kenoGame = button->kenoGame;
    }
    panel->setActive(false);
    return panel;
}
