#pragma once

#include <string>
#include <string_view>
#include <vector>

// What the bonus games read from minigames.json: the fish rounds and their odds, the tree wheel's
// angles, the planets' rounds, how many lamps, rocks, eggs and chests are laid out and the ponies'
// names. current() is what the game layouts are built from; the loader installs the checked file.
class MiniGamesContext {
public:
    static constexpr const char* FILE_NAME = "minigames.json";
    static constexpr int FISH_PICTURES = 12;
    static constexpr int WHEEL_SLOTS = 6;
    static constexpr int PONIES = 6;
    // A pick of the third round or later that is the round's fifth ends the fish game unpaid.
    static constexpr int FISH_LATE_ROUND_PICK_LIMIT = 5;

    // Sea of Treasures: per round, the highest fish index shown (so fishRounds[r] + 1 fish), the
    // picks that complete the round and the chance that a pick wins from the game's third pick on.
    std::vector<int> fishRounds{5, 7, 9, 11};
    std::vector<int> roundTotals{3, 3, 2, 2};
    std::vector<float> fishOdds{0.8f, 0.7f, 0.6f, 0.5f};
    // Old Grove: the wheel's resting angle in degrees for rolls 1…6.
    std::vector<int> wheelRotations{0, 60, 120, 180, 240, 300};
    // Omega Centauri: the round (0…3) of each planet, in layout order.
    std::vector<int> planetRounds{0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3};
    int lamps = 8;
    int rocks = 9;
    int eggs = 8;
    int chests = 8;
    std::vector<std::string> ponyNames{"cashew", "brain", "cotton", "buttercup", "fleece", "jumper"};

    // Picks of one fish game that can pay: every listed round's total, but a round from the third on
    // pays at most four picks and, when it asks for five or more, is the last the game can reach.
    // The fish multiplier list has exactly this many entries.
    int fishPaidPicks() const;

    static const MiniGamesContext& current();
    static void setCurrent(MiniGamesContext context);

    // Reads and checks minigames.json; one line per fault in `errors`, each naming the file, the game
    // identifier and the field ("minigames.json: SeaOfTreasuresMiniGame: roundTotals[2]: …").
    static bool parse(std::string_view text, MiniGamesContext& out, std::vector<std::string>& errors,
                      const std::string& source = FILE_NAME);
};
