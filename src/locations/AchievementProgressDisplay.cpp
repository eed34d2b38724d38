/*
 * Keeps a location's progress bar and chest icon in step with its data. start subscribes to player
 * updates and to the two buttons, and each update runs bindUI, which moves the bar and picks the
 * icon. Tapping a closed chest opens the reward popup, and _collected holds the icon on the open
 * chest until that popup's closing callback. The buttons must be wired before start, because null
 * ones get no subscription.
 */
#include "locations/AchievementProgressDisplay.h"

#include "app/GameState.h"
#include "app/MainGame.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Label.h"
#include "locations/AchievementsPopup.h"
#include "profile/UserInfo.h"
#include "rewards/RewardPopup.h"
#include "util/Utils.h"

#include <algorithm>
#include <cmath>

AchievementProgressDisplay::AchievementProgressDisplay(std::string name) : engine::Object(std::move(name)) {}

AchievementProgressDisplay::~AchievementProgressDisplay() = default;

void AchievementProgressDisplay::start() {
    subscribeToEvents(true);
}

void AchievementProgressDisplay::onDestroy() {
    subscribeToEvents(false);
}

void AchievementProgressDisplay::subscribeToEvents(bool subscribe) {
    // Asking for the state already in force does nothing, so a repeated call cannot connect the
    // handlers twice.
    if (subscribe == _subscribedToEvents) return;
    _subscribedToEvents = subscribe;
    if (!subscribe) {
        _userInfoConnection.disconnect();
        _iconClickConnection.disconnect();
        _barClickConnection.disconnect();
        return;
    }
    _userInfoConnection = engine::ScopedConnection(velmora::data::UserInfo::instance()->UserInfoUpdatedEvent,
                                                   [this] { bindUI(); });
    if (iconButton != nullptr) {
        _iconClickConnection = engine::ScopedConnection(iconButton->ClickedEvent, [this] { OnClickIcon(); });
    }
    if (barButton != nullptr) {
        _barClickConnection = engine::ScopedConnection(barButton->ClickedEvent, [this] { onClick(); });
    }
}

void AchievementProgressDisplay::init(const LocationContext& context) {
    _locationContext = context;
    bindUI();
}

// Once the payout counts as collected this turns false, and bindUI falls back to the trophy.
bool AchievementProgressDisplay::showsClosedChest() const {
    return _locationContext.achievementCompletionPercentage() >= 1.0f &&
           !_locationContext.achievementPayoutCollected();
}

void AchievementProgressDisplay::bindUI() {
    setProgressBar(_locationContext.achievementCompletionPercentage());
    // The bar above is still updated while a reward is on screen; only the icon is left as it is.
    if (_collected || iconImage == nullptr) return;
    iconImage->setSprite(showsClosedChest() ? chestClosedSprite : trophySprite);
}

float AchievementProgressDisplay::fillFor(float percentage) {
    // Squeezes 0…1 into the range from 0.011 to 1: 0.5 gives 0.011 + 0.5 × 0.989 = 0.5055. Values
    // outside 0…1 are clamped first.
    return START_FILL_AMOUNT + std::clamp(percentage, 0.0f, 1.0f) * (1.0f - START_FILL_AMOUNT);
}

// Rounds down, so 0.996 becomes 99.6001 and then 99, not 100. Clamping makes 1.2 read as 100.
std::string AchievementProgressDisplay::progressLabel(float percentage) {
    // The small allowance keeps 0.29 at 29 % although 0.29f × 100 is 28.99998.
    const double percent = std::floor(static_cast<double>(std::clamp(percentage, 0.0f, 1.0f)) * 100.0 + 1e-4);
    return Utils::formatAmount(static_cast<long long>(percent)) + "% Complete";
}

void AchievementProgressDisplay::setProgressBar(float percentage) {
    if (progressText != nullptr) progressText->setText(progressLabel(percentage));
    const float target = fillFor(percentage);
    // A fill still running would compete with the new one for the same image. The new tween starts
    // from wherever the bar stands now.
    _fillTween.cancel();
    const velmora::system::MainGame* game = velmora::system::MainGame::instance();
    const bool backFromTable = game != nullptr && game->lastState() == velmora::system::GameState::IN_GAME;
    // The bar jumps straight to its target when there is no image to animate, when the player
    // returns from a game, or when this object is not in a world. _lastPercentage then changes at
    // once; on the animated path it changes on completion.
    if (fillImage == nullptr || backFromTable || world() == nullptr) {
        if (fillImage != nullptr) fillImage->setFillAmount(target);
        _lastPercentage = percentage;
        return;
    }
    _fillTween = engine::Tween::value(this, fillImage->fillAmount(), target, FILL_SPEED_SECONDS)
                     .setName(FILL_TWEEN_NAME)
                     .setOnUpdate([this](float fill) {
                         if (fillImage != nullptr) fillImage->setFillAmount(fill);
                     })
                     .setOnComplete([this, percentage] { _lastPercentage = percentage; });
}

void AchievementProgressDisplay::onClick() {
    AchievementsPopup::open(_locationContext);
}

void AchievementProgressDisplay::OnClickIcon() {
    if (_collected) return;
    if (!showsClosedChest()) {
        AchievementsPopup::open(_locationContext);
        return;
    }
    // Set before the popup opens, so further taps return at the top and an update arriving
    // meanwhile does not replace the open chest.
    _collected = true;
    if (iconImage != nullptr) iconImage->setSprite(chestOpenSprite);
    const AchievementPayout& payout = _locationContext.achievementPayout();
    // The closing callback may run after this display is gone, so it goes through a reference it
    // can test. The paying callback needs only its own copy of the location.
    engine::Ref<AchievementProgressDisplay> self = refAs<AchievementProgressDisplay>();
    const LocationContext context = _locationContext;
    RewardPopup::open(
        payout.coins(), payout.powerups(),
        // Paid even if the lobby went away meanwhile: the player saw the chest open.
        [context] { context.collectAchievementPayout(); },
        [self] {
            if (AchievementProgressDisplay* bar = self.get()) {
                // The flag must be cleared before bindUI, which would otherwise return before
                // choosing the icon.
                bar->_collected = false;
                bar->bindUI();
            }
        });
}
