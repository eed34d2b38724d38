/*
 * Shows fly-to effects on request from the HUD. awake() installs a hook in TopHud; a call to it
 * goes by type to one of the show methods, which picks an effect and a picture count, and
 * showPlosion() places that effect over the source and starts it. The hook is shared by the whole
 * program, so installedPlosions and _installed record who put it there and who may take it out.
 */
#include "keno/ParticlePlosions.h"

#include "engine/Log.h"
#include "engine/Ref.h"
#include "hud/TopHud.h"
#include "keno/ParticleAttractor.h"

#include <algorithm>

namespace {
// The effects whose hook is installed.
ParticlePlosions* installedPlosions = nullptr;
}  // namespace

ParticlePlosions::ParticlePlosions(std::string name) : engine::Object(std::move(name)) {}

ParticlePlosions::~ParticlePlosions() {
    uninstall();
}

void ParticlePlosions::awake() {
    // A hook put in by someone else (a recorder in a test, a second bar's effects) stays.
    if (TopHud::hasPlosionHook()) return;
    installedPlosions = this;
    _installed = true;
    // Checked on each call, so the hook does nothing once the object behind it is gone.
    engine::Ref<ParticlePlosions> self = refAs<ParticlePlosions>();
    TopHud::setPlosionHook([self](TopHud::PlosionType type, engine::Object* from, int amount) {
        ParticlePlosions* plosions = self.get();
        if (plosions == nullptr) return;
        switch (type) {
            case TopHud::PlosionType::COIN: plosions->showCoinPlosion(from, amount); break;
            case TopHud::PlosionType::BONUS_COIN: plosions->showBonusCoinPlosion(from, amount); break;
            case TopHud::PlosionType::POWERUP: plosions->showPowerupPlosion(from, amount); break;
            case TopHud::PlosionType::WINNINGS: plosions->showWinningsPlosion(from, amount); break;
            case TopHud::PlosionType::NONE: break;
        }
    });
}

void ParticlePlosions::onDestroy() {
    uninstall();
}

void ParticlePlosions::uninstall() {
    // onDestroy() and the destructor both come here; the flag makes the second call do nothing.
    if (!_installed) return;
    _installed = false;
    if (installedPlosions != this) return;
    installedPlosions = nullptr;
    TopHud::setPlosionHook(nullptr);
}

// Grows far slower than the amount: 99 gives 99 / 10 + 1 = 10, which meets the fixed 10 that
// starts at 100, and from 100000 on it stays at 45.
int ParticlePlosions::balanceCoinAmounts(int n) {
    if (n >= 100000) return 45;
    if (n >= 10000) return 35;
    if (n >= 5000) return 30;
    if (n >= 2500) return 25;
    if (n >= 1000) return 20;
    if (n >= 500) return 15;
    if (n >= 100) return 10;
    // Negative amounts (nothing to show) still give the one coin the small amounts give.
    return std::max(0, n) / 10 + 1;
}

void ParticlePlosions::showCoinPlosion(engine::Object* positionTransform, int amount) {
    showPlosion(_coinPlosion, positionTransform, balanceCoinAmounts(amount));
}

void ParticlePlosions::showBonusCoinPlosion(engine::Object* positionTransform, int amount) {
    showPlosion(_bonusCoinPlosion, positionTransform, balanceCoinAmounts(amount));
}

void ParticlePlosions::showPowerupPlosion(engine::Object* positionTransform, int amount) {
    showPlosion(_powerupPlosion, positionTransform, std::max(1, amount));
}

void ParticlePlosions::showWinningsPlosion(engine::Object* positionTransform, int amount) {
    showPlosion(_winningsPlosion, positionTransform, balanceCoinAmounts(amount));
}

void ParticlePlosions::showPlosion(ParticleAttractor* effect, engine::Object* from, int count) {
    if (effect == nullptr) return;
    if (from == nullptr || from->isDestroyed()) {
        engine::Log::debug("fly-to of {} not shown: it starts nowhere", count);
        return;
    }
    // Placed by its world position, whatever the source's parents are.
    const engine::Vec2 source = from->worldPosition();
    // At local zero the effect's world position is its parent's origin; with that at (100, 50) and
    // the source at (400, 250), the offset is (300, 200).
    effect->setLocalPosition(0, 0);
    const engine::Vec2 origin = effect->worldPosition();
    effect->setLocalPosition(engine::Vec3{source.x - origin.x, source.y - origin.y, 0});
    // Last, because init() measures the way to the target from here.
    effect->init(count);
}
