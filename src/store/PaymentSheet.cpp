/*
 * Shows the desktop store's payment sheet and returns the player's choice to the store. present()
 * creates the sheet, takes over the request and, if asked to, schedules a button press; Buy,
 * Cancel and close() all lead to answer(), which replies once and then lets the sheet slide out
 * and be destroyed.
 */
#include "store/PaymentSheet.h"

#include "engine/World.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Label.h"
#include "util/SoundManager.h"

namespace {

// Cleared at the first answer, so current() stops returning a sheet that is still sliding away.
PaymentSheet* currentSheet = nullptr;

}  // namespace

PaymentSheet::PaymentSheet(std::string name) : Popup(std::move(name)) {}

PaymentSheet* PaymentSheet::current() {
    return currentSheet;
}

void PaymentSheet::present(engine::SandboxStore::SheetRequest request) {
    engine::World* world = engine::World::main();
    if (world == nullptr) {
        // With no world to draw in, the request is refused at once, so the store is not left
        // waiting.
        request.answer(false);
        return;
    }
    // One sheet at a time, as on a phone; the store refuses a second purchase before this one ends.
    if (currentSheet != nullptr) currentSheet->answer(false);
    PaymentSheet* sheet = static_cast<PaymentSheet*>(world->add(createPrefab()));
    currentSheet = sheet;
    sheet->_request = std::move(request);
    if (sheet->productText != nullptr) sheet->productText->setText(sheet->_request.product.title);
    if (sheet->priceText != nullptr) sheet->priceText->setText(sheet->_request.product.price);
    sheet->show(true);
    if (sheet->_request.autoAnswer) {
        const bool buy = *sheet->_request.autoAnswer;
        engine::Ref<PaymentSheet> self = sheet->refAs<PaymentSheet>();
        engine::Timer::after(sheet, sheet->_request.autoAnswerSeconds, [self, buy] {
            PaymentSheet* s = self.get();
            if (s == nullptr) return;
            // Pressing the real button takes the same path as a player's click; the direct answer
            // covers a layout without that button. If the player was quicker, _answered makes the
            // late press harmless.
            engine::Button* button = buy ? s->buyButton : s->cancelButton;
            if (button != nullptr) {
                button->click();
            } else {
                s->answer(buy);
            }
        });
    }
}

void PaymentSheet::onBuy() {
    answer(true);
}

void PaymentSheet::onCancel() {
    answer(false);
}

void PaymentSheet::close() {
    // Closing from elsewhere counts as Cancel, so the store still gets its reply.
    answer(false);
}

void PaymentSheet::answer(bool buy) {
    if (_answered) return;
    // Set before anything else, so a second click or a nested call during the steps below cannot
    // reply twice.
    _answered = true;
    if (currentSheet == this) currentSheet = nullptr;
    if (buyButton != nullptr) buyButton->setInteractable(false);
    if (cancelButton != nullptr) cancelButton->setInteractable(false);
    if (SoundManager* sounds = SoundManager::instance()) sounds->playSound(SoundManager::Sound::CLICK);
    // The store hears the answer at once; the sheet slides away on its own time.
    auto answer = std::move(_request.answer);
    _request.answer = nullptr;
    engine::Ref<PaymentSheet> self = refAs<PaymentSheet>();
    show(false, [self] {
        if (PaymentSheet* sheet = self.get()) sheet->destroy();
    });
    // Runs last and from the local copy: the callback may present another sheet, which then finds
    // no current one, and no member is touched after it.
    if (answer) answer(buy);
}
