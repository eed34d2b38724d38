/*
 * Adds a time-scaled step to the local z angle on each update; speed 1 turns 60 degrees a second.
 */
#include "ui/RotateZ.h"

#include "engine/Time.h"

RotateZ::RotateZ(std::string name) : engine::Object(std::move(name)) {}

void RotateZ::update() {
    engine::Vec3 euler = localEulerAngles();
    euler.z += speed * static_cast<float>(time().deltaTime) * 60.0f;
    setLocalEulerAngles(euler);
}
