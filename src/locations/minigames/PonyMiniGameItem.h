#pragma once

#include "engine/Object.h"

#include <functional>
#include <string>

class PonyMiniGame;

// One runner of the pony race. Its place in the coming race is decided before the start; the run
// takes longer the further back it finishes.
class PonyMiniGameItem : public engine::Object {
public:
    explicit PonyMiniGameItem(std::string name = "Pony") : engine::Object(std::move(name)) {}

    PonyMiniGame* _ponyGame = nullptr;
    std::string _ponyName;

    const std::string& place() const { return _place; }
    const std::string& ponyName() const { return _ponyName; }
    void init(const std::string& place) { _place = place; }
    // "second" → 1 … "sixth" → 5; anything else, "first" included, → 0.
    static int placeToInt(const std::string& place);
    // Seconds the runner takes to the finish for a place: 2.0 for first … 4.5 for sixth.
    static double runSeconds(const std::string& place);
    void animatePony(std::function<void()> onComplete);
    void reset();

private:
    std::string _place;
};
