#pragma once

#include "engine/platform/SandboxStore.h"
#include "ui/Popup.h"

#include <memory>
#include <string>

namespace engine {
class Button;
class Label;
}  // namespace engine

// The desktop store's payment sheet: the pack's name and price with Buy and Cancel, drawn over the
// loading overlay the way a phone's store sheet slides over the game. It belongs to the store, not
// to the game's popup list, and is destroyed once answered.
class PaymentSheet : public velmora::system::Popup {
public:
    // Above the loading overlay (800) and the message boxes (500).
    static constexpr int kSortingOrder = 900;

    explicit PaymentSheet(std::string name = "PaymentSheet");

    engine::Label* productText = nullptr;
    engine::Label* priceText = nullptr;
    engine::Button* buyButton = nullptr;
    engine::Button* cancelButton = nullptr;

    // The sheet on screen, or null.
    static PaymentSheet* current();
    // Shows a sheet for the request (the sandbox store's presenter).
    static void present(engine::SandboxStore::SheetRequest request);

    // The sheet presses a button by itself (the sandbox's outcome says which); nobody needs to.
    bool answersByItself() const { return _request.autoAnswer.has_value(); }

    void onBuy();
    void onCancel();
    void close() override;

    static std::unique_ptr<PaymentSheet> createPrefab();

private:
    void answer(bool buy);

    engine::SandboxStore::SheetRequest _request;
    bool _answered = false;
};
