#include "online/MessageManager.h"

#include "util/Utils.h"

MessageManager* MessageManager::_instance = nullptr;

MessageManager::MessageManager(std::string name) : engine::Object(std::move(name)) {
    _instance = this;
}

MessageManager::~MessageManager() {
    releaseInstance();
}

void MessageManager::onDestroy() {
    releaseInstance();
}

void MessageManager::releaseInstance() {
    if (_instance == this) _instance = nullptr;
}

void MessageManager::tryInit() {
    if (_initialized) return;
    _initialized = true;
    _dependencyStatus = DependencyStatus::UNAVAILABLE_OTHER;
    Utils::log("push messages unavailable in this run (dependency status {})",
               static_cast<int>(_dependencyStatus));
}
