#pragma once

#include "ui/Popup.h"

#include <functional>
#include <memory>
#include <string>

namespace engine {
class Button;
class Label;
}  // namespace engine

namespace velmora::system {

// The generic message box: a title, a message and a confirm button, plus cancel and close buttons
// when the caller wants a choice.
class ErrorPopup : public Popup {
public:
    using OnButton = std::function<void(ErrorPopup*)>;

    static constexpr const char* kPrefabPath = "Prefabs/Popups/ErrorPopup";

    explicit ErrorPopup(std::string name = "ErrorPopup");

    // Layout references (set by the prefab builder).
    engine::Label* messageText = nullptr;
    engine::Label* titleText = nullptr;
    engine::Label* confirmText = nullptr;
    engine::Label* cancelText = nullptr;
    engine::Object* cancelButton = nullptr;
    engine::Object* closeButton = nullptr;
    // The confirm button moves aside when cancel is shown next to it.
    engine::Object* confirmButton = nullptr;
    // Whether a button press closes the box after its callback.
    bool closeOnComplete = true;

    // Opens the box. Without onCancel it has the confirm button only; with it, cancel and close too.
    static void showMessage(const std::string& title, const std::string& message,
                            const std::string& confirmButtonText = "Ok!",
                            const std::string& cancelButtonText = "Cancel", OnButton onConfirm = nullptr,
                            OnButton onCancel = nullptr);

    // Button handlers; presses while the box is already hiding are ignored.
    void onConfirmClick();
    void onCancelClick();

    void close() override;
    void reset() override;

    static std::unique_ptr<ErrorPopup> createPrefab();
    // Registers the builder under kPrefabPath.
    static void registerPrefab();

    static constexpr float kButtonSpacing = 520.0f;

private:
    void bind(const std::string& title, const std::string& message, const std::string& confirmButtonText,
              const std::string& cancelButtonText, OnButton onConfirm, OnButton onCancel);
    void showCancel(bool visible);
    void press(const OnButton& callback);

    OnButton _onConfirm;
    OnButton _onCancel;
    // Counts the messages put in this box, so a button can tell whether its callback replaced the one
    // it belonged to.
    int _messageCount = 0;
};

}  // namespace velmora::system
