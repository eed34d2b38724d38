/*
 * Covers the record of an unfinished round that is kept in the player's profile, so that a round
 * cut short can still be settled. One test plays a round and examines the sequence of profile
 * saves: the bet with the record, then the draw, then the credit with the record gone. The other
 * writes records by hand and lets RoundInFlight::settlePending pay them. Coins and record must
 * change in the same save, since a stop between two saves would lose the bet or pay twice.
 */
#include "KenoGameFixture.h"

#include "engine/Json.h"
#include "keno/RoundInFlight.h"
#include "ui/ErrorPopup.h"

namespace {

// Keeps every profile document written, in order.
class DocumentRecordingPreferences : public SaveCountingPreferences {
public:
    void setString(const std::string& key, const std::string& value) override {
        // Other keys pass through unrecorded. The parse result is dereferenced unchecked, so the
        // profile has to be written as valid JSON.
        if (key == velmora::data::UserInfo::kUserInfoKey) documents.push_back(*engine::parseJson(value));
        SaveCountingPreferences::setString(key, value);
    }
    std::vector<engine::Json> documents;
};

// Reads the round from a saved document; a document without the key is treated as one with empty
// text.
std::optional<RoundInFlight> inFlight(const engine::Json& document) {
    return RoundInFlight::parse(document.value("roundInFlight", std::string()));
}

}  // namespace

// The bet leaves the coins in the same write that puts the round on the device, and the credit
// takes the round off in the write that pays it.
TEST_F(KenoGameTest, TheRoundIsOnTheDeviceFromTheBetsSaveToTheCreditsSave) {
    DocumentRecordingPreferences recorded;
    // The recorder is declared before the scope that installs it, so it outlives its use as the
    // current preferences. Both have to stand before the room opens.
    engine::Preferences::ScopedInstance use{&recorded};
    // Without red balls the credit equals the base payout, which the coin sums below rely on; the
    // forced win makes that payout more than 0.
    noRedBalls();
    open(classicRoom());
    pick({1, 2, 3, 4, 5});
    forceNextWin(2.0f);
    const int coins = user().Coins();
    const int bet = table->currentBetAmount();

    table->play();
    auto betSave = std::find_if(recorded.documents.begin(), recorded.documents.end(),
                                [&](const engine::Json& doc) { return doc["coins"] == coins - bet; });
    ASSERT_NE(betSave, recorded.documents.end());
    // No save made before the bet was taken may hold a round, or settling it would return coins
    // that were never paid.
    for (auto before = recorded.documents.begin(); before != betSave; ++before) EXPECT_FALSE(inFlight(*before));
    std::optional<RoundInFlight> held = inFlight(*betSave);
    ASSERT_TRUE(held);
    EXPECT_EQ(held->bet, bet);
    EXPECT_EQ(held->picks, (std::vector<int>{1, 2, 3, 4, 5}));
    // By the end of the frame the draw is on the device too.
    std::optional<RoundInFlight> drawn = inFlight(recorded.documents.back());
    ASSERT_TRUE(drawn && drawn->drawRecorded);
    EXPECT_EQ(drawn->drawn, table->chosenNumbers());
    EXPECT_EQ(drawn->red.size(), 20u);

    ASSERT_TRUE(finishRound());
    const int payout = basePayout();
    ASSERT_GT(payout, 0);
    EXPECT_EQ(drawn->basePayout, payout);
    bool paidAndCleared = false;
    for (const engine::Json& doc : recorded.documents) {
        // Looks at the first save with the credited balance and stops there: a later save without
        // the record would hide that the two changes were written apart.
        if (doc["coins"] == coins - bet + payout) {
            paidAndCleared = !inFlight(doc).has_value();
            break;
        }
    }
    EXPECT_TRUE(paidAndCleared) << "the save that credits the round clears it";
    EXPECT_TRUE(user().roundInFlight().empty());
}

TEST_F(KenoGameTest, AnInterruptedRoundIsSettledOnceWithAMessage) {
    struct Case {
        const char* what;
        RoundInFlight round;
        int paid;
        int experience;
    };
    // A drawn round pays its base payout and grants experience, here 50 for a bet of 50. The bonus
    // round adds its winnings, 100 + 250 = 350. Without a recorded draw the bet of 50 comes back
    // with no experience, and the base payout of 100 in the record is ignored.
    RoundInFlight drawn;
    drawn.location = "Caravan";
    drawn.bet = 50;
    drawn.picks = {1, 2};
    drawn.drawRecorded = true;
    drawn.drawn = {1};
    drawn.basePayout = 100;
    RoundInFlight inBonus = drawn;
    inBonus.bonusGame = true;
    inBonus.bonusWinnings = 250;
    RoundInFlight undrawn = drawn;
    undrawn.drawRecorded = false;
    const Case cases[] = {
        {"drawn, no bonus game", drawn, 100, 50},
        {"killed inside the bonus game", inBonus, 350, 50},
        {"killed before the draw was saved", undrawn, 50, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        velmora::data::UserInfo::resetInstance();
        popups->closeAll();
        world.advance(1);
        user().setCoins(1000);
        const int experience = user().Experience();
        user().setRoundInFlight(c.round.toText());
        user().saveToLocal();
        // Taken after the setup's own save, so the difference below counts just the writes made by
        // settling.
        const int writes = prefs.profileWrites;

        EXPECT_EQ(RoundInFlight::settlePending(), c.paid);
        EXPECT_EQ(user().Coins(), 1000 + c.paid);
        EXPECT_EQ(user().Experience(), experience + c.experience);
        EXPECT_EQ(prefs.profileWrites, writes + 1) << "one save pays and forgets the round";
        // Reads the stored text instead of the profile in memory, because the stored one is what
        // the next start would see.
        EXPECT_FALSE(inFlight(*engine::parseJson(prefs.getString(velmora::data::UserInfo::kUserInfoKey))));
        world.advanceFrames(2);
        ASSERT_FALSE(popups->openPopups().empty());
        EXPECT_NE(dynamic_cast<velmora::system::ErrorPopup*>(popups->openPopups().back()), nullptr);
        // Never twice.
        EXPECT_EQ(RoundInFlight::settlePending(), std::nullopt);
        EXPECT_EQ(user().Coins(), 1000 + c.paid);
    }
    // A profile from before the key existed, and a record nobody can read, settle nothing.
    velmora::data::UserInfo::resetInstance();
    ASSERT_TRUE(user().readJsonText(R"({"coins": 500})"));
    EXPECT_EQ(RoundInFlight::settlePending(), std::nullopt);
    // An unreadable record is also removed, so it is not met again at each start.
    user().setRoundInFlight("{not json");
    EXPECT_EQ(RoundInFlight::settlePending(), std::nullopt);
    EXPECT_EQ(user().Coins(), 500);
    EXPECT_TRUE(user().roundInFlight().empty());
}
