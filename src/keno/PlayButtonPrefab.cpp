/*
 * Assembles the round play button as a root with stacked art layers and three labels under it. A
 * small helper makes the square art layers, which ignore touches by default, and the factory sizes
 * and places everything from one diameter. Pointers to the parts that change later go into the
 * button's public fields, and the caller receives the root as a unique_ptr.
 */
#include "keno/PlayButton.h"

#include "engine/widgets/Image.h"
#include "engine/widgets/Label.h"

namespace {

constexpr float kDiameter = 280;

engine::Image* addArt(engine::Object* parent, const char* name, const char* art, float diameter) {
    auto* image = parent->addChild<engine::Image>(name, art);
    image->setSize(diameter, diameter);
    image->setPreserveAspect(true);
    // Layers stacked over the ring must not catch its touches, so art is untouchable unless the
    // caller turns this back on.
    image->setRaycastTarget(false);
    return image;
}

}  // namespace

std::unique_ptr<PlayButton> PlayButton::createPrefab() {
    auto button = std::make_unique<PlayButton>();
    button->setSize(kDiameter, kDiameter);

    // Behind everything, a little larger than the button so it reads as a halo.
    auto* glow = addArt(button.get(), "GlowOverlay", "art/keno/play_glow.svg", kDiameter + 70);
    glow->setAlpha(0);
    button->glowOverlay = glow;

    // The ring is the touch target: the whole round face of the button.
    auto* ring = addArt(button.get(), "ColorRing", "art/keno/play_ring.svg", kDiameter);
    ring->setRaycastTarget(true);
    button->colorRing = ring;

    // With a diameter of 280 the face is 240 wide, which leaves a 20-unit rim of ring around it.
    // The auto ring at 260 falls midway in that rim.
    addArt(button.get(), "Face", "art/keno/play_face.svg", kDiameter - 40);

    auto* autoRing = addArt(button.get(), "AutoRing", "art/keno/play_auto_ring.svg", kDiameter - 20);
    button->autoRing = autoRing;

    auto* text = button->addChild<engine::Label>("ButtonText", label(false, false));
    text->setSize(210, 170);
    text->setLocalPosition(0, 12);
    text->setFontSize(62);
    text->setBold(true);
    button->buttonText = text;

    auto* powerPlays = button->addChild<engine::Label>("PowerPlayText", powerPlaysLabel(0));
    powerPlays->setSize(240, 40);
    powerPlays->setLocalPosition(0, -82);
    powerPlays->setFontSize(26);
    powerPlays->setBold(true);
    powerPlays->setColor({0.56f, 0, 0, 1});
    // Switched off from the start, so the text for zero power plays is not displayed.
    powerPlays->setActive(false);
    button->powerPlayText = powerPlays;

    auto* hint = button->addChild<engine::Label>("AutoPlayText", kHoldForAutoText);
    hint->setSize(300, 44);
    // Works out to y = -170, 30 units beyond the 140-unit radius, so the hint sits under the round
    // face.
    hint->setLocalPosition(0, -kDiameter / 2 - 30);
    hint->setFontSize(28);
    hint->setBold(true);
    hint->setWrap(false);
    button->autoPlayText = hint;
    return button;
}
