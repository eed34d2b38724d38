/*
 * Turns board events into the state and look of one cell. A touch is only a request: onClick asks
 * the board to pick or unpick, and the cell's own flag changes when the board's event comes back
 * with its number. Drawn balls arrive by the same route and set the called, power and winner
 * flags, from which redraw works out images and colours. awake has to find the parent board before
 * start subscribes to its events.
 */
#include "keno/KenoBoardItem.h"

#include "engine/Tween.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Label.h"
#include "goals/DailyGoalManager.h"
#include "keno/KenoBoard.h"
#include "keno/KenoGame.h"
#include "locations/LocationContext.h"

namespace {

constexpr double kPopDuration = 0.5;
constexpr double kBallFadeDuration = 0.25;
// Until the cell's marks are first cleared the creation pass has not finished drawing it.
constexpr double kInitialResetDelay = 0.1;

// The board's look before a table hands it a location.
struct Palette {
    engine::Color normal{0.11f, 0.16f, 0.33f, 1};
    engine::Color normalText{1, 1, 1, 1};
    engine::Color selected{1, 0.8f, 0.2f, 1};
    engine::Color selectedText{0.11f, 0.16f, 0.33f, 1};
    engine::Color win{0.2f, 0.75f, 0.3f, 1};
    engine::Color winText{1, 1, 1, 1};
};

// The colours switch as a set: a location replaces all six, and without one all six built-in
// values stay.
Palette paletteFor(const LocationContext* location) {
    Palette p;
    if (location == nullptr) return p;
    p.normal = location->boardItemNormalColor();
    p.normalText = location->boardItemNormalTextColor();
    p.selected = location->boardItemSelectedColor();
    p.selectedText = location->boardItemSelectedTextColor();
    p.win = location->boardItemWinColor();
    p.winText = location->boardItemWinTextColor();
    return p;
}

void setShown(engine::Object* object, bool shown) {
    if (object != nullptr) object->setActive(shown);
}

// Pops the object from `from` times its size back to normal. Instant rounds (the designers' tools)
// land twenty balls at once with nobody watching: no pop, the cell just keeps its size.
void popScale(engine::Object* object, float from) {
    if (object == nullptr || KenoGame::instantRounds()) return;
    // An earlier pop may still be running when the next ball lands, so it is stopped before the
    // new starting size is set.
    engine::Tween::cancel(object);
    object->setLocalScale(from);
    engine::Tween::scale(object, engine::Vec3::one(), kPopDuration)
        .setEase(engine::EaseType::EASE_OUT_BOUNCE);
}

}  // namespace

KenoBoardItem::KenoBoardItem(int number, std::string name)
    : engine::Object(std::move(name)), _number(number) {}

KenoBoardItem::~KenoBoardItem() = default;

void KenoBoardItem::awake() {
    // Stays null for a cell placed under no board; the later uses check for that.
    if (_kenoBoard == nullptr) _kenoBoard = findInParents<KenoBoard>();
    if (button != nullptr)
        _clickConnection = engine::ScopedConnection(button->ClickedEvent, [this] { onClick(); });
    initialize();
}

void KenoBoardItem::initialize() {
    if (numberText != nullptr) numberText->setText(std::to_string(_number));
    // BoardInitEvent leads here as well, so the delayed reset also redraws the cell in the colours
    // of a newly opened location. The pick flag is left alone.
    engine::Timer::after(this, kInitialResetDelay, [this] { onReset(); });
}

void KenoBoardItem::start() {
    subscribeToEvents(true);
}

void KenoBoardItem::onDestroy() {
    subscribeToEvents(false);
}

void KenoBoardItem::subscribeToEvents(bool subscribe) {
    // Makes repeated calls harmless: a second subscribe adds no connections, and onDestroy on a
    // cell that never started returns here.
    if (subscribe == _subscribedToEvents) return;
    _subscribedToEvents = subscribe;
    if (!subscribe) {
        _selectedConnection.disconnect();
        _unselectedConnection.disconnect();
        _wonConnection.disconnect();
        _resetConnection.disconnect();
        _clearedConnection.disconnect();
        _boardInitConnection.disconnect();
        _stateConnection.disconnect();
        return;
    }
    if (_kenoBoard != nullptr) {
        _selectedConnection =
            engine::ScopedConnection(_kenoBoard->NumberSelectedEvent,
                                     [this](int number, bool wasAuto) { onNumberSelected(number, wasAuto); });
        _unselectedConnection = engine::ScopedConnection(_kenoBoard->NumberUnselectedEvent,
                                                         [this](int number) { onNumberUnselected(number); });
        _wonConnection = engine::ScopedConnection(
            _kenoBoard->NumberWonEvent, [this](int number, bool wasPower) { onNumberWon(number, wasPower); });
        _resetConnection = engine::ScopedConnection(_kenoBoard->ResetEvent, [this] { onReset(); });
        _clearedConnection = engine::ScopedConnection(_kenoBoard->PicksClearedEvent, [this] { onReset(); });
        _boardInitConnection = engine::ScopedConnection(_kenoBoard->BoardInitEvent, [this] { initialize(); });
    }
    // The board's own table comes first, because a board can be wired to a table other than the
    // live one.
    KenoGame* game = _kenoBoard != nullptr ? _kenoBoard->kenoGame() : KenoGame::instance();
    if (game != nullptr) {
        _stateConnection =
            engine::ScopedConnection(game->KenoGameStateChangedEvent, [this](KenoGameState state) {
                // The states in between change nothing, so touches stay locked from PLAYING
                // through the payout steps until picking resumes.
                if (state == KenoGameState::PICKING_NUMBERS) _interactable = true;
                if (state == KenoGameState::PLAYING) _interactable = false;
            });
    }
}

// Leaves _isSelected as it is. The board's selected or unselected event changes it, so a request
// the board does not answer has no effect on the cell.
void KenoBoardItem::onClick() {
    if (!_interactable || _kenoBoard == nullptr) return;
    if (_isSelected) {
        _kenoBoard->unSelectNumber(_number);
    } else {
        _kenoBoard->selectNumber(_number);
    }
}

void KenoBoardItem::onNumberSelected(int number, bool /*wasAuto*/) {
    if (number != _number) return;
    // Set before onReset, whose redraw chooses the colours by this flag.
    _isSelected = true;
    onReset();
}

void KenoBoardItem::onNumberUnselected(int number) {
    if (number != _number) return;
    _isSelected = false;
    onReset();
}

// Wipes the marks of the last draw but keeps the pick, so a cell that won goes back to its
// selected colours and a called one to the normal colours.
void KenoBoardItem::onReset() {
    _isPower = false;
    _isWinner = false;
    _isCalled = false;
    for (engine::Image* ball : {kenoBall, redKenoBall}) {
        if (ball == nullptr) continue;
        ball->setActive(false);
        // Full white also undoes the lowered opacity that redraw gives a called ball.
        ball->setColor(engine::Color::white());
    }
    redraw();
}

void KenoBoardItem::onNumberWon(int number, bool wasPower) {
    if (number != _number) return;
    _isCalled = true;
    _isPower = wasPower;
    // The pick decides between a win and a mere call at the moment the ball lands.
    _isWinner = _isSelected;
    // Has to run before the animations, since it activates the ball that they scale and fade.
    redraw();
    if (_isWinner) {
        playWinAnimation();
        const LocationContext* location = _kenoBoard != nullptr ? _kenoBoard->currentLocation() : nullptr;
        if (DailyGoalManager* goals = DailyGoalManager::instance()) {
            goals->tryCompleteGoal("match", location != nullptr ? location->location() : Location::NONE, 1,
                                   0);
            goals->tryCompleteMatchedNumberGoal(_number);
        }
        if (_kenoBoard != nullptr) _kenoBoard->notifyMatchedNumber();
    } else {
        playLoseAnimation();
        if (_kenoBoard != nullptr) _kenoBoard->notifyLosingNumber();
    }
}

// Depends on _isPower, so the flag must be set before this is asked. The result is null when the
// layout has no such ball.
engine::Image* KenoBoardItem::shownBall() const {
    return _isPower ? redKenoBall : kenoBall;
}

// In the prefab the ball and number sit inside the cell, so their scales multiply: the ball starts
// at 1.5 x 1.1 = 1.65 times its size and the number at 1.8. The fade is started after popScale,
// which cancels tweens on the ball.
void KenoBoardItem::playWinAnimation() {
    popScale(this, 1.5f);
    popScale(shownBall(), 1.1f);
    popScale(numberText, 1.2f);
    if (engine::Image* ball = shownBall()) {
        ball->setAlpha(0.5f);
        engine::Tween::alpha(ball, 1, kBallFadeDuration);
    }
}

// Starts below normal size, so a miss swells gently back; ball and number begin at 0.9 x 0.9 =
// 0.81.
void KenoBoardItem::playLoseAnimation() {
    popScale(this, 0.9f);
    popScale(shownBall(), 0.9f);
    popScale(numberText, 0.9f);
}

// The order of the tests matters: a winner is also selected and called, so it must be caught
// first. The selected branch does not touch the balls and relies on onReset having hidden them.
void KenoBoardItem::redraw() {
    const Palette palette = paletteFor(_kenoBoard != nullptr ? _kenoBoard->currentLocation() : nullptr);
    engine::Image* ball = shownBall();
    engine::Image* otherBall = _isPower ? kenoBall : redKenoBall;
    if (_isWinner) {
        setShown(ball, true);
        setShown(otherBall, false);
        setShown(containerGlowImage, true);
        if (containerImage != nullptr) containerImage->setColor(palette.win);
        if (numberText != nullptr) numberText->setColor(palette.winText);
    } else if (_isSelected) {
        // A pick that was not drawn: its glow belongs to an earlier round's win.
        setShown(containerGlowImage, false);
        if (containerImage != nullptr) containerImage->setColor(palette.selected);
        if (numberText != nullptr) numberText->setColor(palette.selectedText);
    } else if (_isCalled) {
        setShown(ball, true);
        setShown(otherBall, false);
        setShown(containerGlowImage, false);
        // The container and number are not recoloured here; they keep the normal colours from the
        // last reset.
        if (ball != nullptr) ball->setAlpha(kCalledBallOpacity);
    } else {
        setShown(kenoBall, false);
        setShown(redKenoBall, false);
        setShown(containerGlowImage, false);
        if (containerImage != nullptr) containerImage->setColor(palette.normal);
        if (numberText != nullptr) numberText->setColor(palette.normalText);
    }
}
