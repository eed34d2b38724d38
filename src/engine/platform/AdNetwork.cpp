/*
 * Keeps the process-wide ad network pointer, null until setInstance; it never deletes the object.
 */
#include "engine/platform/AdNetwork.h"

namespace engine {

namespace {
AdNetwork* currentNetwork = nullptr;
}  // namespace

AdNetwork* AdNetwork::instance() {
    return currentNetwork;
}

void AdNetwork::setInstance(AdNetwork* network) {
    currentNetwork = network;
}

}  // namespace engine
