/*
 * Assembles a burst that stays invisible until explode() is called: a spark emitter and a centre
 * piece made of rays and an optional caption. Sizes, speeds and gravity of the main parts scale
 * with `size`, so a larger burst keeps its proportions.
 */
#include "locations/RankUpExplosion.h"

#include "engine/widgets/Image.h"
#include "engine/widgets/Label.h"
#include "engine/widgets/ParticleEmitter.h"
#include "ui/PrefabBuilders.h"

using namespace velmora::system::prefab;

std::unique_ptr<RankUpExplosion> RankUpExplosion::createPrefab(float size, const std::string& caption) {
    auto burst = std::make_unique<RankUpExplosion>();
    burst->setSize(size, size);

    auto* sparks = burst->addChild<engine::ParticleEmitter>("Sparks");
    sparks->setSize(size, size);
    // No steady stream: the sparks come from the single burst() in explode().
    sparks->setEmissionRate(0);
    sparks->setDirection(90, 360);
    sparks->setStartSpeed(size * 0.35f, size * 0.9f);
    sparks->setStartSize(10, 22);
    sparks->setLifetime(1.4f);
    sparks->setLifetimeVariance(0.4f);
    // At size 400 sparks start at 140 to 360 units per second and are pulled down by 240.
    sparks->setGravity({0, -size * 0.6f});
    sparks->setStartColor({1, 0.86f, 0.25f, 1});
    sparks->setEndColor({1, 0.55f, 0.1f, 0});
    sparks->setEndSizeScale(0.4f);
    // The cap equals one burst, and explode() clears old sparks first so that a restart has room.
    sparks->setMaxParticles(kSparks);
    burst->_particleSystem = sparks;

    auto* centre = burst->addChild<engine::Object>("RankUpText");
    centre->setSize(size, size);
    auto* rays = centre->addChild<engine::Image>("Rays", "art/rewards/burst.svg");
    rays->stretchToParent();
    rays->setRaycastTarget(false);
    if (!caption.empty())
        addText(centre, "Caption", caption, {size, size * 0.25f}, {0, 0},
                {.fontSize = size * 0.16f, .bold = true, .wrap = false, .color = {1, 0.95f, 0.7f, 1}});
    // Scale zero is also where explode() starts its growth.
    centre->setLocalScale(0);
    burst->_rankUpText = centre;
    burst->setActive(false);
    return burst;
}
