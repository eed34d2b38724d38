#pragma once

#include "engine/Event.h"
#include "engine/Tween.h"
#include "ui/Popup.h"

#include <memory>
#include <string>

namespace engine {
class Button;
class Label;
}  // namespace engine

// What is in the piggy bank (every bet drops tickets in) and the pack that breaks it: buying "piggy1"
// turns every ticket into a coin.
class PiggyPopup : public velmora::system::Popup {
public:
    static constexpr const char* kPrefabPath = "Prefabs/Popups/PiggyPopup";
    static constexpr float kCountSeconds = 0.25f;

    explicit PiggyPopup(std::string name = "PiggyPopup");

    // Layout references (set by the prefab builder).
    engine::Label* amountText = nullptr;
    engine::Label* priceText = nullptr;
    engine::Button* buyButton = nullptr;
    engine::Button* closeButton = nullptr;

    static void open();
    // The buy button.
    void makePurchase();
    void close() override;
    // Counts the label from what it shows to the ticket balance.
    void onTicketsUpdated(int ticketsGained);
    void subscribeToEvents(bool subscribe);

    static std::unique_ptr<PiggyPopup> createPrefab();
    static void registerPrefab();

    void start() override;
    void onDestroy() override;

private:
    bool _subscribedToEvents = false;
    bool _closing = false;
    engine::ScopedConnection _ticketsUpdated;
    engine::TweenHandle _count;
};
