#pragma once

// The store. Until its screen exists, open() hands the page to the out-of-currency popup's store hook
// (logged and dropped without one), so go-buttons that lead to the store already do something.
class StorePopup {
public:
    enum class DisplayPage : int { NONE = 0, COINS = 1, POWERUPS = 2 };
    static void open(DisplayPage page);
};
