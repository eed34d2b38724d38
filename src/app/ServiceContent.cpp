/*
 * Holds the texts of the service screens and the how-to-play pages and fills them from two JSON
 * files. load() hands each file it can read to its parser, which adds a line per fault to the
 * shared error list and changes the target only when it found none. The screens read the result
 * through current(), which gives the built-in texts until setCurrent() replaces them. The service
 * parser overwrites parts of what the target already holds, so the target has to start from
 * defaults() or another full set.
 */
#include "app/ServiceContent.h"

#include "app/ContentDirectory.h"
#include "engine/Json.h"

#include <fstream>
#include <optional>
#include <sstream>

namespace {

using engine::Json;

// The one copy that current() and setCurrent() share. It is built on the first call, so the
// built-in texts are there even when nothing has been loaded yet.
ServiceContent& installed() {
    static ServiceContent content = ServiceContent::defaults();
    return content;
}

// Reads one required text; a fault names the source, where in it and the key.
bool readText(const Json& object, const char* key, std::string& out, const std::string& where,
              std::vector<std::string>& errors, bool mayBeEmpty = false) {
    const auto it = object.find(key);
    if (it == object.end()) {
        errors.push_back(where + ": " + key + ": missing");
        return false;
    }
    if (!it->is_string()) {
        errors.push_back(where + ": " + key + ": expected a text, got " + std::string(it->type_name()));
        return false;
    }
    const std::string value = it->get<std::string>();
    if (value.empty() && !mayBeEmpty) {
        errors.push_back(where + ": " + key + ": must not be empty");
        return false;
    }
    // size() counts bytes, so a letter that takes two bytes in UTF-8 uses up two of the 1000. A
    // text of exactly 1000 still passes.
    if (value.size() > ServiceContent::MAX_TEXT) {
        errors.push_back(where + ": " + key + ": longer than " + std::to_string(ServiceContent::MAX_TEXT) +
                         " characters");
        return false;
    }
    // Written only after every check, so a refused text leaves the caller's old value alone.
    out = value;
    return true;
}

// Reads the three texts of one message object. The key becomes part of the place a fault names, as
// in "service.json: updatePrompt: title: missing". Texts read before or after a faulty one are
// still written to out, so the caller passes a working copy.
bool readMessage(const Json& parent, const char* key, ServiceContent::Message& out, const std::string& source,
                 std::vector<std::string>& errors) {
    const auto it = parent.find(key);
    const std::string where = source + ": " + key;
    if (it == parent.end() || !it->is_object()) {
        errors.push_back(where + ": expected an object with title, text and button");
        return false;
    }
    bool ok = readText(*it, "title", out.title, where, errors);
    // The read stands to the left of && so that it runs even after an earlier fault; the other way
    // round, a bad title would hide faults in the text and the button.
    ok = readText(*it, "text", out.text, where, errors) && ok;
    ok = readText(*it, "button", out.button, where, errors) && ok;
    return ok;
}

// Art is looked up under the content folder; a path that could leave it, or is not our SVG art, is a typo.
bool isArtPath(const std::string& path) {
    // "art/.svg" is 8 characters long, so the length test asks for at least one character between
    // the folder and the ending.
    return path.rfind("art/", 0) == 0 && path.size() > 8 && path.compare(path.size() - 4, 4, ".svg") == 0 &&
           path.find("..") == std::string::npos && path.find('\\') == std::string::npos;
}

}  // namespace

// Nothing checks these texts at run time. The rater list must keep its four pages, because
// parseService() writes into them by index.
ServiceContent ServiceContent::defaults() {
    ServiceContent c;
    c.faq = {"Choose a question", "The game is slow or stops", "I did not get my purchase",
             "Do I have to buy coins?", "I have a new phone or tablet"};
    c.updatePrompt = {"Update Available", "A new version of Velmora Keno is ready with fixes and new fun!",
                      "Update"};
    c.updateRewarded = {
        "Free Coins Update!",
        "Update now and collect <color=yellow><b>100 Free Coins</b></color> when you come back!", "Update"};
    c.updateForce = {"Update Required", "This version is no longer supported. Please update to keep playing.",
                     "Update"};
    c.saveReminder = {"Save Your Progress!",
                      "Add your e-mail address in the support centre so we can always find your account.",
                      "Support Center"};
    // parseService() takes only title and text for these pages, so the button texts given here
    // stay in use after a file is loaded.
    c.rater = {{"Having Fun?", "Are you enjoying Velmora Keno?", ""},
               {"Thank You!",
                "Here are <color=yellow><b>500 Coins</b></color> for you! Would you rate us too?", "Rate"},
               {"We're Sorry!", "Tell us what we can do better and we will make it right.", "Contact Us"},
               {"Rate Us!", "Your stars help other players find Velmora Keno.", "Rate"}};
    c.howToPlay = {{"How to Play", "Pick up to 10 numbers on the board, set your bet and press Play.",
                    "art/how_to_play/page_pick.svg"}};
    return c;
}

// Checks the whole file before it gives up, so one run lists the faults of all sections; only text
// that is not a JSON object ends it early.
bool ServiceContent::parseService(std::string_view text, ServiceContent& out,
                                  std::vector<std::string>& errors, const std::string& source) {
    std::string error;
    const std::optional<Json> json = engine::parseJson(text, &error);
    if (!json || !json->is_object()) {
        errors.push_back(source + ": not a JSON object" + (error.empty() ? "" : " (" + error + ")"));
        return false;
    }
    // The list may already hold faults from elsewhere, so success is judged by whether it grew.
    // With 2 lines on entry, 2 lines at the end mean the file is accepted and 3 mean it is
    // refused.
    const std::size_t before = errors.size();
    // The sections are read into a copy, so a file with a fault halfway through changes nothing in
    // out. The copy also carries over what this file does not set, such as the how-to-play pages.
    ServiceContent read = out;
    const auto faq = json->find("faq");
    if (faq == json->end() || !faq->is_array() || faq->size() != FAQ_ENTRIES) {
        errors.push_back(source + ": faq: expected " + std::to_string(FAQ_ENTRIES) +
                         " texts (entry 0 the prompt, then the questions)");
    } else {
        read.faq.clear();
        for (std::size_t i = 0; i < faq->size(); ++i) {
            const Json& entry = (*faq)[i];
            // A bad entry is reported but not added, which leaves the list short. That list never
            // reaches out, because the reported fault makes the function return false.
            if (!entry.is_string() || entry.get<std::string>().empty() ||
                entry.get<std::string>().size() > MAX_TEXT)
                errors.push_back(source + ": faq: entry " + std::to_string(i) +
                                 ": expected a non-empty text");
            else
                read.faq.push_back(entry.get<std::string>());
        }
    }
    // The results can be ignored here: a failed read has added to errors, and the size check at
    // the end catches it.
    readMessage(*json, "updatePrompt", read.updatePrompt, source, errors);
    readMessage(*json, "updateRewarded", read.updateRewarded, source, errors);
    readMessage(*json, "updateForce", read.updateForce, source, errors);
    readMessage(*json, "saveReminder", read.saveReminder, source, errors);
    const auto rater = json->find("rater");
    if (rater == json->end() || !rater->is_array() || rater->size() != 4) {
        errors.push_back(source + ": rater: expected 4 pages (question, thanks, sorry, rate us)");
    } else {
        for (std::size_t i = 0; i < 4; ++i) {
            const std::string where = source + ": rater: entry " + std::to_string(i);
            const Json& page = (*rater)[i];
            if (!page.is_object()) {
                errors.push_back(where + ": expected an object");
                continue;
            }
            readText(page, "title", read.rater[i].title, where, errors);
            readText(page, "text", read.rater[i].text, where, errors);
        }
    }
    if (errors.size() != before) return false;
    out = std::move(read);
    return true;
}

// Replaces the page list as a whole and leaves the other texts in out untouched. Unlike the
// service file, a wrong page count ends the parse at once, before any single page is looked at.
bool ServiceContent::parseHowToPlay(std::string_view text, ServiceContent& out,
                                    std::vector<std::string>& errors, const std::string& source) {
    std::string error;
    const std::optional<Json> json = engine::parseJson(text, &error);
    if (!json || !json->is_object()) {
        errors.push_back(source + ": not a JSON object" + (error.empty() ? "" : " (" + error + ")"));
        return false;
    }
    const auto pages = json->find("pages");
    if (pages == json->end() || !pages->is_array() || pages->empty() || pages->size() > MAX_PAGES) {
        errors.push_back(source + ": pages: expected 1 to " + std::to_string(MAX_PAGES) + " pages");
        return false;
    }
    const std::size_t before = errors.size();
    std::vector<HowToPlayPage> read;
    for (std::size_t i = 0; i < pages->size(); ++i) {
        const std::string where = source + ": pages: entry " + std::to_string(i);
        const Json& page = (*pages)[i];
        if (!page.is_object()) {
            errors.push_back(where + ": expected an object");
            continue;
        }
        HowToPlayPage p;
        readText(page, "title", p.title, where, errors);
        readText(page, "text", p.text, where, errors);
        // The path is judged only when the text itself was read, so a missing picture gives one
        // fault and not a second one about an empty path.
        if (readText(page, "picture", p.picture, where, errors) && !isArtPath(p.picture))
            errors.push_back(where + ": picture: expected an SVG under art/, got \"" + p.picture + "\"");
        // A page with a fault is added as well; the size check below then drops the whole list.
        read.push_back(std::move(p));
    }
    if (errors.size() != before) return false;
    out.howToPlay = std::move(read);
    return true;
}

// The two files are judged apart. With a refused service.json and a good how_to_play.json, out
// gets the new pages, keeps its old service texts, and the result is false.
bool ServiceContent::load(const std::string& dir, ServiceContent& out, std::vector<std::string>& errors) {
    bool ok = true;
    // The game ships with these texts built in, so a folder without the files still plays; a file that
    // is there has to be right.
    if (std::optional<std::string> text = ContentDirectory::readFile(ContentDirectory::join(dir, SERVICE_FILE)))
        ok = parseService(*text, out, errors) && ok;
    if (std::optional<std::string> text = ContentDirectory::readFile(ContentDirectory::join(dir, HOW_TO_PLAY_FILE)))
        ok = parseHowToPlay(*text, out, errors) && ok;
    return ok;
}

const ServiceContent& ServiceContent::current() {
    return installed();
}

// Assigns into the shared object, so a reference from current() stays valid and shows the new
// texts. References to single strings or pages inside its lists may not survive the call.
void ServiceContent::setCurrent(ServiceContent content) {
    installed() = std::move(content);
}
