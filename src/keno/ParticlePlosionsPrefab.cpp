/*
 * Builds the layer that holds the four fly-to effects and wires each one to the counter its
 * particles fly to. createPrefab makes the root, puts one sorted canvas under it and has
 * addPlosion create each effect on that canvas. The pointers to the effects and targets are then
 * kept on the root, where the show methods can reach them.
 */
#include "keno/ParticlePlosions.h"

#include "engine/widgets/Canvas.h"
#include "keno/ParticleAttractor.h"

namespace {

constexpr int kSortingOrder = 900;

ParticleAttractor* addPlosion(engine::Object& layer, const char* name, const char* sprite, float size,
                              engine::Object* target) {
    auto* effect = layer.addChild<ParticleAttractor>(name);
    effect->sprite = sprite;
    effect->particleSize = size;
    effect->setAttractor(target);
    // Each effect waits inactive, so building the layer shows no particles.
    effect->setActive(false);
    return effect;
}

}  // namespace

std::unique_ptr<ParticlePlosions> ParticlePlosions::createPrefab(engine::Object* coinTarget,
                                                                 engine::Object* powerupTarget) {
    auto layer = std::make_unique<ParticlePlosions>();
    layer->stretchToParent();
    // Over every popup: the rewards that start the flights are shown in popups above the bar.
    auto* canvas = layer->addChild<engine::Canvas>("PlosionCanvas");
    canvas->stretchToParent();
    canvas->setOverrideSorting(true);
    canvas->setSortingOrder(kSortingOrder);
    // Coins, bonus coins and winnings share one target, and only powerups have their own. The
    // targets are kept as plain pointers and belong to the caller.
    layer->_coinAttractionPoint = coinTarget;
    layer->_bonusCoinAttractionPoint = coinTarget;
    layer->_powerupAttractionPoint = powerupTarget;
    layer->_winningsAttractionPoint = coinTarget;
    layer->_coinPlosion = addPlosion(*canvas, "CoinPlosion", "art/particles/coin.svg", 72, coinTarget);
    layer->_bonusCoinPlosion =
        addPlosion(*canvas, "BonusCoinPlosion", "art/particles/bonus_coin.svg", 72, coinTarget);
    layer->_powerupPlosion =
        addPlosion(*canvas, "PowerupPlosion", "art/particles/powerup.svg", 72, powerupTarget);
    ParticleAttractor* winnings =
        addPlosion(*canvas, "WinningsPlosion", "art/particles/coin.svg", 66, coinTarget);
    // Winnings come up from the panel under the board: a wider, slower fountain.
    winnings->burstSpeedMin = 320;
    winnings->burstSpeedMax = 760;
    winnings->aggregateDelay = 0.55f;
    layer->_winningsPlosion = winnings;
    return layer;
}
