/*
 * Builds the settings popup in code: a framed panel with a title, two rows of four tiles, the
 * version line and a close button. Tiles come from addTile, which creates the button and its parts
 * and returns the parts through a Tile; createPrefab then wires these into the button's own
 * fields. The buttons fill in their status or on/off look later, when they start. registerPrefab
 * ties the builder to the popup's prefab path.
 */
#include "hud/SettingsPopup.h"

#include "engine/Assets.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Label.h"
#include "hud/SettingsAnimationButton.h"
#include "hud/SettingsHowToPlayButton.h"
#include "hud/SettingsNotificationButton.h"
#include "hud/SettingsRateUsButton.h"
#include "hud/SettingsSoundButton.h"
#include "hud/SettingsSpeedButton.h"
#include "hud/SupportButton.h"
#include "ui/PrefabBuilders.h"

using namespace velmora::system::prefab;

namespace {

constexpr float kPanelWidth = 1640;
constexpr float kPanelHeight = 1020;
constexpr engine::Vec2 kTileSize{320, 320};
const engine::Color kGold{1.0f, 0.84f, 0.25f, 1};
const engine::Color kOffRed{1.0f, 0.35f, 0.3f, 1};

// The parts addTile made besides the button. The icon is set on each call, but status and off are
// set only when asked for, so a reused Tile keeps those two from an earlier call. Read them right
// after the call that requested them.
struct Tile {
    engine::Image* icon = nullptr;
    engine::Label* status = nullptr;
    engine::Label* off = nullptr;
};

// A square tile of the settings grid: its face, an icon, a caption and, where the setting has one, a
// status line under the caption.
template <class B>
B* addTile(engine::Object* panel, const std::string& name, const std::string& icon,
           const std::string& caption, engine::Vec2 at, Tile& tile, bool withStatus = false,
           bool withOff = false) {
    auto* button = panel->addChild<B>(name);
    button->setSize(kTileSize);
    button->setLocalPosition(at.x, at.y);
    // The word "template" is required because the type of button depends on B; without it the "<"
    // would parse as less-than.
    button->template addChild<engine::Image>("Background", "art/settings/tile.svg")->stretchToParent();
    tile.icon = button->template addChild<engine::Image>("Icon", icon);
    tile.icon->setSize(160, 160);
    tile.icon->setLocalPosition(0, 50);
    tile.icon->setPreserveAspect(true);
    // A caption with a status line sits higher, at -62 instead of -85, to make room for the status
    // text at -118.
    addText(button, "Caption", caption, {kTileSize.x - 20, 60}, {0, withStatus ? -62.0f : -85.0f},
            {.fontSize = 44, .bold = true, .wrap = false});
    if (withStatus)
        tile.status = addText(button, "StatusText", "", {kTileSize.x - 24, 70}, {0, -118},
                              {.fontSize = 32, .bold = true, .wrap = true, .color = kGold});
    if (withOff) {
        tile.off = addText(button, "OffText", "OFF", {kTileSize.x - 40, 80}, {70, 110},
                           {.fontSize = 50, .bold = true, .wrap = false, .color = kOffRed});
        // Hidden until the button's onSettingsChanged finds its setting off.
        tile.off->setActive(false);
    }
    return button;
}

}  // namespace

std::unique_ptr<SettingsPopup> SettingsPopup::createPrefab() {
    auto popup = std::make_unique<SettingsPopup>();
    auto frame = buildPopupFrame(*popup, {.width = kPanelWidth, .height = kPanelHeight});
    auto* panel = frame.panel;
    addTitle(panel, "Settings", kPanelWidth, 410, 84, kGold);

    // Columns are 370 apart and tiles 320 wide, which leaves a gap of 50. The rows are 170 + 190 =
    // 360 apart, which leaves 40 between them.
    const float xs[] = {-555, -185, 185, 555};
    const float top = 170, bottom = -190;
    // One Tile serves all the addTile calls below, so its pointers must be copied into a button
    // before the next call overwrites them.
    Tile tile;
    auto* sound = addTile<SettingsSoundButton>(panel, "SoundButton", "art/settings/sound_on.svg", "Sound",
                                               {xs[0], top}, tile, false, true);
    sound->soundImage = tile.icon;
    sound->offText = tile.off;
    // The on picture is also the icon the tile was created with, so the two paths should stay
    // equal.
    sound->onSprite = "art/settings/sound_on.svg";
    sound->offSprite = "art/settings/sound_off.svg";

    auto* speed = addTile<SettingsSpeedButton>(panel, "SpeedButton", "art/settings/speed.svg", "Speed",
                                               {xs[1], top}, tile, true);
    speed->statusText = tile.status;

    auto* animation = addTile<SettingsAnimationButton>(panel, "AnimationButton", "art/settings/animation.svg",
                                                       "Balls", {xs[2], top}, tile, true);
    animation->statusText = tile.status;

    auto* notif =
        addTile<SettingsNotificationButton>(panel, "NotificationButton", "art/settings/notif_on.svg",
                                            "Messages", {xs[3], top}, tile, false, true);
    notif->notifImage = tile.icon;
    notif->offText = tile.off;
    notif->onSprite = "art/settings/notif_on.svg";
    notif->offSprite = "art/settings/notif_off.svg";

    addTile<SettingsHowToPlayButton>(panel, "HowToPlayButton", "art/settings/how_to_play.svg", "How to Play",
                                     {xs[0], bottom}, tile);
    addTile<SettingsRateUsButton>(panel, "RateUsButton", "art/settings/rate.svg", "Rate Us", {xs[1], bottom},
                                  tile);
    // The click handlers keep this plain pointer because the unique_ptr is moved out to the caller
    // on return, while the popup object itself stays at the same address.
    SettingsPopup* raw = popup.get();
    // Built by hand, since the tap calls the popup's own sendEmail instead of a button class.
    // Sizes and positions repeat those of an addTile tile without a status line, so a change to
    // either layout has to be made in both.
    auto* mail = addIconButton(panel, "MailButton", "art/settings/tile.svg", kTileSize, {xs[2], bottom});
    auto* mailIcon = mail->addChild<engine::Image>("Icon", "art/settings/mail.svg");
    mailIcon->setSize(160, 160);
    mailIcon->setLocalPosition(0, 50);
    mailIcon->setPreserveAspect(true);
    addText(mail, "Caption", "E-mail Us", {kTileSize.x - 20, 60}, {0, -85},
            {.fontSize = 44, .bold = true, .wrap = false});
    mail->ClickedEvent.add([raw] { raw->sendEmail(); });
    addTile<SupportButton>(panel, "SupportButton", "art/settings/support.svg", "Support", {xs[3], bottom},
                           tile);

    raw->versionText = addText(panel, "VersionText", "v", {600, 60}, {0, -450},
                               {.fontSize = 36, .wrap = false, .color = {0.85f, 0.9f, 1.0f, 0.9f}});

    addCloseButton(panel, {kPanelWidth, kPanelHeight})->ClickedEvent.add([raw] { raw->close(); });
    return popup;
}

void SettingsPopup::registerPrefab() {
    engine::Assets::instance().registerPrefab(kPrefabPath, [] { return createPrefab(); });
}
