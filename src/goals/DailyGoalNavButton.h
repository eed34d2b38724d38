#pragma once

#include "engine/Event.h"
#include "engine/widgets/Button.h"

#include <memory>
#include <vector>

// The goals button at the table; its alert shows while a goal waits to be turned in.
class DailyGoalNavButton : public engine::Button {
public:
    explicit DailyGoalNavButton(std::string name = "DailyGoalNavButton");

    engine::Object* alertIcon = nullptr;

    void bindUI();
    void onClick();
    void start() override;

    static std::unique_ptr<DailyGoalNavButton> createPrefab();

private:
    std::vector<engine::ScopedConnection> _connections;
};
