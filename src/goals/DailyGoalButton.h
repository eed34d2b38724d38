#pragma once

#include "engine/Event.h"
#include "engine/widgets/Button.h"

#include <memory>
#include <vector>

namespace engine {
class Image;
class Label;
}  // namespace engine

// The goals button of the lobby's bottom bar. Its counter shows how many goals are still missing to
// reach fifteen, or "!" in red while a goal waits to be turned in; nothing once fifteen are done.
class DailyGoalButton : public engine::Button {
public:
    static constexpr engine::Color kAlertColor{206 / 255.0f, 33 / 255.0f, 44 / 255.0f, 1};
    static constexpr engine::Color kCountColor{50 / 255.0f, 201 / 255.0f, 30 / 255.0f, 1};

    explicit DailyGoalButton(std::string name = "DailyGoalButton");

    engine::Object* counter = nullptr;
    engine::Image* counterBackground = nullptr;
    engine::Label* counterText = nullptr;

    void bindUI();
    void onClick();
    void start() override;

    static std::unique_ptr<DailyGoalButton> createPrefab();

private:
    std::vector<engine::ScopedConnection> _connections;
};
