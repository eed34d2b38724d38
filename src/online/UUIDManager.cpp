/*
 * Settles who this install is: an identity and a secret held in statics, read from the preferences
 * or drawn from the system's random source. init() goes through initAndroid(), which takes the
 * stored pair only if both halves pass their checks and otherwise replaces both. The iOS and
 * editor paths start from the platform's device identifier instead and let ensureSecret() find or
 * make the secret. The statics do not depend on the scene object, whose lifetime decides only what
 * instance() returns.
 */
#include "online/UUIDManager.h"

#include "engine/Log.h"
#include "engine/platform/DeviceInfo.h"
#include "engine/platform/Preferences.h"
#include "online/SecureRandom.h"
#include "wire/Base64Url.h"

#include <algorithm>
#include <cctype>
#include <optional>

UUIDManager* UUIDManager::_instance = nullptr;
std::string UUIDManager::_device;
std::string UUIDManager::_deviceSecret;

namespace {

constexpr std::size_t kMaxIdentityLength = 128;

// The identity goes into URL paths and e-mail subjects; anything else in the preferences is not ours.
bool isUsableIdentity(const std::string& identity) {
    if (identity.empty() || identity.size() > kMaxIdentityLength) return false;
    return std::all_of(identity.begin(), identity.end(), [](char c) {
        // The cast matters: std::isalnum is undefined for a negative char, which a byte above 127
        // can be.
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.' || c == '~';
    });
}

bool isUsableSecret(const std::string& secret) {
    // The length is checked after decoding, so a truncated value is refused even when its
    // characters are valid base64url.
    std::optional<std::string> bytes = wire::base64UrlDecode(secret);
    return bytes && bytes->size() == UUIDManager::SECRET_BYTES;
}

std::optional<std::string> newSecret() {
    std::optional<std::string> bytes = SecureRandom::bytes(UUIDManager::SECRET_BYTES);
    if (!bytes) return std::nullopt;
    return wire::base64UrlEncode(*bytes);
}

}  // namespace

UUIDManager::UUIDManager(std::string name) : engine::Object(std::move(name)) {
    _instance = this;
}

UUIDManager::~UUIDManager() {
    // A newer object may have taken over the pointer, and its registration has to survive the end
    // of this one.
    if (_instance == this) _instance = nullptr;
}

void UUIDManager::onDestroy() {
    if (_instance == this) _instance = nullptr;
}

// Clears the memory only. The preferences keep the pair, so the next init() reads the same
// identity back.
void UUIDManager::resetDevice() {
    _device.clear();
    _deviceSecret.clear();
}

bool UUIDManager::init() {
    // After a failed attempt _device is still empty, so a later call tries again.
    if (!_device.empty()) return true;
    return initAndroid();
}

bool UUIDManager::initAndroid() {
    engine::Preferences* prefs = engine::Preferences::instance();
    const std::string storedIdentity = prefs ? prefs->getString(DEVICE_IDENTITY_KEY) : std::string();
    const std::string storedSecret = prefs ? prefs->getString(DEVICE_SECRET_KEY) : std::string();
    if (isUsableIdentity(storedIdentity) && isUsableSecret(storedSecret)) {
        _device = storedIdentity;
        _deviceSecret = storedSecret;
        return true;
    }
    // The server holds the secret it first saw for an identity, so an identity whose secret is gone
    // could never be used again: both are made anew together.
    if (!storedIdentity.empty())
        engine::Log::warn("device identity: the stored identity or its secret is unusable; making new ones");

    // Both values are drawn before either is stored, so a generator failure cannot leave a new
    // identity paired with an old secret.
    std::optional<std::string> identity = SecureRandom::hex(IDENTITY_BYTES);
    std::optional<std::string> secret = newSecret();
    if (!identity || !secret) {
        engine::Log::error("device identity: the system's random generator failed; no identity this run");
        return false;
    }
    if (prefs != nullptr) {
        prefs->setString(DEVICE_IDENTITY_KEY, *identity);
        prefs->setString(DEVICE_SECRET_KEY, *secret);
    } else {
        engine::Log::warn("device identity: no preference store; the identity lasts for this run only");
    }
    _device = std::move(*identity);
    _deviceSecret = std::move(*secret);
    engine::Log::info("device identity created for this install: {}", _device);
    return true;
}

void UUIDManager::initIOS() {
    // checkKeychain() reads both of these keys, so they are filled first. With the keychain reads
    // giving "", _device ends up as the platform's identifier.
    defaultGeneratedKey = engine::DeviceInfo::instance()->deviceUniqueIdentifier();
    oldKey = getOld(DEVICE_IDENTITY_KEY, "");
    checkKeychain();
    ensureSecret();
}

void UUIDManager::initEditor() {
    _device = std::string(EDITOR_PREFIX) + engine::DeviceInfo::instance()->deviceUniqueIdentifier();
    ensureSecret();
}

void UUIDManager::checkKeychain() {
    const std::string keychainIdentity = get(DEVICE_IDENTITY_KEY, "");
    if (keychainIdentity.empty()) {
        _device = !oldKey.empty() ? oldKey : defaultGeneratedKey;
    } else {
        _device = keychainIdentity;
    }
}

std::string UUIDManager::getOld(const std::string& /*key*/, const std::string& /*serviceName*/) {
    return {};
}

std::string UUIDManager::get(const std::string& /*key*/, const std::string& /*touchIDMessage*/) {
    return {};
}

void UUIDManager::set(const std::string& /*key*/, const std::string& /*value*/, bool /*useTouchID*/) {}

void UUIDManager::remove(const std::string& /*key*/) {}

// Unlike initAndroid(), this replaces an unusable secret and leaves the identity as it is. A
// secret already in memory is kept, so repeated calls change nothing; false means that
// _deviceSecret is still empty.
bool UUIDManager::ensureSecret() {
    if (!_deviceSecret.empty()) return true;
    engine::Preferences* prefs = engine::Preferences::instance();
    const std::string stored = prefs ? prefs->getString(DEVICE_SECRET_KEY) : std::string();
    if (isUsableSecret(stored)) {
        _deviceSecret = stored;
        return true;
    }
    std::optional<std::string> secret = newSecret();
    if (!secret) {
        engine::Log::error("device secret: the system's random generator failed");
        return false;
    }
    if (prefs != nullptr) prefs->setString(DEVICE_SECRET_KEY, *secret);
    _deviceSecret = std::move(*secret);
    return true;
}
