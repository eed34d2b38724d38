#pragma once

// The challenges screen: one card per active challenge.
class TimedChallengePopup {
public:
    static void open();
};
