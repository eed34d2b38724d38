#pragma once

#include "engine/Event.h"
#include "engine/Object.h"
#include "engine/Ref.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class Label;
class LayoutGroup;
}  // namespace engine

class KenoGame;
class KenoBoardItem;
class LocationContext;

// The 80-number board: the player's picks in the order they were made, the pick limit of the open
// location, auto-pick, the pick hint, and the relay of drawn balls to the cells.
class KenoBoard : public engine::Object {
public:
    using OnNumberSelected = std::function<void(int number, bool wasAuto)>;
    using OnNumberUnselected = std::function<void(int number)>;
    using OnNumberWon = std::function<void(int number, bool wasPower)>;
    using OnReset = std::function<void()>;
    using OnPicksCleared = std::function<void()>;
    using OnAutoPick = std::function<void()>;
    using OnMatchedNumber = std::function<void()>;
    using OnBoardInit = std::function<void()>;

    static constexpr int kNumberCount = 80;
    static constexpr const char* kPrefabPath = "Prefabs/KenoBoard";
    // Remembers how many numbers the last auto-pick or clear dealt with, across runs.
    static constexpr const char* kAutoPickSelectsKey = "AutoPickSelects";

    explicit KenoBoard(std::string name = "KenoBoard");
    ~KenoBoard() override;

    engine::Event<int, bool> NumberSelectedEvent;
    engine::Event<int> NumberUnselectedEvent;
    engine::Event<int, bool> NumberWonEvent;
    engine::Event<> ResetEvent;
    engine::Event<> PicksClearedEvent;
    engine::Event<> AutoPickEvent;
    engine::Event<> MatchedNumberEvent;
    engine::Event<> BoardInitEvent;

    // Layout references (set by the prefab builder).
    engine::Label* pickText = nullptr;
    engine::LayoutGroup* itemGrid = nullptr;

    // The table this board belongs to: the one it was wired to, else the nearest one above it, else the
    // live table. Null when there is none.
    KenoGame* kenoGame() const;
    void setKenoGame(KenoGame* game);
    // The table's current location; null without a table.
    const LocationContext* currentLocation() const;

    const std::vector<int>& selectedNumbers() const { return _selectedNumbers; }
    bool isSelected(int number) const;
    int maxSelectsAllowed() const { return _maxSelectsAllowed; }
    int matchedNumbers() const { return _matchedNumbers; }

    void init(int maxSelects);
    void selectNumber(int number, bool wasAuto = false);
    void unSelectNumber(int number, bool wasAuto = false);
    // `byPlayer`: the clear button. A player's clear of an empty board forgets the remembered count, so
    // the next auto-pick fills the location's maximum; the table's own clears (init, auto-pick) keep it.
    void clearPicks(bool byPlayer = false);
    void autoPick(bool ranged = false);
    void getAutoPickRange(int& min, int& max, bool ranged) const;
    void reset();
    void notifyWinningNumber(int number, bool wasPower);
    void notifyMatchedNumber();
    void notifyLosingNumber();

    // The hint for `remaining` picks left.
    static std::string pickHint(int remaining);
    // The numbers (min, max] a ranged auto-pick keeps to for a rotation goal's trait; false (and 0, 80)
    // for a trait that names no range.
    static bool autoPickRangeForTrait(const std::string& trait, int& min, int& max);

    // The cells, by number (1..80); null outside that range or before the board has its cells.
    KenoBoardItem* item(int number) const;
    const std::vector<KenoBoardItem*>& items() const { return _items; }
    // Registers a cell built for this board (the prefab builder and tests).
    void addItem(KenoBoardItem* item);

    // Builds the board with its hint and 80 cells, laid out for the 2208x1242 canvas.
    static std::unique_ptr<KenoBoard> createPrefab();
    // Makes the board buildable by path (kPrefabPath).
    static void registerPrefab();

    void awake() override;

private:
    void refreshPickText();

    engine::Ref<KenoGame> _kenoGame;
    std::vector<int> _selectedNumbers;
    int _matchedNumbers = 0;
    int _maxSelectsAllowed = 0;
    std::vector<KenoBoardItem*> _items;
};
