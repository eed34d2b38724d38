/*
 * Checks how C++ records turn into JSON text and back through the engine's Json functions. Small
 * record types at the top declare their fields once, and the tests write them with toJson or
 * toJsonText, read them with fromJsonText, and compare records, exact text or error messages.
 * Reading merges into an existing record, so many tests start from non-default values to show what
 * a read changed and what it left alone. The later tests cover number ranges, broken text, nesting
 * depth, a type with its own adapter, and values that JSON cannot hold.
 */
#include "engine/Json.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <list>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using engine::Json;

enum class Tier : int { NONE = 0, SILVER = 2, GOLD = 7 };

struct Stats {
    int _wins = 0;
    int _losses = 0;
    double _bestMultiplier = 1.0;
    // Spells out by hand a visitor over the fields: each call passes the key and a reference, so
    // one function can serve reading and writing. The order of the calls is the key order in the
    // written text, which the first test compares exactly.
    template <class V>
    void visitFields(V& v) {
        v("_wins", _wins);
        v("_losses", _losses);
        v("_bestMultiplier", _bestMultiplier);
    }
    // Memberwise equality takes in a newly added field by itself. A NaN is unequal to itself, so
    // records holding one are compared as text further down.
    friend bool operator==(const Stats&, const Stats&) = default;
};

struct Profile {
    // Declared out of alphabetical order on purpose: the written order must follow this list.
    std::int64_t _coins = 100;
    std::string name = "player";
    bool _sound = true;
    Tier _tier = Tier::NONE;
    float _volume = 0.5f;
    std::uint8_t _level = 1;
    std::uint64_t _totalBet = 0;
    // Not empty by default, so a test can tell a list that kept its old value from one that was
    // cleared.
    std::vector<int> _spots{3, 14, 27};
    std::list<std::string> _tags;
    std::map<std::string, Stats> _statsByRoom;
    Stats _stats;
    std::optional<int> _lastWin;
    std::optional<Stats> _bonus;
    std::vector<Stats> _history;
    Json _extra;
    // This list fixes the key order. A field added here must also be added, at the same place, to
    // the key list in the first test.
    JSON_FIELDS(_coins, name, _sound, _tier, _volume, _level, _totalBet, _spots, _tags, _statsByRoom, _stats,
                _lastWin, _bonus, _history, _extra)
    friend bool operator==(const Profile&, const Profile&) = default;
};

// Tier has no adapter and is written as its number; this enum is written as a word through the
// adapter below.
enum class Suit : int { NONE = 0, HEARTS, SPADES };

}  // namespace

// Written by name so designers can read the content files.
template <>
struct engine::JsonAdapter<Suit> {
    // A value other than HEARTS or SPADES is written as "NONE", so a new suit needs its own branch
    // here or its name is lost on writing.
    static Json write(Suit suit) {
        return suit == Suit::HEARTS ? "HEARTS" : suit == Suit::SPADES ? "SPADES" : "NONE";
    }
    // Finds the suit by writing each candidate and comparing, so the spelling lives in write
    // alone. A new suit must join the candidate list too. JSON that is not a string, such as 7,
    // equals no candidate and ends in the error, with suit left as it was.
    static bool read(const Json& json, Suit& suit, std::string& error) {
        for (Suit candidate : {Suit::NONE, Suit::HEARTS, Suit::SPADES}) {
            if (json == write(candidate)) {
                suit = candidate;
                return true;
            }
        }
        // dump() keeps the JSON quotes, so the message for CLUBS reads: unknown suit "CLUBS".
        error = "unknown suit " + json.dump();
        return false;
    }
};

namespace {

struct Hand {
    std::vector<Suit> _suits;
    Suit _trump = Suit::NONE;
    JSON_FIELDS(_suits, _trump)
};

// A record that contains itself through a vector, for testing recursion. Each level adds two
// levels of JSON nesting, an object and an array.
struct Node {
    std::vector<Node> _children;
    JSON_FIELDS(_children)
};

TEST(JsonTest, WritesFieldsInDeclaredOrderWithTheirOwnNames) {
    Profile profile;
    std::vector<std::string> keys;
    Json json = engine::toJson(profile);
    // Keys come out in the order they are stored. Sorted keys would fail here: '_' sorts before
    // 'n', which would put "name" last instead of second.
    for (const auto& item : json.items()) keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"_coins", "name", "_sound", "_tier", "_volume", "_level",
                                              "_totalBet", "_spots", "_tags", "_statsByRoom", "_stats",
                                              "_lastWin", "_bonus", "_history", "_extra"}));
    EXPECT_EQ(engine::toJsonText(Stats{3, 1, 2.5}), R"({"_wins":3,"_losses":1,"_bestMultiplier":2.5})");
}

TEST(JsonTest, NestedRecordRoundTripsThroughText) {
    Profile original;
    // The smallest signed value here and the largest unsigned one below sit at the ends of their
    // ranges. 18446744073709551615 does not fit a double exactly, so a detour through floating
    // point would change it.
    original._coins = std::numeric_limits<std::int64_t>::min();
    original.name = "Zoë 🎱 \"quoted\"\n";
    original._sound = false;
    original._tier = Tier::GOLD;
    original._volume = 0.1f;
    original._level = 255;
    original._totalBet = std::numeric_limits<std::uint64_t>::max();
    original._spots = {};
    original._tags = {"vip", ""};
    original._statsByRoom = {{"harbor", {1, 2, 3.25}}, {"a.b", {4, 5, 0.5}}};
    original._stats = {10, 20, 80.0};
    // Zero is a present value: it must come back as 0, not as an empty optional.
    original._lastWin = 0;
    original._bonus = Stats{7, 0, 1.5};
    original._history = {{1, 0, 1.0}, {0, 1, 2.0}};
    original._extra = Json::parse(R"({"free": [1, {"x": null}]})");

    std::string text = engine::toJsonText(original, 2);
    Profile copy;
    // Starts with an element so that the empty array in the text has to clear the list; a reader
    // that only appended would leave {1}.
    copy._spots = {1};
    copy._lastWin = std::nullopt;
    std::string error;
    ASSERT_TRUE(engine::fromJsonText(text, copy, &error)) << error;
    EXPECT_EQ(copy, original);
    EXPECT_EQ(error, "");

    Json json = engine::toJson(original);
    // GOLD is written as its underlying value, 7.
    EXPECT_EQ(json["_tier"], 7);
    // As a double, 0.1f is about 0.100000001490116. The text must be the shortest form that still
    // gives the same float.
    EXPECT_EQ(json["_volume"].dump(), "0.1");
    // An empty optional keeps its key and is written as null.
    EXPECT_TRUE(engine::toJson(Profile{})["_bonus"].is_null());
}

TEST(JsonTest, MissingKeysLeaveFieldsAndNestedFieldsUnchanged) {
    Profile profile;
    profile._stats = {5, 6, 7.0};
    profile._bonus = Stats{1, 1, 1.0};
    // Objects merge field by field. _stats {5, 6, 7.0} with only _losses given becomes {5, 9,
    // 7.0}, and the optional that already holds {1, 1, 1.0} becomes {3, 1, 1.0} rather than
    // starting again from defaults. The unknown key does not make the read fail.
    ASSERT_TRUE(engine::fromJsonText(
        R"({"_coins": 42, "_stats": {"_losses": 9}, "_bonus": {"_wins": 3}, "_unknown": [1, 2]})", profile));

    Profile expected;
    expected._coins = 42;
    expected._stats = {5, 9, 7.0};
    expected._bonus = Stats{3, 1, 1.0};
    EXPECT_EQ(profile, expected);

    Profile untouched;
    ASSERT_TRUE(engine::fromJsonText("{}", untouched));
    EXPECT_EQ(untouched, Profile{});
}

TEST(JsonTest, WrongTypedKeyIsSkippedAndReportedWhileTheRestIsRead) {
    struct Case {
        const char* text;
        const char* errorPath;
    };
    // Each errorPath is a part of the expected message, starting with the path to the bad value: a
    // dot for a field, [2] for an array index, ["a"] for a map key. The good key "name" stands
    // before the bad one in some cases and after it in others, so reading must go on past an
    // error.
    const Case cases[] = {
        {R"({"_coins": "12", "name": "read"})", "_coins: expected an integer, got a string"},
        {R"({"_coins": true, "name": "read"})", "_coins: expected an integer, got true"},
        {R"({"_sound": 1, "name": "read"})", "_sound: expected true or false"},
        {R"({"name": "read", "_stats": {"_wins": [], "_losses": 4}})", "_stats._wins: expected an integer"},
        {R"({"name": "read", "_stats": 3})", "_stats: expected an object, got number 3"},
        {R"({"name": "read", "_spots": [1, 2, "three"]})", "_spots[2]: expected an integer"},
        {R"({"name": "read", "_statsByRoom": {"a": {"_wins": null}}})",
         R"(_statsByRoom["a"]._wins: expected)"},
        {R"({"name": "read", "_history": {"_wins": 1}})", "_history: expected an array, got an object"},
        {R"({"name": "read", "_volume": "loud"})", "_volume: expected a number, got a string"},
        {R"({"name": "read", "_lastWin": 2.5})", "_lastWin: number 2.5 is not a whole number"},
        {R"({"name": "read", "_bonus": false})", "_bonus: expected an object, got false"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Profile profile;
        // Differs from the default 0, so a _stats that was wrongly reset would show up.
        profile._stats._losses = 1;
        std::string error;
        EXPECT_FALSE(engine::fromJsonText(c.text, profile, &error));
        EXPECT_NE(error.find(c.errorPath), std::string::npos) << error;
        EXPECT_EQ(profile.name, "read");

        Profile expected;
        expected.name = "read";
        // Only the case with _stats._wins carries a _losses key, with value 4. It must be read
        // although its neighbour _wins failed; in the other cases the 1 set above stays. A list
        // with one bad element is dropped whole: [1, 2, "three"] leaves _spots at {3, 14, 27}, not
        // {1, 2}.
        expected._stats._losses = std::string_view(c.text).find("_losses") != std::string_view::npos ? 4 : 1;
        EXPECT_EQ(profile, expected) << "bad keys and containers must keep their old values";
    }
}

TEST(JsonTest, EveryProblemIsReportedUpToAFewMessages) {
    Profile profile;
    std::string error;
    EXPECT_FALSE(engine::fromJsonText(
        R"({"_coins": "x", "_sound": "y", "_spots": ["a","b","c","d","e","f","g","h","i"]})", profile,
        &error));
    EXPECT_NE(error.find("_coins:"), std::string::npos) << error;
    EXPECT_NE(error.find("_sound:"), std::string::npos) << error;
    // There are eleven problems: _coins, _sound and nine elements of _spots. "and 3 more"
    // therefore means that eight are spelled out and the rest are counted.
    EXPECT_NE(error.find("and 3 more"), std::string::npos) << error;
}

// Reads a bare value with no record around it. SCOPED_TRACE adds the text to a failure, which is
// needed because callers run many texts through one line.
template <class T>
void expectReads(const char* text, T expected) {
    SCOPED_TRACE(text);
    T value{};
    std::string error;
    EXPECT_TRUE(engine::fromJsonText(text, value, &error)) << error;
    EXPECT_EQ(value, expected);
}

// The value starts at 7 and must still be 7 after the failed read, so a partly converted number
// cannot slip through. T(7) also works for Tier, where it is GOLD.
template <class T>
void expectRejects(const char* text) {
    SCOPED_TRACE(text);
    T value = T(7);
    std::string error;
    EXPECT_FALSE(engine::fromJsonText(text, value, &error));
    EXPECT_EQ(value, T(7));
    EXPECT_FALSE(error.empty());
}

TEST(JsonTest, NumbersOutsideTheFieldsRangeAreRejected) {
    // The values next to the limits are 2147483648 and -2147483649, one step outside int on each
    // side. 2.5 and 1e-3 are in range but not whole, and cutting 1e-3 down to 0 would hide an
    // error.
    for (const char* text :
         {"1e30", "-1e30", "2147483648", "-2147483649", "2.5", "1e-3", "18446744073709551615"}) {
        expectRejects<int>(text);
    }
    for (const char* text : {"256", "-1", "255.5"}) expectRejects<std::uint8_t>(text);
    // 1.8446744073709552e19 is 2 to the power 64 as a double, one more than the largest value of
    // the type. Comparing after rounding that largest value to a double would let it pass.
    for (const char* text : {"-1", "18446744073709551616", "1.8446744073709552e19"}) {
        expectRejects<std::uint64_t>(text);
    }
    for (const char* text : {"9223372036854775808", "9.3e18", "-9.3e18"}) expectRejects<std::int64_t>(text);
    expectRejects<float>("1e300");
    // This is 2 to the power 32. Cut to 32 bits it would become 0 and read as NONE, so the range
    // check has to come before the conversion to the enum.
    expectRejects<Tier>("4294967296");

    expectReads<int>("2147483647", std::numeric_limits<int>::max());
    expectReads<int>("-2147483648", std::numeric_limits<int>::min());
    // A number written with a fraction or an exponent is accepted for an integer when its value is
    // whole.
    expectReads<int>("3.0", 3);
    expectReads<int>("1e6", 1000000);
    expectReads<std::uint64_t>("18446744073709551615", std::numeric_limits<std::uint64_t>::max());
    expectReads<std::int64_t>("-9223372036854775808", std::numeric_limits<std::int64_t>::min());
    expectReads<std::int64_t>("-9.2e18", static_cast<std::int64_t>(-9.2e18));
    expectReads<double>("12", 12.0);
    expectReads<Tier>("2", Tier::SILVER);
}

TEST(JsonTest, UnreadableTextIsAFailureThatLeavesTheRecordUnchanged) {
    // Some texts begin with a valid part, such as {"_coins": 1} followed by more words. The whole
    // text must parse before a field is set, so _coins stays 55 and does not become 1.
    for (const char* text : {"", "   ", "{", R"({"_coins": })", "nul", R"({"_coins": 1} trailing)", "[1, 2",
                             "{\"name\": \"\xff\xfe\"}", R"({'_coins': 1})", R"({"_coins": 01})"}) {
        SCOPED_TRACE(text);
        Profile profile;
        profile._coins = 55;
        std::string error;
        EXPECT_FALSE(engine::fromJsonText(text, profile, &error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(profile._coins, 55);
        EXPECT_FALSE(engine::parseJson(text).has_value());
    }
    Profile before;
    before._coins = 55;
    // These parse as JSON, but a record needs an object at the top. Even null is an error here and
    // does not reset the record.
    for (const char* text : {"[]", "42", R"("text")", "null", "true"}) {
        SCOPED_TRACE(text);
        Profile profile = before;
        std::string error;
        EXPECT_FALSE(engine::fromJsonText(text, profile, &error));
        EXPECT_NE(error.find("expected an object"), std::string::npos) << error;
        EXPECT_EQ(profile, before);
    }
}

TEST(JsonTest, DeepNestingIsRefusedWithoutCrashing) {
    const int depth = 100000;
    std::string arrays = std::string(depth, '[') + std::string(depth, ']');
    std::string nodes;
    // Builds the text for 100000 nested nodes, each opening an object and an array; the second
    // loop closes them in reverse order.
    for (int i = 0; i < depth; ++i) nodes += R"({"_children":[)";
    for (int i = 0; i < depth; ++i) nodes += "]}";

    Profile profile;
    std::string error;
    // _extra takes any JSON, so nothing about the field's type stops this value; only the depth
    // limit does.
    EXPECT_FALSE(engine::fromJsonText(R"({"_extra": )" + arrays + "}", profile, &error));
    EXPECT_NE(error.find("deeper"), std::string::npos) << error;
    EXPECT_TRUE(profile._extra.is_null());
    Node node;
    EXPECT_FALSE(engine::fromJsonText(nodes, node, &error));

    // Brackets inside strings are text, and a document at the limit is still read.
    std::string bracketsInText = R"({"name": ")" + std::string(depth, '[') + R"("})";
    EXPECT_TRUE(engine::fromJsonText(bracketsInText, profile));
    // The limit itself is allowed: kJsonMaxDepth brackets parse, and one more pair around them
    // does not.
    std::string atLimit = std::string(engine::kJsonMaxDepth, '[') + std::string(engine::kJsonMaxDepth, ']');
    EXPECT_TRUE(engine::parseJson(atLimit).has_value());
    EXPECT_FALSE(engine::parseJson("[" + atLimit + "]").has_value());
}

TEST(JsonTest, AdapterGivesATypeItsOwnShapeAndReportsItsErrors) {
    Hand hand{{Suit::HEARTS, Suit::SPADES}, Suit::SPADES};
    EXPECT_EQ(engine::toJsonText(hand), R"({"_suits":["HEARTS","SPADES"],"_trump":"SPADES"})");

    Hand read;
    std::string error;
    EXPECT_FALSE(
        engine::fromJsonText(R"({"_suits": ["HEARTS", "CLUBS"], "_trump": "HEARTS"})", read, &error));
    // The adapter supplies only the text after the colon; the path _suits[1] is put in front by
    // the reader.
    EXPECT_EQ(error, R"(_suits[1]: unknown suit "CLUBS")");
    // HEARTS was valid but is not kept, because one bad element rejects the whole list. _trump is
    // read all the same.
    EXPECT_TRUE(read._suits.empty());
    EXPECT_EQ(read._trump, Suit::HEARTS);
}

// The compact text is written without the document; it must be the document's text byte for byte,
// since saved profiles and what the server stores are compared and merged as text.
TEST(JsonTest, CompactTextIsExactlyTheDocumentsText) {
    std::vector<Profile> profiles(6);
    // The nul is added as a separate one-character string, since a nul inside the literal would
    // end the text there.
    profiles[1].name = "quote \" backslash \\ slash / tab \t newline \n bell \a nul " + std::string(1, '\0') +
                       " unit \x1f del \x7f";
    profiles[1]._coins = std::numeric_limits<std::int64_t>::min();
    profiles[1]._totalBet = std::numeric_limits<std::uint64_t>::max();
    profiles[1]._level = 255;
    // Valid UTF-8 of two, three and four bytes, then bytes that are not valid UTF-8, which both
    // ways of writing must treat alike.
    profiles[2].name = "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB2 and a stray \xC3 then \xff\xfe";
    profiles[2]._tier = Tier::GOLD;
    profiles[2]._volume = std::numeric_limits<float>::quiet_NaN();
    profiles[3]._tags = {"", "a\"b", "\xE2\x82\xAC"};
    profiles[3]._statsByRoom = {{"room \"1\"", Stats{1, 2, 0.1}}, {"", Stats{}}};
    profiles[3]._lastWin = -7;
    profiles[3]._bonus = Stats{4, 0, 1e300};
    // Negative zero must keep its sign, or lose it, in the same way on both paths.
    profiles[3]._history = {Stats{}, Stats{9, 9, -0.0}};
    // "z" stands before "a", so a path that sorted the keys of free-form JSON would differ.
    profiles[4]._extra = Json::parse(R"({"z":[1,2.5,"x\u00e9"],"a":null})");
    profiles[4]._spots.clear();
    // Rounds to the smallest positive float, far below the normal range, where short number
    // formatting is easiest to get wrong.
    profiles[5]._volume = 1e-45f;
    profiles[5]._stats._bestMultiplier = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < profiles.size(); ++i) {
        SCOPED_TRACE(i);
        // Profile 0 keeps its defaults. Comparing text also works for the NaN and infinity cases,
        // where equality of records would not help.
        EXPECT_EQ(engine::toJsonText(profiles[i]), engine::dumpJson(engine::toJson(profiles[i])));
    }
    Hand hand{{Suit::SPADES, Suit::HEARTS}, Suit::HEARTS};
    EXPECT_EQ(engine::toJsonText(hand), R"({"_suits":["SPADES","HEARTS"],"_trump":"HEARTS"})");
    Node tree{{Node{}, Node{{Node{}}}}};
    EXPECT_EQ(engine::toJsonText(tree), engine::dumpJson(engine::toJson(tree)));
    // Indented text still comes from the document.
    EXPECT_EQ(engine::toJsonText(Stats{1, 2, 3}, 2), engine::dumpJson(engine::toJson(Stats{1, 2, 3}), 2));
}

TEST(JsonTest, WritingNeverThrowsOnOddValues) {
    Profile profile;
    profile.name = "bad \xff utf-8";
    profile._volume = std::numeric_limits<float>::quiet_NaN();
    std::string text;
    ASSERT_NO_THROW(text = engine::toJsonText(profile));
    // The stray byte becomes U+FFFD, the replacement character, whose UTF-8 form is EF BF BD; the
    // text around it stays.
    EXPECT_NE(text.find("bad \xEF\xBF\xBD utf-8"), std::string::npos) << text;
    // JSON has no form for NaN, so it is written as null.
    EXPECT_NE(text.find(R"("_volume":null)"), std::string::npos) << text;
}

}  // namespace
