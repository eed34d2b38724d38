#pragma once

#include "engine/Object.h"

#include <cstddef>
#include <string>

// The device identity that keys the player on the game server, and the device secret that proves a
// request comes from the install that owns that identity. Both are made once, from the system's
// generator, on the first run and kept in the preferences; they then stay fixed for every run.
//
// A scene object of the loading scene; the identity itself outlives it for the whole run.
class UUIDManager : public engine::Object {
public:
    static constexpr const char* DEVICE_IDENTITY_KEY = "DeviceIdentity";
    static constexpr const char* DEVICE_SECRET_KEY = "DeviceSecret";
    static constexpr const char* EDITOR_PREFIX = "no-device-or-editor-";
    // 128 bits of identity (32 hex digits), 256 bits of secret (43 base64url characters).
    static constexpr std::size_t IDENTITY_BYTES = 16;
    static constexpr std::size_t SECRET_BYTES = 32;

    explicit UUIDManager(std::string name = "UUIDManager");
    ~UUIDManager() override;

    static UUIDManager* instance() { return _instance; }

    // Empty until init() has run.
    static const std::string& device() { return _device; }
    // The secret the game-server client sends; empty until init() has run. Never log or show it.
    static const std::string& deviceSecret() { return _deviceSecret; }
    // Forgets both, as a new run of the program would (tests).
    static void resetDevice();

    // Carried over from an older keychain entry (iOS path).
    std::string oldKey;
    // The platform's device-unique identifier (iOS path).
    std::string defaultGeneratedKey;

    // Fixes the identity and secret for this run, reading them from the preferences or making them on
    // the first run. Later calls change nothing. False (identity left empty) when the system's random
    // generator failed; the caller goes on without a server identity.
    bool init();
    // This build's path. The platform's secure-settings id is readable by every app on the device, so
    // the player is keyed by an identity of the game's own instead.
    bool initAndroid();
    void initIOS();
    void initEditor();
    void checkKeychain();

    // Keychain access; there is no keychain in this build, so reads give "" and writes do nothing.
    std::string getOld(const std::string& key, const std::string& serviceName);
    std::string get(const std::string& key, const std::string& touchIDMessage);
    void set(const std::string& key, const std::string& value, bool useTouchID);
    void remove(const std::string& key);

    void onDestroy() override;

private:
    static bool ensureSecret();

    static UUIDManager* _instance;
    static std::string _device;
    static std::string _deviceSecret;
};
