#pragma once

#include "engine/Event.h"
#include "engine/Object.h"

#include <string>

// Lets other components run per-frame or per-physics-step work only while this object is active:
// they listen here and switch the polling on and off with setActive.
class UpdateComponent : public engine::Object {
public:
    explicit UpdateComponent(std::string name = "UpdateComponent");

    engine::Event<> onUpdate;
    engine::Event<> onPhysicsStep;

    void update() override;
    void physicsStep() override;
};
