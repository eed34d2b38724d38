// The bot's hand in a bonus game: it looks for the game's tap targets the way a finger would find
// them (active, interactable buttons that the hit test reaches at their centre), taps a seeded random
// one, and learns from what the screen does whether the game took it. It never calls the game.
#include "bot/AutoplayBot.h"

#include "engine/World.h"
#include "engine/widgets/Button.h"
#include "keno/KenoGame.h"
#include "locations/minigames/MiniGame.h"
#include "locations/minigames/MiniGameContextExtensions.h"

#include <fmt/format.h>

#include <algorithm>

namespace {

// Seconds between taps, like a player who looks before the next one.
constexpr double kTapPause = 0.6;
// A tap the game shows no reaction to in this long was refused.
constexpr double kReactionSeconds = 0.5;
// The longest bonus game the bot waits for (the pony race takes about 25 s).
constexpr double kLongestGame = 180;

bool contains(const std::vector<engine::Ref<engine::Object>>& list, const engine::Object* object) {
    return std::any_of(list.begin(), list.end(), [&](const engine::Ref<engine::Object>& r) { return r.get() == object; });
}


}  // namespace

bool AutoplayBot::handleBonusGame(Outcome& outcome) {
    MiniGame* game = MiniGame::instance();
    if (game == nullptr) {
        _bonusGame = nullptr;
        _bonusStepConnection.disconnect();
        return false;
    }
    const double now = _world.time().time;
    _stepSince = now;  // a bonus game is progress, not a stall
    if (_bonusGame.get() != game) {
        _bonusGame = game->ref();
        _bonusTaken.clear();
        _bonusRefused.clear();
        _bonusPending = nullptr;
        _bonusTapAt = -1;
        _bonusOpenedAt = now;
        _bonusStepsSeen = 0;
        _bonusGames += 1;
        _current.bonus = engine::Json::object();
        _current.bonus["game"] = MiniGameContextExtensions::toIdentifier(game->miniGameContext().miniGame());
        _current.bonus["steps"] = engine::Json::array();
        _current.bonus["total"] = 0;
        _bonusStepConnection = engine::ScopedConnection(game->StepResolvedEvent, [this](const std::string& text, int winnings) {
            _bonusStepsSeen += 1;
            engine::Json& steps = _current.bonus["steps"];
            const int before = _current.bonus["total"].get<int>();
            steps.push_back({{"text", text}, {"won", winnings - before}, {"winnings", winnings}});
            _current.bonus["total"] = winnings;
        });
    }
    if (now - _bonusOpenedAt > kLongestGame) {
        outcome = fail(fmt::format("a bonus game stayed open for {:.0f} s", kLongestGame));
        return true;
    }
    if (game->gameEnded()) return true;

    // Did the game take the last tap?
    if (engine::Object* pending = _bonusPending.get()) {
        const bool reacted = _bonusStepsSeen > 0 || static_cast<int>(game->state()) != _bonusStateAtTap;
        if (reacted) {
            _bonusTaken.push_back(pending->ref());
            _bonusRefused.clear();
            _bonusPending = nullptr;
        } else if (now - _bonusTapAt > kReactionSeconds) {
            _bonusRefused.push_back(pending->ref());
            _bonusPending = nullptr;
        } else {
            return true;
        }
    }
    if (now - _bonusTapAt < kTapPause) return true;

    std::vector<engine::Button*> all = engine::interactableButtons(game);
    auto pickable = [&](bool skipTaken) {
        std::vector<engine::Button*> out;
        for (engine::Button* b : all) {
            if (contains(_bonusRefused, b) || (skipTaken && contains(_bonusTaken, b))) continue;
            if (hittable(b)) out.push_back(b);
        }
        return out;
    };
    std::vector<engine::Button*> candidates = pickable(true);
    // A button the game shows again (the next race's ponies, the spin button) may be pressed again.
    if (candidates.empty()) candidates = pickable(false);
    if (candidates.empty()) {
        _bonusRefused.clear();
        return true;
    }
    engine::Button* target = candidates[static_cast<std::size_t>(_random() % candidates.size())];
    if (tap(target)) {
        _bonusPending = target->ref();
        _bonusTapAt = now;
        _bonusStepsSeen = 0;
        _bonusStateAtTap = static_cast<int>(game->state());
    }
    return true;
}
