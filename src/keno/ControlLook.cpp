/*
 * Stateless helpers for the table controls that accept null: a null widget is skipped, a null
 * control falls back to the live table.
 */
#include "keno/ControlLook.h"

#include "engine/Tween.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Label.h"
#include "keno/KenoGame.h"
#include "util/Utils.h"

KenoGame* ControlLook::tableFor(const engine::Object* control) {
    if (control != nullptr) {
        if (KenoGame* table = control->findInParents<KenoGame>()) return table;
    }
    return KenoGame::instance();
}

void ControlLook::fade(engine::Image* image, float alpha, double seconds) {
    if (image == nullptr) return;
    // Otherwise two alpha tweens would compete over the same image.
    engine::Tween::cancel(image);
    engine::Tween::alpha(image, alpha, seconds);
}

void ControlLook::showAmount(engine::Label* text, int amount, int coins) {
    if (text == nullptr) return;
    text->setText(Utils::formatAmount(amount));
    // An exact match counts as covered: 500 coins show a 500 amount in white.
    text->setColor(coins >= amount ? engine::Color::white() : kUnaffordableColor);
}
