#pragma once

#include "engine/Event.h"
#include "engine/widgets/Button.h"

#include <string>

// One button of the settings screen: it shows the setting it stands for when it starts and whenever
// the settings change, and changes that setting when tapped.
class SettingsButton : public engine::Button {
public:
    explicit SettingsButton(std::string name);
    ~SettingsButton() override;

    virtual void onClick() = 0;
    // Re-reads the setting and shows it.
    virtual void onSettingsChanged() {}

    void start() override;
    void onDestroy() override;

protected:
    void subscribeToEvents(bool subscribe);

    bool _subscribedToEvents = false;

private:
    engine::ScopedConnection _clickConnection;
    engine::ScopedConnection _settingsConnection;
};
