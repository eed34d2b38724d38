#include "store/IAPManager.h"

std::unique_ptr<IAPManager> IAPManager::_instance;

void IAPManager::create() {
    if (_instance) return;
    _instance = std::make_unique<IAPManager>();
}

void IAPManager::resetInstance() {
    _instance.reset();
}
