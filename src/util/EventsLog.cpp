/*
 * Keeps a single journal file and its clock in file-scope variables shared by the static methods.
 * open() sets both, write() appends to the file, and close() clears them; the file pointer doubles
 * as the on/off state.
 */
#include "util/EventsLog.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <cerrno>

namespace {

std::FILE* gFile = nullptr;
std::function<double()> gGameTime;

}  // namespace

bool EventsLog::open(const std::string& path, std::function<double()> gameTime, std::string* error) {
    // Closing first releases an earlier journal's handle, and means a failed open leaves logging
    // off.
    close();
    gFile = std::fopen(path.c_str(), "w");
    if (gFile == nullptr) {
        if (error != nullptr) *error = std::strerror(errno);
        return false;
    }
    gGameTime = std::move(gameTime);
    return true;
}

void EventsLog::close() {
    if (gFile != nullptr) std::fclose(gFile);
    gFile = nullptr;
    gGameTime = nullptr;
}

bool EventsLog::enabled() {
    return gFile != nullptr;
}

void EventsLog::write(std::string_view ev, const engine::Json& fields) {
    if (gFile == nullptr) return;
    engine::Json line = engine::Json::object();
    // Milliseconds are as fine as a 60 fps frame needs and keep the lines short.
    const double t = gGameTime ? gGameTime() : 0.0;
    // Rounds to three decimals: 12.34567 becomes 12346 / 1000 = 12.346.
    line["t"] = std::round(t * 1000.0) / 1000.0;
    line["ev"] = std::string(ev);
    if (fields.is_object()) {
        // A field named "t" or "ev" would replace the value set above.
        for (auto it = fields.begin(); it != fields.end(); ++it) line[it.key()] = it.value();
    }
    const std::string text = engine::dumpJson(line);
    std::fwrite(text.data(), 1, text.size(), gFile);
    std::fputc('\n', gFile);
    std::fflush(gFile);
}

void EventsLog::credit(std::string_view cause, long long coins, long long powerups) {
    // Checked here as well so that no JSON is built while the journal is off.
    if (gFile == nullptr) return;
    write("credit", engine::Json{{"cause", std::string(cause)}, {"coins", coins}, {"powerups", powerups}});
}
