#pragma once

#include "hud/Notif.h"
#include "keno/PayTableRows.h"

#include <array>
#include <memory>
#include <vector>

class KenoPayoutItem;

// The pay table as a pop-in notice: what each match count pays at the current bet, from most
// matches down under its band's header, with the exact chance of each and the return of the whole
// table for this pick count.
class PayoutsNotif : public Notif {
public:
    static constexpr int kLines = 16;
    // Rows are this tall when there is room; long tables tighten them down to kMinLineHeight.
    static constexpr float kLineHeight = 46;
    static constexpr float kMinLineHeight = 28;
    static constexpr float kWidth = 400;
    // Above the rows (the title) and below them (the return line).
    static constexpr float kTitleBand = 72;
    static constexpr float kFooterBand = 52;

    explicit PayoutsNotif(std::string name = "PayoutsNotif");

    // Where the notice opens: the middle of its top edge (in its parent) and the height it may
    // take; it grows down from there with its table.
    void setArea(engine::Vec2 topCentre, float maxHeight);
    // Fills the rows for `picks` numbers at `bet` and pops the notice in.
    void init(int picks, int bet);
    const PayTableRows& rows() const { return _rows; }

    // Ten colours by rank 0…9 (design data) and the sizes carried with them.
    std::array<engine::Color, 10> _rankColors{};
    std::array<float, 10> _rankSizes{};

    engine::Label* titleText = nullptr;
    engine::Label* returnText = nullptr;
    engine::Object* background = nullptr;
    std::vector<KenoPayoutItem*> _payoutItems;
    std::array<engine::Label*, 3> headers{};

    static std::unique_ptr<PayoutsNotif> createPrefab();

private:
    PayTableRows _rows;
    engine::Vec2 _topCentre{0, 0};
    float _maxHeight = kTitleBand + kFooterBand + kLineHeight * kLines;
};
