#include "wire/PercentEncode.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

// Ids typed by players and operators end up as path segments and query values: nothing they type may
// add a segment, a query, a fragment or a recipient, or fold the path with dot segments.
TEST(PercentEncodeTest, OnlyUnreservedCharactersPass) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Dev-1_a.b~Z9", "Dev-1_a.b~Z9"},
        {"a/b?c#d", "a%2Fb%3Fc%23d"},
        {"x&to=y@z", "x%26to%3Dy%40z"},
        {"two words", "two%20words"},
        {".", "%2E"},
        {"..", "%2E%2E"},
        {"...", "..."},
        {"a%20", "a%2520"},
        {"\xC3\xA9", "%C3%A9"},
        {"", ""},
    };
    for (const auto& [text, encoded] : cases) EXPECT_EQ(wire::percentEncode(text), encoded) << text;
}
