#pragma once

#include <string>
#include <string_view>
#include <vector>

// The authored texts of the service screens (support centre FAQ, update prompts, save reminder,
// rating prompt) from service.json, and the how-to-play pages from how_to_play.json. A file that is
// missing or refused leaves the built-in texts in place; the loader names file, entry and key of
// every fault.
struct ServiceContent {
    static constexpr const char* SERVICE_FILE = "service.json";
    static constexpr const char* HOW_TO_PLAY_FILE = "how_to_play.json";
    // The FAQ answers the support centre knows are for questions 1 to 4; entry 0 is the prompt.
    static constexpr std::size_t FAQ_ENTRIES = 5;
    static constexpr std::size_t MAX_PAGES = 20;
    static constexpr std::size_t MAX_TEXT = 1000;

    struct Message {
        std::string title;
        std::string text;
        std::string button;
    };
    struct HowToPlayPage {
        std::string title;
        std::string text;
        // An art path under the content folder ("art/how_to_play/page_pick.svg").
        std::string picture;
    };

    std::vector<std::string> faq;
    Message updatePrompt;
    Message updateRewarded;
    Message updateForce;
    Message saveReminder;
    // The rating prompt's pages: the question, the thanks after a yes, the page after a no, rate us.
    std::vector<Message> rater;
    std::vector<HowToPlayPage> howToPlay;

    // The texts the game ships with.
    static ServiceContent defaults();
    // Both files in `dir`; false with one line per fault (out keeps the defaults for a refused file).
    static bool load(const std::string& dir, ServiceContent& out, std::vector<std::string>& errors);
    static bool parseService(std::string_view text, ServiceContent& out, std::vector<std::string>& errors,
                             const std::string& source = SERVICE_FILE);
    static bool parseHowToPlay(std::string_view text, ServiceContent& out, std::vector<std::string>& errors,
                               const std::string& source = HOW_TO_PLAY_FILE);

    // What the screens read: set by the program after loading, the defaults before.
    static const ServiceContent& current();
    static void setCurrent(ServiceContent content);
};
