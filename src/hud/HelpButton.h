#pragma once

#include "engine/Event.h"
#include "engine/widgets/Button.h"

#include <memory>
#include <string>

// Opens the settings screen, where the how-to-play pages are.
class HelpButton : public engine::Button {
public:
    static constexpr const char* ART = "art/hud/help.svg";

    explicit HelpButton(std::string name = "HelpButton");

    void onClick();

    static std::unique_ptr<HelpButton> createPrefab();

    void awake() override;

private:
    engine::ScopedConnection _clickConnection;
};
