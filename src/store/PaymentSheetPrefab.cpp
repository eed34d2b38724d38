/*
 * Builds the payment sheet's widgets in code: product title, test notice, price, and a Cancel and
 * a Buy button. The title and price start empty and are filled from the request by present(),
 * which reaches them through the pointers stored here. Both buttons call back into the sheet,
 * which passes the choice on to the store.
 */
#include "store/PaymentSheet.h"

#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Label.h"
#include "ui/PrefabBuilders.h"

using namespace velmora::system::prefab;

namespace {

constexpr float kWidth = 1200;
constexpr float kHeight = 700;
constexpr engine::Color kInk{0.16f, 0.17f, 0.2f, 1};
constexpr engine::Color kGreyInk{0.37f, 0.39f, 0.43f, 1};

}  // namespace

std::unique_ptr<PaymentSheet> PaymentSheet::createPrefab() {
    auto sheet = std::make_unique<PaymentSheet>();
    // Captured by the button handlers; it stays valid after the return because only ownership
    // moves, not the sheet itself.
    PaymentSheet* raw = sheet.get();
    auto* panel = buildPopupFrame(*sheet, {.sortingOrder = kSortingOrder,
                                           .width = kWidth,
                                           .height = kHeight,
                                           .panelArt = "art/store/payment_sheet.svg",
                                           .blockerAlpha = 0.35f})
                      .panel;
    // Text boxes are 1200 - 160 = 1040 wide and do not wrap, so a long product title stays on one
    // line.
    sheet->productText = addText(panel, "ProductText", "", {kWidth - 160, 90}, {0, 150},
                                 {.fontSize = 58, .bold = true, .wrap = false, .color = kInk});
    addText(panel, "NoticeText", "Test purchase: no real money is charged", {kWidth - 160, 60}, {0, 80},
            {.fontSize = 34, .wrap = false, .color = kGreyInk});
    sheet->priceText = addText(panel, "PriceText", "", {kWidth - 160, 90}, {0, -10},
                               {.fontSize = 64, .bold = true, .wrap = false, .color = kInk});

    // Filled in by addTitledButton so that the caption can be recoloured; it stays null if no
    // caption is handed back, hence the check.
    engine::Label* cancelCaption = nullptr;
    sheet->cancelButton = addTitledButton(panel, "CancelButton", "art/store/sheet_button_grey.svg", "Cancel",
                                          {440, 120}, {-250, -210}, 50, &cancelCaption);
    if (cancelCaption != nullptr) cancelCaption->setColor({0.1f, 0.45f, 0.9f, 1});
    sheet->cancelButton->ClickedEvent.add([raw] { raw->onCancel(); });
    // Mirrors Cancel: the positions are 500 apart and each button is 440 wide, which leaves a gap
    // of 60.
    sheet->buyButton = addTitledButton(panel, "BuyButton", "art/store/sheet_button_blue.svg", "Buy",
                                       {440, 120}, {250, -210}, 50);
    sheet->buyButton->ClickedEvent.add([raw] { raw->onBuy(); });
    return sheet;
}
