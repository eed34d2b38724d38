/*
 * Checks how the device identity and its secret are made, stored, kept and replaced, and that the
 * random source behind them gives the lengths asked for. The manager keeps the pair in statics
 * that outlive an object, so a test plays a new program run by calling resetDevice, building a
 * manager and calling init on the same in-memory preferences. What is in the preferences
 * afterwards tells whether a later run will find the same device.
 */
#include "engine/platform/MemoryPreferences.h"
#include "engine/platform/Preferences.h"
#include "online/SecureRandom.h"
#include "online/UUIDManager.h"
#include "wire/Base64Url.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>

namespace {

struct Identity {
    std::string device;
    std::string secret;
};

// One run of the program on the install whose preferences are given.
Identity runOn(engine::MemoryPreferences& prefs) {
    engine::Preferences::ScopedInstance scoped(&prefs);
    // Clears what an earlier run left in the statics; otherwise init would keep that identity and
    // not look at these preferences.
    UUIDManager::resetDevice();
    UUIDManager manager;
    EXPECT_EQ(UUIDManager::instance(), &manager);
    EXPECT_TRUE(manager.init());
    // Copied out before the reset below wipes the statics.
    Identity identity{UUIDManager::device(), UUIDManager::deviceSecret()};
    UUIDManager::resetDevice();
    return identity;
}

bool isLowerHex(const std::string& text) {
    // isdigit is undefined for negative values, which a plain char may hold, hence the cast.
    return std::all_of(text.begin(), text.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c)) || (c >= 'a' && c <= 'f');
    });
}

}  // namespace

TEST(UUIDManagerTest, TheFirstRunMakesAnIdentityAndASecretThatLaterRunsKeep) {
    engine::MemoryPreferences prefs;
    const Identity first = runOn(prefs);
    EXPECT_EQ(first.device.size(), 32u);
    EXPECT_TRUE(isLowerHex(first.device));
    // 32 bytes are 256 bits; at 6 bits a character that takes 43 characters without padding. The
    // assertion stops the test before the decoded value is dereferenced.
    ASSERT_EQ(first.secret.size(), 43u);
    EXPECT_EQ(wire::base64UrlDecode(first.secret)->size(), 32u);
    EXPECT_EQ(prefs.getString(UUIDManager::DEVICE_IDENTITY_KEY), first.device);
    EXPECT_EQ(prefs.getString(UUIDManager::DEVICE_SECRET_KEY), first.secret);

    const Identity second = runOn(prefs);
    EXPECT_EQ(second.device, first.device);
    EXPECT_EQ(second.secret, first.secret);
}

TEST(UUIDManagerTest, EveryInstallHasItsOwn) {
    engine::MemoryPreferences a;
    engine::MemoryPreferences b;
    const Identity one = runOn(a);
    const Identity other = runOn(b);
    EXPECT_NE(one.device, other.device);
    EXPECT_NE(one.secret, other.secret);
}

TEST(UUIDManagerTest, TheIdentityStaysFixedForTheRun) {
    engine::MemoryPreferences prefs;
    engine::Preferences::ScopedInstance scoped(&prefs);
    UUIDManager::resetDevice();
    EXPECT_EQ(UUIDManager::device(), "");
    UUIDManager manager;
    ASSERT_TRUE(manager.init());
    const std::string device = UUIDManager::device();
    // A change in the preferences during the run must not matter: the second init succeeds but
    // keeps the device already loaded.
    prefs.setString(UUIDManager::DEVICE_IDENTITY_KEY, "someone-else");
    EXPECT_TRUE(manager.init());
    EXPECT_EQ(UUIDManager::device(), device);
    UUIDManager::resetDevice();
}

// The server keeps the secret it first saw for an identity; an identity without its secret is unusable.
TEST(UUIDManagerTest, AnUnusableStoredPairIsReplacedWhole) {
    struct Case {
        const char* what;
        std::string identity;
        std::string secret;
    };
    const std::string goodSecret = wire::base64UrlEncode(std::string(32, 'k'));
    // Each pair has one fault. "AAAA" is valid base64url but only 3 bytes; the padded secret has
    // 44 characters in place of 43; the slash and question mark would alter a request's path and
    // query.
    for (const Case& c : {Case{"no secret", "abc123", ""}, Case{"short secret", "abc123", "AAAA"},
                          Case{"padded secret", "abc123", goodSecret + "="},
                          Case{"identity that would change a URL", "../x?y", goodSecret},
                          Case{"identity too long", std::string(200, 'a'), goodSecret}}) {
        engine::MemoryPreferences prefs;
        const std::string& identity = c.identity;
        prefs.setString(UUIDManager::DEVICE_IDENTITY_KEY, identity);
        prefs.setString(UUIDManager::DEVICE_SECRET_KEY, c.secret);
        const Identity got = runOn(prefs);
        SCOPED_TRACE(c.what);
        EXPECT_NE(got.device, identity);
        EXPECT_EQ(got.device.size(), 32u);
        // Even a good secret is dropped when its identity is bad, so the new identity gets a new
        // secret.
        EXPECT_NE(got.secret, c.secret);
        EXPECT_EQ(prefs.getString(UUIDManager::DEVICE_IDENTITY_KEY), got.device);
        EXPECT_EQ(prefs.getString(UUIDManager::DEVICE_SECRET_KEY), got.secret);
    }
    // A sound pair from the preferences is taken as it is.
    engine::MemoryPreferences prefs;
    // Neither hex nor 32 characters long, yet accepted: letters, digits, dash, underscore and dot
    // are fine in a stored identity.
    prefs.setString(UUIDManager::DEVICE_IDENTITY_KEY, "legacy-id_1.2");
    prefs.setString(UUIDManager::DEVICE_SECRET_KEY, goodSecret);
    const Identity kept = runOn(prefs);
    EXPECT_EQ(kept.device, "legacy-id_1.2");
    EXPECT_EQ(kept.secret, goodSecret);
}

TEST(UUIDManagerTest, WithoutPreferencesTheIdentityLastsForTheRun) {
    // With no preferences installed nothing can be stored, but init still succeeds with a pair of
    // the usual lengths.
    engine::Preferences::ScopedInstance none(nullptr);
    UUIDManager::resetDevice();
    UUIDManager manager;
    EXPECT_TRUE(manager.init());
    EXPECT_EQ(UUIDManager::device().size(), 32u);
    EXPECT_EQ(UUIDManager::deviceSecret().size(), 43u);
    UUIDManager::resetDevice();
}

TEST(UUIDManagerTest, TheInstanceIsClearedWithTheObject) {
    {
        UUIDManager manager;
        EXPECT_EQ(UUIDManager::instance(), &manager);
    }
    EXPECT_EQ(UUIDManager::instance(), nullptr);
}

TEST(SecureRandomTest, GivesFreshBytesOfTheLengthAsked) {
    const auto a = SecureRandom::hex(16);
    const auto b = SecureRandom::hex(16);
    ASSERT_TRUE(a && b);
    // 16 bytes give 32 characters, two hex digits for each byte.
    EXPECT_EQ(a->size(), 32u);
    EXPECT_NE(*a, *b);
    // Zero bytes is a valid request and gives an empty string, not a failure.
    EXPECT_EQ(SecureRandom::bytes(0), std::string());
    // Large requests come back whole (the system call may return them in parts).
    EXPECT_EQ(SecureRandom::bytes(1 << 20)->size(), 1u << 20);
}
