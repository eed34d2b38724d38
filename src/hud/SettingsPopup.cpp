/*
 * Opens the settings popup under its popup id, writes the version text at start and passes the
 * mail button's tap on to the user profile.
 */
#include "hud/SettingsPopup.h"

#include "engine/platform/AppInfo.h"
#include "engine/widgets/Label.h"
#include "profile/UserInfo.h"

using velmora::system::PopupId;

SettingsPopup::SettingsPopup(std::string name) : AnimatedPopup(std::move(name)) {}

void SettingsPopup::open() {
    openAs<SettingsPopup>(PopupId::SETTINGS, [](SettingsPopup* popup) { popup->show(true); });
}

void SettingsPopup::start() {
    AnimatedPopup::start();
    // Replaces the bare "v" that the prefab puts in the label.
    if (versionText != nullptr) versionText->setText("v" + engine::AppInfo::instance()->version());
}

void SettingsPopup::sendEmail() {
    velmora::data::UserInfo::instance()->sendEmail();
}
