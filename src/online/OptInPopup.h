#pragma once

#include "ui/AnimatedPopup.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {
class Image;
class InputField;
class Label;
class Toggle;
}  // namespace engine

// Asks a high-level player for an e-mail address, with consent to offers. The consent toggle starts
// switched on; switching it off changes the mascot, greys the special pictures and the save button
// says what the player will get.
class OptInPopup : public velmora::system::AnimatedPopup {
public:
    static constexpr const char* kPrefabPath = "Prefabs/Popups/OptInPopup";
    static constexpr const char* APPROVED_DISCLAIMER =
        "Your email is not visible to other players. It is only used for support staff to contact you or to "
        "look up "
        "account details and to send new feature updates, coin giveaways, and other special offers.";
    static constexpr const char* PLAIN_DISCLAIMER =
        "Your email is not visible to other players. It is only used for support staff to contact you or to "
        "look up "
        "account details.";
    static constexpr const char* APPROVED_SAVE_TEXT = "Looks good! Send me offers!";
    static constexpr const char* PLAIN_SAVE_TEXT = "Save email, don't send offers";

    explicit OptInPopup(std::string name = "OptInPopup");

    engine::InputField* _emailInputField = nullptr;
    engine::Label* _emailDisclaimerText = nullptr;
    engine::Toggle* _emailAdsToggle = nullptr;
    engine::Label* _saveButtonText = nullptr;
    engine::Image* _mascotYesImage = nullptr;
    engine::Image* _mascotNoImage = nullptr;
    std::vector<engine::Image*> _specialImages;
    std::string _grayscaleImageMaterial = "Greyscale";

    static void open(Action onComplete);

    void handleEmailAdsToggle(bool approved);
    void handleSaveButtonClick();
    void handleCloseButtonClick();

    static std::unique_ptr<OptInPopup> createPrefab();
    static void registerPrefab();

protected:
    void closed() override;

private:
    void init(Action onComplete);

    Action _onComplete;
};
