#pragma once

#include "ui/Popup.h"
#include "wire/Broadcast.h"

#include <cstddef>
#include <memory>
#include <string>

namespace engine {
class Label;
}

// Shows a broadcast from the studio and credits its gift when it is filled, before the player closes
// it. A broadcast that arrives while another is on screen (or loading) waits and follows it, so no
// claimed gift is dropped.
class BroadcastPopup : public velmora::system::Popup {
public:
    static constexpr const char* kPrefabPath = "Prefabs/Popups/BroadcastPopup";

    explicit BroadcastPopup(std::string name = "BroadcastPopup");
    ~BroadcastPopup() override;

    // Layout references (set by the prefab builder).
    engine::Label* responseText = nullptr;
    engine::Label* coinText = nullptr;
    engine::Label* powerupText = nullptr;
    engine::Object* coinAttachment = nullptr;
    engine::Object* powerupAttachment = nullptr;

    // Opens popup BROADCAST for the broadcast. onClose runs once after it has closed. onCredited runs
    // once the gift has been added to the profile (right after filling); callers that want the gift on
    // the server at once save there. Without a popup manager or prefab the gift is credited directly,
    // then onCredited and onClose run.
    static void open(const wire::Broadcast& broadcast, Action onClose = nullptr, Action onCredited = nullptr);

    // Puts the message in and credits the positive amounts of the attachment, once per broadcast shown.
    void parseBroadcast();
    void close() override;
    void reset() override;
    // The close button.
    void onCloseClick();

    const wire::Broadcast& broadcast() const { return _broadcast; }

    // Broadcasts waiting for the one on screen.
    static std::size_t queuedCount();
    // Forgets the waiting broadcasts without crediting them (tests).
    static void clearQueue();

    static std::unique_ptr<BroadcastPopup> createPrefab();
    static void registerPrefab();

private:
    void setBroadcast(const wire::Broadcast& broadcast, Action onClose, Action onCredited);

    wire::Broadcast _broadcast;
    Action _onClose;
    Action _onCredited;
    // Set when a broadcast is stored, cleared when its gift has been credited.
    bool _giftPending = false;
    bool _closing = false;
};
