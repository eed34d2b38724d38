#pragma once

#include "ui/AnimatedPopup.h"

#include <functional>
#include <memory>
#include <string>

namespace engine {
class Button;
class Dropdown;
class InputField;
class Label;
class Toggle;
}  // namespace engine

// The support centre: the player's name and e-mail address (with consent to offers), a small FAQ and
// free-text messages to the studio.
class SupportCenterPopup : public velmora::system::AnimatedPopup {
public:
    enum class SupportPage : int {
        HOME = 0,
        UPDATE_NAME = 1,
        UPDATE_EMAIL = 2,
        FAQ = 3,
        SUPPORT_MESSAGE = 4,
        SUPPORT_MESSAGE_SENT = 5,
    };
    static constexpr int kPageCount = 6;
    static constexpr const char* kPrefabPath = "Prefabs/Popups/SupportCenterPopup";
    static constexpr const char* HAS_APPROVED_ADS_KEY = "hasApprovedAds";
    // Longest inputs kept: beyond these a text is a paste gone wrong, not a name or an address.
    static constexpr std::size_t MAX_NAME = 32;
    static constexpr std::size_t MAX_EMAIL = 254;
    static constexpr std::size_t MAX_MESSAGE = 2000;
    // Messages shorter than this are not sent.
    static constexpr std::size_t MIN_MESSAGE = 5;

    static constexpr const char* APPROVED_DISCLAIMER =
        "Your email is not visible to other players. It is only used for support staff to contact you or to "
        "look up "
        "account details and to send new feature updates, coin giveaways and other special offers.";
    static constexpr const char* PLAIN_DISCLAIMER =
        "Your email is not visible to other players. It is only used for support staff to contact you or to "
        "look up "
        "account details.";

    explicit SupportCenterPopup(std::string name = "SupportCenterPopup");

    // Layout references (set by the prefab builder); the panels are indexed by SupportPage.
    engine::Object* panels[kPageCount] = {};
    engine::Button* supportMessageSendButton = nullptr;
    engine::InputField* usernameInputField = nullptr;
    engine::InputField* emailInputField = nullptr;
    engine::InputField* supportMessageInputField = nullptr;
    engine::Label* faqMessageText = nullptr;
    engine::Label* homeUsernameText = nullptr;
    engine::Label* emailDisclaimerText = nullptr;
    engine::Toggle* emailAdsToggle = nullptr;
    engine::Dropdown* faqDropdown = nullptr;

    static void open(SupportPage skipToPage, Action onComplete);

    SupportPage currentPage() const { return _currentPage; }
    bool busy() const { return _busy; }

    void init();
    void showPage(SupportPage page);
    void onBackClicked();
    void onUpdateProfileClick();
    void onFaqClick();
    void onSupportMessageClick();
    void saveName();
    void saveEmail();
    void onEmailAdsToggle(bool approved);
    void onDropdownValueChanged(int index);
    void onMessageChanged();
    void sendSupportMessage();

    // The answer to FAQ question `index`; "" for an index without one.
    static const char* faqAnswer(int index);

    static std::unique_ptr<SupportCenterPopup> createPrefab();
    static void registerPrefab();

protected:
    void closed() override;

private:
    void setOnComplete(Action onComplete) { _onComplete = std::move(onComplete); }
    void messageFailed();

    SupportPage _currentPage = SupportPage::HOME;
    Action _onComplete;
    bool _busy = false;
};

// Shared by the e-mail forms: shows the "Oops!" message for an address that fails the check.
void showInvalidEmailMessage();
