/*
 * Checks the URL form of Base64 in both directions: known pairs must encode and decode to each
 * other, and text that the encoder would not produce must be refused.
 */
#include "wire/Base64Url.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

TEST(Base64UrlTest, EncodesWithTheUrlAlphabetAndNoPadding) {
    struct Case {
        // A std::string with a given length can hold zero bytes, which would end a plain C string.
        std::string bytes;
        const char* text;
    };
    for (const Case& c : std::vector<Case>{{"", ""},
                                           {"f", "Zg"},
                                           {"fo", "Zm8"},
                                           {"foo", "Zm9v"},
                                           {"foob", "Zm9vYg"},
                                           {"fooba", "Zm9vYmE"},
                                           {"foobar", "Zm9vYmFy"},
                                           {std::string("\xfb\xff\xbf", 3), "-_-_"},
                                           {std::string("\0\0", 2), "AAA"}}) {
        EXPECT_EQ(wire::base64UrlEncode(c.bytes), c.text);
        EXPECT_EQ(wire::base64UrlDecode(c.text), c.bytes) << c.text;
    }
}

TEST(Base64UrlTest, RefusesTextNoEncodingProduces) {
    // "Zh" and "Zm9" leave set bits after the last byte: "Zg" and "Zm8" are the encodings.
    for (const char* text : {"Zg==", "Z", "Zh", "Zm9", "+/+/", "Zm 9v", "Zm9v\n"}) {
        // In "Zh" the h is 33, binary 100001; its low four bits belong to no byte and must be
        // zero.
        EXPECT_EQ(wire::base64UrlDecode(text), std::nullopt) << text;
    }
}

TEST(Base64UrlTest, ThirtyTwoBytesMakeFortyThreeCharacters) {
    std::string bytes;
    for (int i = 0; i < 32; ++i) bytes += static_cast<char>(255 - i * 5);
    const std::string text = wire::base64UrlEncode(bytes);
    // 256 bits at 6 per character need 42.67, so 43.
    EXPECT_EQ(text.size(), 43u);
    EXPECT_EQ(wire::base64UrlDecode(text), bytes);
}
