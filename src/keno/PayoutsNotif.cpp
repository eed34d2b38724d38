/*
 * Lays out the pay table for one pick count and bet inside a pop-in bubble. init takes its lines
 * from PayTableRows::build, works out a line height that suits the room given by setArea, then
 * fills the prebuilt row items from the top and hides the rest. setArea only stores the place, so
 * it has to come before the init that should use it.
 */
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

}  // namespace

PayoutsNotif::PayoutsNotif(std::string name) : Notif(std::move(name)) {
    _rankColors = kRankColors;
    _rankSizes.fill(1.0f);
    showDuration = 6;
}

void PayoutsNotif::setArea(engine::Vec2 topCentre, float maxHeight) {
    _topCentre = topCentre;
    _maxHeight = maxHeight;
}

void PayoutsNotif::init(int picks, int bet) {
    _rows = PayTableRows::build(picks, bet);
    if (titleText != nullptr) titleText->setText(fmt::format("PAYS FOR {} {}", picks, picks == 1 ? "PICK" : "PICKS"));
    // The bubble grows with the table, one line per row and header, and tightens its lines where a
    // long table would outgrow its place.
    const std::size_t lines = std::max<std::size_t>(1, std::min<std::size_t>(_rows.lines.size(), kLines));
    // With 500 to fill, 12 lines get (500 - 124) / 12, about 31.3 each, and the bubble is 500
    // high. Five lines would get 75.2, are capped at 46 and make it 354. The count is at least 1,
    // so an empty table doesn't divide by zero.
    const float lineHeight = std::clamp((_maxHeight - kTitleBand - kFooterBand) / static_cast<float>(lines),
                                        kMinLineHeight, kLineHeight);
    const float height = kTitleBand + kFooterBand + lineHeight * static_cast<float>(lines);
    setSize(kWidth, height);
    // The position is the bubble's centre, so half the height is taken off to hold the top edge in
    // place whatever the table's length.
    setLocalPosition(_topCentre.x, _topCentre.y - height / 2);
    if (titleText != nullptr) titleText->setLocalPosition(0, height / 2 - kTitleBand / 2);
    if (returnText != nullptr) returnText->setLocalPosition(0, -height / 2 + kFooterBand / 2);
    std::size_t line = 0;
    for (const PayTableRows::Row& row : _rows.lines) {
        if (line >= _payoutItems.size()) break;
        KenoPayoutItem* item = _payoutItems[line];
        item->setActive(true);
        // Centre of the line: in a bubble 354 high with lines of 46, the first sits at 177 - 72 -
        // 23 = 82 and the second at 36.
        item->setLocalPosition(0, height / 2 - kTitleBand - lineHeight * (static_cast<float>(line) + 0.5f));
        item->fitLineHeight(lineHeight / kLineHeight);
        if (row.matches < 0) {
            item->init("", "", {1, 0.85f, 0.3f, 1}, 1);
            if (item->matchText != nullptr) item->matchText->setText(PayTableRows::headerText(row.band));
            item->setChance("chance");
        } else {
            // Both arrays have ten entries and checkTableRank returns 0 to 9, so the rank is a
            // valid index.
            item->init(fmt::format("{}:", row.matches), Utils::formatAmount(row.value),
                       _rankColors[static_cast<std::size_t>(row.rank)], _rankSizes[static_cast<std::size_t>(row.rank)]);
            // Items are reused from one init to the next; this one may have been a header last
            // time, and its old band name would still show.
            if (item->matchText != nullptr) item->matchText->setText("");
            item->setChance(PayTableRows::chanceText(row.chance));
        }
        ++line;
    }
    // Hides what a longer table left behind.
    for (; line < _payoutItems.size(); ++line) _payoutItems[line]->setActive(false);
    if (returnText != nullptr)
        // Joined by no-break spaces: one line, shrunk to the bubble's width rather than broken.
        returnText->setText(fmt::format("Pays\u00a0back\u00a0{:.2f}%\u00a0of\u00a0every\u00a0bet",
                                        _rows.returnToPlayer * 100));
    show(true);
}
