/*
 * Checks how the wire records turn into JSON text and back, and how the parser beneath them treats
 * odd input. Request bodies are compared as whole strings, which fixes key names and order;
 * replies are read from literal text into records that start with defaults. Reading a record
 * merges field by field and reports failure without undoing what was read, while a broadcast's
 * attachment is taken whole or dropped.
 */
#include "wire/AccountUpdateContext.h"
#include "wire/Broadcast.h"
#include "wire/BroadcastMessageResponse.h"
#include "wire/Json.h"
#include "wire/MessageResponse.h"
#include "wire/PurchaseContext.h"
#include "wire/SupportMessageContext.h"
#include "wire/TimedChallengeMessageResponse.h"
#include "wire/VersionCheckMessageResponse.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

TEST(WireRecordsTest, RequestBodiesKeepTheirKeyOrder) {
    // The cost is a float but has to print as 4.99; widened plainly to a double it would come out
    // as 4.989999771118164.
    EXPECT_EQ(wire::toJsonText(wire::PurchaseContext{"GPA.1", "coins_pack_1", 2, 4.99f, true}),
              R"({"order_number":"GPA.1","purchased":"coins_pack_1","qty":2,"cost":4.99,"hacked":true})");
    EXPECT_EQ(wire::toJsonText(wire::SupportMessageContext{"d", "Ann", "a@b.c", "hi", true}),
              R"({"id":"d","name":"Ann","email":"a@b.c","msg":"hi","isOstra":true})");
    EXPECT_EQ(
        wire::toJsonText(wire::AccountUpdateContext{"Ann", "Phone - OS", "a@b.c", "1", {"tok", true, false}}),
        R"({"name":"Ann","dname":"Phone - OS","email":"a@b.c","optIn":"1",)"
        R"("push_notif":{"token":"tok","opt_out":true,"extra":false}})");
    // A new support message is always the game's own.
    EXPECT_TRUE(wire::SupportMessageContext{}.isOstra);
}

TEST(WireRecordsTest, BodiesReadBackAsTheyWereWritten) {
    // The name holds quotes and a non-ASCII letter, so escaping on the way out and unescaping on
    // the way in both have to work for the records to compare equal.
    const wire::AccountUpdateContext update{
        "Zoë \"Z\"", "Phone - OS 14", "z@example.com", "0", {"t", false, true}};
    wire::AccountUpdateContext read;
    ASSERT_TRUE(wire::fromJsonText(wire::toJsonText(update), read));
    EXPECT_EQ(read, update);
    // 0.99f has no exact binary form, so the printed text must carry enough digits to give back
    // the same float.
    const wire::PurchaseContext purchase{"o", "p", 1, 0.99f, false};
    wire::PurchaseContext readPurchase;
    ASSERT_TRUE(wire::fromJsonText(wire::toJsonText(purchase), readPurchase));
    EXPECT_EQ(readPurchase, purchase);
}

TEST(WireRecordsTest, ReadingMergesAndReportsWhatItSkipped) {
    // The starting values differ from the defaults, so a field that was reset instead of left
    // alone would show up below.
    wire::PurchaseContext purchase{"keep", "p", 3, 1.5f, false};
    std::string error;
    // Missing and null keys leave fields alone, unknown keys are ignored, a wrong type is reported and
    // skipped while the rest is read.
    EXPECT_FALSE(wire::fromJsonText(
        R"({"purchased":"new","qty":"three","cost":null,"extra":1,"hacked":true})", purchase, &error));
    EXPECT_NE(error.find("qty"), std::string::npos) << error;
    // Traced by field: the order number is missing and stays "keep", "new" replaces "p", the text
    // "three" leaves 3, null leaves 1.5, and hacked still turns true although it comes after the
    // faulty qty.
    EXPECT_EQ(purchase, (wire::PurchaseContext{"keep", "new", 3, 1.5f, true}));

    struct Case {
        const char* text;
        bool ok;
        int qty;
    };
    // A number with no fraction counts as whole however it is written, so 4.0 gives 4. Values
    // beyond int's range must be caught before conversion, since converting such a double to int
    // is undefined behaviour in C++. In the refused cases qty keeps its default of 0.
    for (const Case& c : std::vector<Case>{{R"({"qty":4.0})", true, 4},
                                           {R"({"qty":4.5})", false, 0},
                                           {R"({"qty":3000000000})", false, 0},
                                           {R"({"qty":-3000000000})", false, 0},
                                           {R"({"qty":1e300})", false, 0},
                                           {R"({"qty":true})", false, 0},
                                           {"[1]", false, 0},
                                           {"{", false, 0}}) {
        // A new record for each case, because reading merges and an earlier qty would otherwise
        // remain.
        wire::PurchaseContext p;
        EXPECT_EQ(wire::fromJsonText(c.text, p), c.ok) << c.text;
        EXPECT_EQ(p.qty, c.qty) << c.text;
    }
}

TEST(WireRecordsTest, TheEnvelopeLeavesOutWhatIsAbsent) {
    wire::MessageResponse refused;
    refused.error = "unauthorized";
    // The unset message is left out altogether, while code and time are plain texts and are
    // written even when empty.
    EXPECT_EQ(wire::toJsonText(refused), R"({"success":false,"code":"","error":"unauthorized","time":""})");

    wire::MessageResponse read;
    ASSERT_TRUE(wire::fromJsonText(R"({"success":true,"error":null,"message":"m"})", read));
    EXPECT_TRUE(read.success);
    // A null error reads as absent, so a caller can test the field itself to see whether there was
    // one.
    EXPECT_FALSE(read.error);
    EXPECT_EQ(read.message, "m");
}

TEST(WireRecordsTest, RepliesReadTheirOwnFieldsAfterTheEnvelope) {
    wire::VersionCheckMessageResponse version;
    ASSERT_TRUE(wire::fromJsonText(
        R"({"success":true,"versionAction":2,"jsonAction":2,"json_config":{"tovoCrossPromo":true},"md5":"x"})",
        version));
    EXPECT_EQ(version.versionAction, wire::VersionCheckAction::OFFER_REWARDED_UPDATE);
    // The same number 2 is a known action for versionAction, but for jsonAction it reads as NONE
    // and the read as a whole still succeeds.
    EXPECT_EQ(version.jsonAction, wire::JsonVersionCheckAction::NONE);
    EXPECT_TRUE(version.json_config.tovoCrossPromo);
    EXPECT_STREQ(wire::toString(version.versionAction), "OFFER_REWARDED_UPDATE");
    EXPECT_EQ(wire::versionCheckActionFromName("FORCE_UPDATE"), wire::VersionCheckAction::FORCE_UPDATE);
    // An unknown name gives no value instead of falling back to some action, so the caller has to
    // handle that case.
    EXPECT_EQ(wire::versionCheckActionFromName("LATER"), std::nullopt);

    wire::TimedChallengeMessageResponse challenges;
    ASSERT_TRUE(wire::fromJsonText(R"({"success":true,"code":"ok","version":"3","challenges":[{"id":"a"}]})",
                                   challenges));
    EXPECT_EQ(challenges.code, "ok");
    ASSERT_EQ(challenges.challenges.size(), 1u);
    EXPECT_EQ(challenges.challenges[0]["id"], "a");
    // The list must be a JSON array; a single challenge object is not wrapped into one but fails
    // the read.
    wire::TimedChallengeMessageResponse notAList;
    EXPECT_FALSE(wire::fromJsonText(R"({"challenges":{"id":"a"}})", notAList));

    wire::BroadcastMessageResponse broadcast;
    ASSERT_TRUE(
        wire::fromJsonText(R"({"success":true,"showName":"Ann","broadcast":{"msg":"hi"}})", broadcast));
    EXPECT_EQ(broadcast.showName, "Ann");
    // The broadcast is optional, so its presence is asserted before it is dereferenced.
    ASSERT_TRUE(broadcast.broadcast);
    EXPECT_EQ(broadcast.broadcast->msg, "hi");
    // A key missing from the nested object leaves that field at its default, as at the top level.
    EXPECT_EQ(broadcast.broadcast->attached, "");
}

TEST(WireRecordsTest, AnAttachmentIsReadWholeOrNotAtAll) {
    struct Case {
        const char* text;
        std::optional<wire::BroadcastAttachment> attachment;
    };
    // One bad field drops the whole attachment: with powerups at 2.5 the valid 500 coins are lost
    // too. An empty object is still an attachment, with missing amounts read as 0, which differs
    // from having none. Negative amounts and unknown keys are accepted.
    const std::vector<Case> cases = {
        {"", std::nullopt},
        {"garbage", std::nullopt},
        {R"({"coins":5)", std::nullopt},
        {"[1,2]", std::nullopt},
        {"null", std::nullopt},
        {"12", std::nullopt},
        {R"({"coins":"500"})", std::nullopt},
        {R"({"coins":500,"powerups":2.5})", std::nullopt},
        {R"({"coins":1e12})", std::nullopt},
        {"{}", wire::BroadcastAttachment{0, 0}},
        {R"({"coins":500,"powerups":0})", wire::BroadcastAttachment{500, 0}},
        {R"({"coins":-100,"powerups":3,"note":"x"})", wire::BroadcastAttachment{-100, 3}},
        {R"({"coins":250.0})", wire::BroadcastAttachment{250, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wire::BroadcastAttachment::fromJsonText(c.text), c.attachment) << c.text;

    // The gift travels as JSON text inside the attached string, and Attached() parses it back into
    // amounts.
    const wire::Broadcast gift = wire::Broadcast::withGift("Hi", 500, 1);
    EXPECT_EQ(gift.attached, R"({"coins":500,"powerups":1})");
    EXPECT_EQ(gift.Attached(), (wire::BroadcastAttachment{500, 1}));
    // With both amounts at 0 nothing is written, and empty text reads back as no attachment, not
    // as one of zeros.
    EXPECT_EQ(wire::Broadcast::withGift("Just a note", 0, 0).attached, "");
}

TEST(WireJsonTest, RefusesDocumentsThatNestTooDeep) {
    // One level more than the limit, with every bracket closed, so that depth is the only thing
    // wrong with the text.
    std::string deep(wire::kMaxJsonDepth + 1, '[');
    deep += std::string(wire::kMaxJsonDepth + 1, ']');
    std::string error;
    EXPECT_FALSE(wire::parseJson(deep, &error));
    EXPECT_FALSE(error.empty());
    // Brackets inside strings are text.
    EXPECT_TRUE(wire::parseJson("\"" + std::string(2000, '[') + "\""));
    // A text must hold exactly one JSON value; a second one after it fails the parse even though
    // each is valid alone.
    EXPECT_FALSE(wire::parseJson("{} {}"));
}
