#include "keno/PayoutsNotif.h"

#include "engine/widgets/CanvasGroup.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Label.h"
#include "keno/KenoPayoutItem.h"
#include "util/Utils.h"

#include <fmt/format.h>

#include <algorithm>

namespace {

// Warm to hot as the multiplier grows.
constexpr std::array<engine::Color, 10> kRankColors = {{
    {0.80f, 0.84f, 0.92f, 1}, {1.00f, 1.00f, 1.00f, 1}, {0.55f, 0.90f, 1.00f, 1}, {0.45f, 1.00f, 0.55f, 1},
    {1.00f, 0.93f, 0.35f, 1}, {1.00f, 0.72f, 0.25f, 1}, {1.00f, 0.50f, 0.30f, 1}, {1.00f, 0.35f, 0.55f, 1},
    {0.85f, 0.45f, 1.00f, 1}, {1.00f, 0.85f, 1.00f, 1},
}};
constexpr float kTop = 0;

}  // namespace

PayoutsNotif::PayoutsNotif(std::string name) : Notif(std::move(name)) {
    _rankColors = kRankColors;
    _rankSizes.fill(1.0f);
    showDuration = 6;
}

void PayoutsNotif::init(int picks, int bet) {
    _rows = PayTableRows::build(picks, bet);
    if (_matchedNumbersPanel != nullptr) {
        // Lined up with the left edge of the matched-numbers panel.
        const engine::Vec2 leftEdge = _matchedNumbersPanel->localToWorld().apply(_matchedNumbersPanel->rectMin());
        engine::Vec2 local = leftEdge;
        if (parent() == nullptr || parent()->worldToLocal(leftEdge, local)) setLocalPosition(local.x + size().x / 2 + 16, localPosition().y);
    }
    if (titleText != nullptr) titleText->setText(fmt::format("PAYS FOR {} {}", picks, picks == 1 ? "PICK" : "PICKS"));
    // The bubble grows with the table: one line per row and header, the title and the return.
    const float height = 120 + kLineHeight * static_cast<float>(std::min<std::size_t>(_rows.lines.size(), kLines)) + 70;
    setSize(kWidth, height);
    if (titleText != nullptr) titleText->setLocalPosition(0, height / 2 - 50);
    if (returnText != nullptr) returnText->setLocalPosition(0, -height / 2 + 44);
    std::size_t line = 0;
    for (const PayTableRows::Row& row : _rows.lines) {
        if (line >= _payoutItems.size()) break;
        KenoPayoutItem* item = _payoutItems[line];
        item->setActive(true);
        item->setLocalPosition(0, size().y / 2 - 120 - kLineHeight * static_cast<float>(line) + kTop);
        if (row.matches < 0) {
            item->init("", "", {1, 0.85f, 0.3f, 1}, 1);
            if (item->matchText != nullptr) item->matchText->setText(PayTableRows::headerText(row.band));
            item->setChance("chance");
        } else {
            item->init(fmt::format("{}:", row.matches), Utils::formatAmount(row.value),
                       _rankColors[static_cast<std::size_t>(row.rank)], _rankSizes[static_cast<std::size_t>(row.rank)]);
            if (item->matchText != nullptr) item->matchText->setText("");
            item->setChance(PayTableRows::chanceText(row.chance));
        }
        ++line;
    }
    for (; line < _payoutItems.size(); ++line) _payoutItems[line]->setActive(false);
    if (returnText != nullptr)
        returnText->setText(fmt::format("Pays back {:.2f}% of every bet", _rows.returnToPlayer * 100));
    show(true);
}
