#include "keno/KenoGame.h"

#include "engine/Assets.h"
#include "engine/widgets/Canvas.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Label.h"
#include "engine/widgets/LayoutGroup.h"
#include "goals/TimedChallengeNavButton.h"
#include "goals/DailyGoalNavButton.h"
#include "hud/TopHud.h"
#include "locations/AchievementNavButton.h"
#include "keno/AutoPickButton.h"
#include "keno/BetSelectButton.h"
#include "keno/BigWinAnimation.h"
#include "keno/ClearPicksButton.h"
#include "keno/ControlNotif.h"
#include "keno/KenoBall.h"
#include "keno/KenoBoard.h"
#include "keno/MatchedNumbersPanel.h"
#include "keno/PayoutsNotif.h"
#include "keno/KenoPayouts.h"
#include "keno/MaxBetButton.h"
#include "keno/PlayButton.h"
#include "keno/PowerupButton.h"
#include "keno/RedBallMultiplierBanner.h"

namespace {

// The side panels hold one ball column each (next to the board); the right one also the table controls.
constexpr float kPanelWidth = 420;
constexpr float kBallColumnWidth = 120;
constexpr float kBallSpacing = 6;
constexpr int kBallsPerColumn = KenoPayouts::DRAWN_NUMBERS / 2;
constexpr float kBallSlot = KenoBall::kSize;
constexpr float kCanvasHeight = engine::Canvas::kDefaultReferenceSize.y;
// The tubes the backgrounds draw (measured from the top of the screen) start under the top bar, so
// all ten balls of a column are in sight.
constexpr float kTubeTop = TopHud::kBarHeight + 10;
constexpr float kTubeBottom = kCanvasHeight - 58;
// The goals and trophy buttons at the top of the left panel: the first one's top, and the gap between them.
constexpr float kNavTop = 170;
constexpr float kNavGap = 30;
static_assert(kBallsPerColumn * kBallSlot + (kBallsPerColumn - 1) * kBallSpacing <= kTubeBottom - kTubeTop,
              "a full column of balls fits its tube");

// Balls stack from the bottom of the tube up, the first drawn lowest: a falling ball only ever
// passes empty slots, never the numbers that already landed.
engine::LayoutGroup* addBallColumn(engine::Object* panel, const char* name, bool besideRightEdge) {
    auto* column = panel->addChild<engine::LayoutGroup>(engine::LayoutGroup::Kind::VERTICAL, name);
    const float x = besideRightEdge ? 1.0f : 0.0f;
    column->setAnchors({x, 0.5f}, {x, 0.5f});
    column->setPivot({x, 0.5f});
    column->setSize(kBallColumnWidth, kBallsPerColumn * kBallSlot + (kBallsPerColumn - 1) * kBallSpacing);
    column->setLocalPosition(0, kCanvasHeight / 2 - (kTubeTop + kTubeBottom) / 2);
    column->setSpacing(kBallSpacing);
    column->setChildAlignment(engine::Alignment::LOWER_CENTER);
    column->setReverseArrangement(true);
    return column;
}

// Centres a control at height y (from the middle of the controls column).
template <class T>
T* place(engine::Object* column, std::unique_ptr<T> control, float y) {
    T* raw = column->attach(std::move(control));
    raw->setLocalPosition(0, y);
    return raw;
}

// The controls column right of the ball column: powerup, bet, max bet, auto-pick, clear and play from
// top to bottom, all of them below the top bar; the hint bubbles over them and the bet panel, which
// opens over everything, last.
void addControls(KenoGame* game, KenoBoard* board, engine::Object* rightPanel) {
    auto* column = rightPanel->addChild<engine::Object>("TableControls");
    column->setAnchors({0, 0}, {1, 1});
    column->setPivot({1, 0.5f});
    column->setSize(-kBallColumnWidth, 0);

    PowerupButton* powerup = place(column, PowerupButton::createPrefab(), 385);
    powerup->kenoGame = game;

    BetSelectButton* bet = place(column, BetSelectButton::createPrefab(), 228);
    bet->kenoGame = game;

    MaxBetButton* maxBet = place(column, MaxBetButton::createPrefab(), 95);
    maxBet->kenoGame = game;

    AutoPickButton* autoPick = place(column, AutoPickButton::createPrefab(), -20);
    autoPick->kenoGame = game;
    autoPick->kenoBoard = board;

    ClearPicksButton* clear = place(column, ClearPicksButton::createPrefab(), -135);
    clear->kenoGame = game;
    clear->kenoBoard = board;

    PlayButton* play = place(column, PlayButton::createPrefab(), -370);
    play->kenoGame = game;
    play->kenoBoard = board;

    // The bubbles open beside their buttons, over the ball column, which is empty while picking.
    auto bubble = [column](const char* name, const char* text, float y) {
        ControlNotif* notif = column->attach(ControlNotif::createPrefab(name, text, {300, 170}));
        notif->setLocalPosition(-230, y);
        return notif;
    };
    play->notif = bubble("PlayNotif", "Pick some numbers first!", play->localPosition().y + 110);
    play->betNotif = bubble("BetNotif", "Tap BET to change your bet", bet->localPosition().y);
    maxBet->notif = bubble("MaxBetNotif", "Bet lowered to what your coins cover", maxBet->localPosition().y);

    // Under the bet button, inside the controls column: over the controls a bet choice does not need,
    // never over the ball tube beside them or PLAY below.
    std::unique_ptr<engine::Object> panelPrefab = BetSelectButton::createSelectPanel(bet);
    engine::Object* panel = column->attach(std::move(panelPrefab));
    panel->setAnchors({1, 0.5f}, {1, 0.5f});
    panel->setPivot({1, 1});
    panel->setLocalPosition(-5, bet->localPosition().y - bet->size().y / 2);
    bet->selectPanelRect = panel;
}

}  // namespace

std::unique_ptr<KenoGame> KenoGame::createPrefab() {
    auto game = std::make_unique<KenoGame>();
    game->setSize(engine::Canvas::kDefaultReferenceSize);

    auto* canvas = game->addChild<engine::Canvas>("Canvas");
    game->canvas = canvas;

    auto* background = canvas->addChild<engine::Image>("Background");
    background->stretchToParent();
    background->setRaycastTarget(false);
    game->backgroundImage = background;

    auto* left = canvas->addChild<engine::Object>("LeftPanel");
    left->setAnchors({0, 0}, {0, 1});
    left->setPivot({0, 0.5f});
    left->setSize(kPanelWidth, 0);
    auto* right = canvas->addChild<engine::Object>("RightPanel");
    right->setAnchors({1, 0}, {1, 1});
    right->setPivot({1, 0.5f});
    right->setSize(kPanelWidth, 0);
    game->setPanels(left, right);

    auto* challenges = canvas->attach(TimedChallengeNavButton::createPrefab());
    challenges->setAnchors({0, 0}, {0, 0});
    challenges->setLocalPosition(TimedChallengeNavButton::kSize / 2 + 20, TimedChallengeNavButton::kSize / 2 + 20);

    engine::LayoutGroup* leftGrid = addBallColumn(left, "LeftBallGrid", true);
    engine::LayoutGroup* rightGrid = addBallColumn(right, "RightBallGrid", false);

    // Parked balls are invisible (alpha 0) and wait below the screen.
    auto* pool = canvas->addChild<engine::Object>("BallPool");
    pool->setAnchors({0.5f, 0}, {0.5f, 0});
    pool->setPivot({0.5f, 1});
    pool->setSize(kBallSlot, kBallSlot);
    pool->setLocalPosition(0, -kBallSlot);
    game->setBallContainers(pool, leftGrid, rightGrid);

    std::unique_ptr<KenoBoard> boardPrefab = KenoBoard::createPrefab();
    KenoBoard* board = canvas->attach(std::move(boardPrefab));
    board->setKenoGame(game.get());
    game->setKenoBoard(board);
    addControls(game.get(), board, right);

    // The goals button sits at the top of the left ball column, under the top bar.
    DailyGoalNavButton* goalsButton = left->attach(DailyGoalNavButton::createPrefab());
    goalsButton->setAnchors({0.5f, 1}, {0.5f, 1});
    goalsButton->setPivot({0.5f, 1});
    goalsButton->setLocalPosition(0, -kNavTop);
    AchievementNavButton* achievementsButton = left->attach(AchievementNavButton::createPrefab());
    achievementsButton->setAnchors({0.5f, 1}, {0.5f, 1});
    achievementsButton->setPivot({0.5f, 1});
    achievementsButton->setLocalPosition(0, -kNavTop - AchievementNavButton::kSize - kNavGap);

    MatchedNumbersPanel* matched = MatchedNumbersPanel::buildInto(canvas);
    matched->kenoGame = game.get();
    matched->kenoBoard = board;

    std::vector<KenoBall*> balls;
    for (int i = 0; i < KenoPayouts::DRAWN_NUMBERS; ++i) {
        KenoBall* ball = pool->attach(KenoBall::createPrefab());
        ball->setName("KenoBall" + std::to_string(i));
        ball->setKenoGame(game.get());
        balls.push_back(ball);
    }
    game->setBalls(std::move(balls));

    auto* banner = canvas->addChild<engine::Object>("MiniGameBanner");
    banner->setSize(1400, 300);
    auto* bannerBack = banner->addChild<engine::Image>("Background", "art/keno/minigame_banner.svg");
    bannerBack->stretchToParent();
    bannerBack->setRaycastTarget(false);
    auto* bannerText = banner->addChild<engine::Label>("Text", "BONUS GAME!");
    bannerText->stretchToParent();
    bannerText->setFontSize(120);
    bannerText->setBold(true);
    banner->setActive(false);
    game->miniGameBanner = banner;

    PayoutsNotif* payTable = canvas->attach(PayoutsNotif::createPrefab());
    // Down the left edge between the trophy and the challenges button, over the left ball column
    // (whose balls the board shows too) and the margin beside it: clear of the board and every button.
    const float payTableTop = kCanvasHeight / 2 - (kNavTop + 2 * AchievementNavButton::kSize + kNavGap) - 20;
    const float payTableBottom = -kCanvasHeight / 2 + 20 + TimedChallengeNavButton::kSize + 16;
    payTable->setArea(
        {-engine::Canvas::kDefaultReferenceSize.x / 2 + 16 + PayoutsNotif::kWidth / 2, payTableTop},
        payTableTop - payTableBottom);
    matched->payoutsNotif = payTable;

    RedBallMultiplierBanner* redBanner = canvas->attach(RedBallMultiplierBanner::createPrefab());
    game->redBallMultiplierBanner = redBanner;

    BigWinAnimation* bigWin = canvas->attach(BigWinAnimation::createPrefab());
    bigWin->setKenoGame(game.get());
    game->bigWinAnimation = bigWin;
    return game;
}

void KenoGame::registerPrefab() {
    engine::Assets::instance().registerPrefab(ASSET_PATH, [] { return createPrefab(); });
}
