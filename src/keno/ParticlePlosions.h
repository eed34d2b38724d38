#pragma once

#include "engine/Object.h"

#include <memory>
#include <string>

class ParticleAttractor;

// The top bar's fly-to effects: coins, bonus coins, powerups and winnings fly from where a reward is
// shown to the counter they add to. Installs itself as the bar's fly-to hook while it exists.
class ParticlePlosions : public engine::Object {
public:
    explicit ParticlePlosions(std::string name = "ParticlePlosions");
    ~ParticlePlosions() override;

    ParticleAttractor* _coinPlosion = nullptr;
    engine::Object* _coinAttractionPoint = nullptr;
    ParticleAttractor* _bonusCoinPlosion = nullptr;
    engine::Object* _bonusCoinAttractionPoint = nullptr;
    ParticleAttractor* _powerupPlosion = nullptr;
    engine::Object* _powerupAttractionPoint = nullptr;
    ParticleAttractor* _winningsPlosion = nullptr;
    engine::Object* _winningsAttractionPoint = nullptr;

    engine::Object* coinAttractionPoint() const { return _coinAttractionPoint; }
    engine::Object* bonusCoinAttractionPoint() const { return _bonusCoinAttractionPoint; }
    engine::Object* powerupAttractionPoint() const { return _powerupAttractionPoint; }
    engine::Object* winningsAttractionPoint() const { return _winningsAttractionPoint; }

    void showCoinPlosion(engine::Object* positionTransform, int amount);
    void showBonusCoinPlosion(engine::Object* positionTransform, int amount);
    // One particle per powerup (at least one).
    void showPowerupPlosion(engine::Object* positionTransform, int amount);
    void showWinningsPlosion(engine::Object* positionTransform, int amount);
    // How many coins fly for an amount: 1 for 0…9, amount ÷ 10 + 1 below 100, then 10, 15, 20, 25, 30,
    // 35 and 45 from 100, 500, 1,000, 2,500, 5,000, 10,000 and 100,000 on.
    static int balanceCoinAmounts(int amount);
    // Puts the effect where `from` is and starts `count` particles; nothing without an effect.
    void showPlosion(ParticleAttractor* effect, engine::Object* from, int count);

    // The four effects over a full-screen layer; coins fly to `coinTarget`, powerups to
    // `powerupTarget`.
    static std::unique_ptr<ParticlePlosions> createPrefab(engine::Object* coinTarget,
                                                          engine::Object* powerupTarget);

    void awake() override;
    void onDestroy() override;

private:
    void uninstall();
    bool _installed = false;
};
