/*
 * Plays a room's bonus game by itself, one small step per frame. Each call to drive() looks at the
 * flags left by earlier calls and does the next thing due: open the table, open the game over it,
 * press, release, or wait for the last tap to resolve. An error can come only from the first
 * stage, when the room is looked up; after that the answer is true even while nothing happens.
 */
#include "BonusScene.h"

#include "app/GameState.h"
#include "app/MainGame.h"
#include "engine/World.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/EventSystem.h"
#include "locations/LocationContext.h"
#include "locations/minigames/MiniGame.h"

#include <algorithm>

namespace {

constexpr double kTableSettleSeconds = 0.5;
constexpr double kSceneTapPause = 0.6;
// A tap the game shows no reaction to in this long was refused.
constexpr double kReaction = 0.5;
// The longest a taken tap takes to resolve (a pony race).
constexpr double kResolveWait = 8.0;


// Aims at the middle of the target's rectangle and asks what a pointer there would hit: with a
// corner at (-50, -20) and a size of (100, 40) that is the local point (0, 0). A hit on a
// descendant counts, such as a label lying on its button. `at` is written even when something else
// covers the target.
bool reach(engine::World& world, engine::Object* target, engine::Vec2& at) {
    engine::EventSystem* events = engine::EventSystem::of(&world);
    if (events == nullptr) return false;
    const engine::Vec2 min = target->rectMin();
    const engine::Vec2 size = target->rectSize();
    at = target->localToWorld().apply({min.x + size.x / 2, min.y + size.y / 2});
    engine::Object* hit = events->raycast(at);
    return hit != nullptr && (hit == target || hit->isDescendantOf(target));
}

}  // namespace

BonusScene::BonusScene(engine::World& world, std::string location, int taps)
    : _world(world), _location(std::move(location)), _taps(taps) {}

bool BonusScene::drive(velmora::system::MainGame* game, std::string& error) {
    using velmora::system::GameState;
    const double now = _world.time().time;
    if (!_tableOpened) {
        for (const LocationContext& room : game->locations()) {
            if (room.displayName() != _location) continue;
            if (!room.hasMiniGame()) {
                error = "\"" + _location + "\" has no bonus game";
                return false;
            }
            _tableOpened = true;
            game->startKenoGame(room);
            return true;
        }
        error = "no location named \"" + _location + "\"";
        return false;
    }
    if (!_gameOpened) {
        if (game->state() != GameState::IN_GAME) return true;
        // Negative until the first frame in the game, so the announcement is made once and the
        // settling time runs from there.
        if (_tableAt < 0) {
            _tableAt = now;
            // As the red-ball banner does in a round: the game's art is asked for before it opens.
            for (const LocationContext& room : game->locations()) {
                if (room.displayName() == _location) MiniGame::announce(room.miniGame());
            }
        }
        if (now - _tableAt < kTableSettleSeconds) return true;
        _gameOpened = true;
        for (const LocationContext& room : game->locations()) {
            if (room.displayName() == _location) MiniGame::open(room.miniGame(), [](int) {});
        }
        if (MiniGame* open = MiniGame::instance()) {
            // This count ends the tapping once it reaches `_taps`.
            _stepConnection = engine::ScopedConnection(open->StepResolvedEvent, [this](const std::string&, int) { ++_resolved; });
        }
        return true;
    }
    MiniGame* open = MiniGame::instance();
    // The release comes one call after the press, and ahead of the checks below, so the pointer is
    // not left down when the game ends in between.
    if (_pointerHeld) {
        _pointerHeld = false;
        _world.input().pointerUp(_pointerAt);
        return true;
    }
    if (open == nullptr || open->gameEnded() || _resolved >= _taps) return true;
    // One tap at a time: a tap the game took (its state moved) is waited for until it resolves; one
    // that changed nothing within a moment was refused, and the next object is tried.
    if (_awaiting) {
        const bool resolved = _resolved > _resolvedAtTap;
        const bool taken = resolved || static_cast<int>(open->state()) != _stateAtTap;
        // For a tap at 10.0, an unchanged state is given up on at 10.5, and a changed one is
        // waited for until 18.0 at the latest.
        if (!resolved && (taken ? now - _lastTapAt < kResolveWait : now - _lastTapAt < kReaction)) return true;
        _awaiting = false;
    }
    if (now - _lastTapAt < kSceneTapPause) return true;
    std::vector<engine::Button*> buttons = engine::interactableButtons(open);
    auto tapped = [&](engine::Object* b) {
        return std::any_of(_tapped.begin(), _tapped.end(), [&](const engine::Ref<engine::Object>& r) { return r.get() == b; });
    };
    engine::Button* target = nullptr;
    engine::Vec2 at{};
    for (engine::Button* b : buttons) {
        if (!tapped(b) && reach(_world, b, at)) {
            target = b;
            break;
        }
    }
    // Every reachable button has had its tap, so the first reachable one is tapped again.
    if (target == nullptr) {
        for (engine::Button* b : buttons) {
            if (reach(_world, b, at)) {
                target = b;
                break;
            }
        }
    }
    // Nothing can be reached at the moment; the tap time is left alone, so the next frame tries
    // again.
    if (target == nullptr) return true;
    _world.input().pointerDown(at);
    _awaiting = true;
    _resolvedAtTap = _resolved;
    _stateAtTap = static_cast<int>(open->state());
    _pointerAt = at;
    _pointerHeld = true;
    _lastTapAt = now;
    _tapped.push_back(target->ref());
    return true;
}
