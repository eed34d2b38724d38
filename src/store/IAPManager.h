#pragma once

#include <memory>

// The store's purchase manager: registers the catalogue with the platform store, runs purchases
// and credits them. The application root creates it on its first frame; until purchasing is part
// of the game it only exists, so everything that asks for it finds the one instance.
class IAPManager {
public:
    // The manager of this run; null before create().
    static IAPManager* instance() { return _instance.get(); }
    // Creates the manager once; later calls keep the existing one.
    static void create();
    // Drops the manager (tests).
    static void resetInstance();

    // True once the platform store has accepted the catalogue; never, until purchasing exists.
    bool isInitialized() const { return _initialized; }

private:
    bool _initialized = false;

    static std::unique_ptr<IAPManager> _instance;
};
