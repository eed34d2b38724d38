/*
 * Forwards the object's frame and physics callbacks to listeners as events.
 */
#include "ui/UpdateComponent.h"

UpdateComponent::UpdateComponent(std::string name) : engine::Object(std::move(name)) {}

void UpdateComponent::update() {
    onUpdate.raise();
}

void UpdateComponent::physicsStep() {
    onPhysicsStep.raise();
}
