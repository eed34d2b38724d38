#include "keno/BetSelectButton.h"

#include "engine/widgets/Image.h"
#include "engine/widgets/Label.h"
#include "engine/widgets/LayoutGroup.h"
#include "keno/BetSelectButtonItem.h"
#include "keno/KenoGame.h"
#include "keno/KenoPayouts.h"
#include "profile/UserInfo.h"

#include <algorithm>

using velmora::data::UserInfo;

namespace {

constexpr engine::Vec2 kButtonSize{260, 130};
constexpr engine::Vec2 kItemSize = BetSelectButtonItem::kSize;
// Two across keeps the panel inside the controls column (clear of the ball tube beside it) and the
// whole ladder in five rows above PLAY.
constexpr int kItemColumns = 2;
constexpr float kPanelPadding = 10;
constexpr float kItemSpacing = 6;
// "More bets at level 25" under the items, on one line.
constexpr float kFooterHeight = 56;
constexpr float kFooterMinWidth = kItemColumns * kItemSize.x + (kItemColumns - 1) * kItemSpacing;
constexpr engine::Color kFooterColor{1, 0.83f, 0.3f, 1};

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
    auto panel = std::make_unique<engine::Object>("BetPanel");

    // Catches taps between the items so they do not fall through to the controls underneath.
    auto* back = panel->addChild<engine::Image>("Background", "art/keno/bet_panel.svg");
    back->stretchToParent();

    // The grid takes the size of the items the player's level shows; the panel follows it.
    auto* grid = panel->addChild<engine::LayoutGroup>(engine::LayoutGroup::Kind::GRID, "Items");
    grid->setAnchors({0.5f, 1}, {0.5f, 1});
    grid->setPivot({0.5f, 1});
    grid->setLocalPosition(0, -kPanelPadding);
    grid->setCellSize(kItemSize);
    grid->setSpacing(kItemSpacing);
    grid->setConstraint(engine::LayoutGroup::Constraint::FIXED_COLUMN_COUNT);
    grid->setConstraintCount(kItemColumns);
    grid->setSizeToContent(true);

    for (int amount : distinctBets()) {
        BetSelectButtonItem* item = grid->attach(BetSelectButtonItem::createPrefab(amount));
        item->betSelectButton = button;
        if (button != nullptr) item->kenoGame = button->kenoGame;
    }

    auto* next = panel->addChild<engine::Label>("NextBetsText");
    next->setAnchors({0, 0}, {1, 0});
    next->setPivot({0.5f, 0});
    next->setSize(-2 * kPanelPadding, kFooterHeight);
    next->setLocalPosition(0, kPanelPadding);
    next->setFontSize(24);
    next->setBold(true);
    next->setWrap(true);
    next->setColor(kFooterColor);
    next->setRaycastTarget(false);

    if (button != nullptr) {
        button->itemGrid = grid;
        button->nextBetsText = next;
    }
    panel->setSize(kFooterMinWidth + 2 * kPanelPadding, kItemSize.y + 2 * kPanelPadding);
    panel->setActive(false);
    return panel;
}

std::string BetSelectButton::nextBetsLine(int level) {
    const int next = KenoPayouts::nextBetLevel(level);
    if (next <= 0) return {};
    // No-break spaces: at some window sizes the text library would break "More bets at level / 3";
    // a line a little too wide for the panel is drawn a little smaller instead.
    std::string line;
    for (char c : "More bets at level " + std::to_string(next)) line += c == ' ' ? std::string("\u00a0") : std::string(1, c);
    return line;
}

void BetSelectButton::fitSelectPanel() {
    if (selectPanelRect == nullptr || itemGrid == nullptr) return;
    for (std::size_t i = 0; i < itemGrid->childCount(); ++i) {
        if (auto* item = dynamic_cast<BetSelectButtonItem*>(itemGrid->child(i))) item->refreshFromProfile();
    }
    itemGrid->layout();
    const std::string line = nextBetsLine(UserInfo::instance()->Level());
    const engine::Vec2 grid = itemGrid->size();
    const float width = std::max(grid.x, line.empty() ? 0.0f : kFooterMinWidth) + 2 * kPanelPadding;
    const float height = grid.y + 2 * kPanelPadding + (line.empty() ? 0.0f : kFooterHeight + kItemSpacing);
    selectPanelRect->setSize(width, height);
    if (nextBetsText != nullptr) {
        nextBetsText->setText(line);
        nextBetsText->setActive(!line.empty());
    }
}
