// Coins, bonus coins, powerups and winnings flying to the top bar's counters.
#include "hud/HudTestSupport.h"
#include "keno/ParticleAttractor.h"
#include "keno/ParticlePlosions.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(ParticlePlosionsTest, CoinAmountsGiveTheirParticleCounts) {
    // Below 100 there is one particle for each full ten plus one, so 95 gives 10. From 100 on the
    // count rises in bands, and most rows sit on either side of a band's edge. Two billion stays
    // at 45, and a negative amount still gives one particle.
    const std::pair<int, int> rows[] = {{0, 1},       {9, 1},           {10, 2},    {95, 10},    {99, 10},
                                        {100, 10},    {499, 10},        {500, 15},  {999, 15},   {1000, 20},
                                        {2500, 25},   {5000, 30},       {9999, 30}, {10000, 35}, {99999, 35},
                                        {100000, 45}, {2000000000, 45}, {-50, 1}};
    for (auto [amount, count] : rows)
        EXPECT_EQ(ParticlePlosions::balanceCoinAmounts(amount), count) << amount;
}

namespace {

class ParticleFlightTest : public HudTest {
protected:
    ParticlePlosions* plosions() {
        // Gives null when the bar holds no such object, which is why the flight test asserts on it
        // before use. The bar must have been created first.
        return dynamic_cast<ParticlePlosions*>(TopHud::instance()->particlePlosions);
    }
    engine::Object* source() {
        // Created on first use and kept for the rest of the test, so all flights within one test
        // start from the same spot.
        if (_source == nullptr) {
            _source = w.world.instantiate<engine::Object>("RewardPoint");
            _source->setLocalPosition(1104 - 300, 621 - 400);
        }
        return _source;
    }
    static float distance(engine::Vec2 a, engine::Vec2 b) { return std::hypot(a.x - b.x, a.y - b.y); }

private:
    engine::Object* _source = nullptr;
};

}  // namespace

TEST_F(ParticleFlightTest, TheBarsCallsFlyFromTheSourceAndLandOnTheirCounterWithinTheEffectsLife) {
    TopHud* hud = createTopHud();
    ASSERT_NE(plosions(), nullptr);
    ASSERT_TRUE(TopHud::hasPlosionHook());

    // Each row names the bar's method to call, the effect it should start and the getter for the
    // counter it should reach, as member pointers, so one loop covers every kind of flight. The
    // second powerup row shows that an amount of 0 still sends one particle.
    struct Case {
        void (TopHud::*show)(engine::Object*, int);
        ParticleAttractor* ParticlePlosions::*effect;
        engine::Object* (ParticlePlosions::*target)() const;
        int amount;
        int particles;
    } cases[] = {
        {&TopHud::showCoinPlosion, &ParticlePlosions::_coinPlosion, &ParticlePlosions::coinAttractionPoint,
         250, 10},
        {&TopHud::showBonusCoinPlosion, &ParticlePlosions::_bonusCoinPlosion,
         &ParticlePlosions::bonusCoinAttractionPoint, 40, 5},
        {&TopHud::showPowerupPlosion, &ParticlePlosions::_powerupPlosion,
         &ParticlePlosions::powerupAttractionPoint, 3, 3},
        {&TopHud::showPowerupPlosion, &ParticlePlosions::_powerupPlosion,
         &ParticlePlosions::powerupAttractionPoint, 0, 1},
        {&TopHud::showWinningsPlosion, &ParticlePlosions::_winningsPlosion,
         &ParticlePlosions::winningsAttractionPoint, 150000, 45},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amount);
        ParticleAttractor* effect = plosions()->*c.effect;
        engine::Object* target = (plosions()->*c.target)();
        ASSERT_NE(effect, nullptr);
        ASSERT_NE(target, nullptr);
        EXPECT_EQ(effect->attractor(), target);
        (hud->*c.show)(source(), c.amount);
        EXPECT_TRUE(effect->activeSelf());
        // The effect has to be moved to the source before it bursts, or the particles would start
        // from wherever it stood last.
        EXPECT_LT(distance(effect->worldPosition(), source()->worldPosition()), 0.01f);
        ASSERT_EQ(effect->particles().size(), static_cast<std::size_t>(c.particles));

        // A moment in, the burst is out and still away from the counter.
        w.world.advance(0.3);
        EXPECT_EQ(effect->arrivedCount(), 0);
        // All in within the four seconds that follow the pull's delay; then the effect goes off.
        w.world.advance(3.6);
        // 3.9 seconds have passed since the call, counting the 0.3 above, and all the particles
        // must be in by then. The effect is still active, as it stays on until its closing delay
        // is over.
        EXPECT_EQ(effect->arrivedCount(), c.particles);
        EXPECT_TRUE(effect->activeSelf());
        // Waits out the effect's own delay plus a small margin. Each effect must be off before the
        // next row, since the two powerup rows share one.
        w.world.advance(0.2 + effect->aggregateDelay);
        EXPECT_FALSE(effect->activeSelf());
    }
    // The counters stand where the bar puts them: coins to the coin icon, powerups to theirs.
    EXPECT_EQ(plosions()->coinAttractionPoint()->name(), "CoinIcon");
    EXPECT_EQ(plosions()->powerupAttractionPoint()->name(), "PowerupIcon");
}

TEST_F(ParticleFlightTest, AFlightFromNowhereIsDroppedAndTheHookGoesWithTheBar) {
    TopHud* hud = createTopHud();
    // Without a source there is no starting point, so the call must return without switching the
    // effect on, even for a valid amount.
    hud->showCoinPlosion(nullptr, 500);
    EXPECT_FALSE(plosions()->_coinPlosion->activeSelf());

    hud->destroy();
    w.frame();
    // Checked one frame after the bar is destroyed. A hook that stayed behind would leave later
    // callers reaching for a bar that no longer exists.
    EXPECT_FALSE(TopHud::hasPlosionHook());
}
