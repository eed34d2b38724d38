/*
 * Holds the wire library's list of profile keys to the fields the player's profile really visits,
 * and runs a filled profile through the same validation. A field added, renamed or retyped on one
 * side only makes the first test fail.
 */
#include "engine/platform/MemoryPreferences.h"
#include "engine/platform/Preferences.h"
#include "profile/UserInfo.h"
#include "wire/Json.h"
#include "wire/ProfileDocument.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

namespace {

// The document type each kind of profile field is written as.
struct KeyCollector {
    std::vector<wire::ProfileDocumentKey> keys;

    template <class F>
    void operator()(std::string_view name, F&) {
        // Types are matched exactly: a long, for instance, would fall through to OBJECT and no
        // longer match an INTEGER key.
        if constexpr (std::is_same_v<F, bool>) {
            keys.push_back({name, wire::DocumentType::BOOLEAN});
        } else if constexpr (std::is_same_v<F, std::string>) {
            keys.push_back({name, wire::DocumentType::STRING});
        } else if constexpr (std::is_same_v<F, int>) {
            keys.push_back({name, wire::DocumentType::INTEGER});
        } else if constexpr (std::is_floating_point_v<F>) {
            keys.push_back({name, wire::DocumentType::NUMBER});
        } else {
            keys.push_back({name, wire::DocumentType::OBJECT});
        }
    }
};

}  // namespace

TEST(ProfileDocumentKeysTest, TheServersKeyListIsTheProfilesDocument) {
    velmora::data::UserInfo user;
    KeyCollector collector;
    user.visitFields(collector);
    // The comparison is element by element, so order counts as well as name and type.
    EXPECT_EQ(collector.keys, wire::profileDocumentKeys());
}

TEST(ProfileDocumentKeysTest, TheGamesOwnDocumentPassesTheServersCheck) {
    engine::MemoryPreferences prefs;
    engine::Preferences::ScopedInstance scoped(&prefs);
    velmora::data::UserInfo user;
    // Quotes and braces need correct escaping, and 1.7e12 + 0.5 is a fraction a double holds
    // exactly.
    user.setName("Ann \"the\" {player}");
    user.setNextCollect(1.7e12 + 0.5);
    Collections collections;
    collections.setTags({"vip", "beta"});
    collections.timedChallengeProgress().push_back(engine::Json{{"id", "c1"}, {"bl", 1}, {"p", 3}});
    user.setCollections(collections);
    std::string error;
    // Both forms must pass, the serialized text and the JSON value.
    EXPECT_TRUE(wire::validateProfileDocumentText(user.toJsonText(), error)) << error;
    EXPECT_TRUE(wire::validateProfileDocument(user.toJson(), error)) << error;
}
