/*
 * Reads whole lines of the analytics file from the saved offset, posts them as JSON and saves the
 * new offset once the post is acknowledged. update() decides when to try, uploadNow() reads and
 * posts, and the reply callbacks clear _inFlight so that the next batch can go. The offset is kept
 * in Preferences, so a restart carries on after the last acknowledged batch.
 */
#include "store/AnalyticsUploader.h"

#include "engine/Json.h"
#include "engine/World.h"
#include "engine/platform/AnalyticsLog.h"
#include "engine/platform/AppInfo.h"
#include "engine/platform/Preferences.h"
#include "online/UUIDManager.h"
#include "online/VelmoraWebServices.h"
#include "profile/UserInfo.h"
#include "util/Utils.h"

#include <charconv>
#include <fstream>
#include <system_error>
#include <utility>

AnalyticsUploader::AnalyticsUploader(std::filesystem::path file, std::string name)
    : engine::Object(std::move(name)), _file(std::move(file)) {}

void AnalyticsUploader::start() {
    // Without an AppInfo the path stays empty, and uploadNow() then returns false.
    if (_file.empty()) {
        if (engine::AppInfo* app = engine::AppInfo::instance())
            _file = app->dataDirectory() / engine::AnalyticsLog::kFileName;
    }
    // The first batch goes a moment after start-up, not in the middle of it.
    _nextAttempt = (world() != nullptr ? world()->time().time : 0) + 5.0;
}

std::int64_t AnalyticsUploader::acknowledgedOffset() const {
    engine::Preferences* prefs = engine::Preferences::instance();
    if (prefs == nullptr) return 0;
    const std::string text = prefs->getString(OFFSET_KEY, "0");
    std::int64_t offset = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), offset);
    // The whole text has to be a non-negative number: "120" gives 120, while "12x" stops short of
    // the end and "-5" is negative, so both give 0 and the file is read from its start.
    return ec == std::errc() && end == text.data() + text.size() && offset >= 0 ? offset : 0;
}

void AnalyticsUploader::setAcknowledgedOffset(std::int64_t offset) {
    if (engine::Preferences* prefs = engine::Preferences::instance())
        prefs->setString(OFFSET_KEY, std::to_string(offset));
}

void AnalyticsUploader::update() {
    if (world() == nullptr || _inFlight || world()->time().time < _nextAttempt) return;
    // Moved on before the login check, so a logged-out player is looked at once per interval and
    // not on each update.
    _nextAttempt = world()->time().time + INTERVAL_SECONDS;
    if (!velmora::data::UserInfo::instance()->loggedIn() || UUIDManager::device().empty()) return;
    uploadNow();
}

bool AnalyticsUploader::uploadNow() {
    if (_inFlight || _file.empty()) return false;
    std::error_code ec;
    const auto size = static_cast<std::int64_t>(std::filesystem::file_size(_file, ec));
    // file_size reports a missing file through ec instead of throwing; there is then nothing to
    // send.
    if (ec) return false;
    std::int64_t offset = acknowledgedOffset();
    if (offset > size) {
        // The file was replaced (cleared by support, a new install): start over on the new one.
        offset = 0;
        setAcknowledgedOffset(0);
    }
    if (offset == size) return false;

    std::ifstream in(_file, std::ios::binary);
    in.seekg(offset);
    std::string chunk(static_cast<std::size_t>(std::min<std::int64_t>(size - offset, MAX_BATCH_BYTES)), '\0');
    in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    // The read may return fewer bytes than asked for; without the resize the '\0' filler would be
    // searched and parsed as text.
    chunk.resize(static_cast<std::size_t>(in.gcount()));

    engine::Json events = engine::Json::array();
    std::size_t consumed = 0;
    while (events.size() < MAX_BATCH_LINES) {
        const std::size_t newline = chunk.find('\n', consumed);
        // Only whole lines: the last one may still be being written.
        if (newline == std::string::npos) break;
        std::string line = chunk.substr(consumed, newline - consumed);
        // Position of the line in the file, not in the chunk: with offset 1000, a first line of 49
        // bytes plus its newline puts the second at 1050.
        const std::int64_t lineOffset = offset + static_cast<std::int64_t>(consumed);
        // Advanced before the checks below, so a skipped line counts as dealt with and is not read
        // again.
        consumed = newline + 1;
        // A line a killed run left torn is skipped; the server would refuse it anyway.
        if (line.empty() || !engine::parseJson(line)) continue;
        events.push_back({{"offset", lineOffset}, {"line", std::move(line)}});
    }
    if (consumed == 0) {
        // One line longer than a whole batch is nothing the game writes; step over it.
        if (chunk.size() == MAX_BATCH_BYTES) {
            const std::size_t newline = chunk.find('\n');
            if (newline == std::string::npos) {
                std::string rest;
                // seekg does nothing on a stream in a failed state, so the flags are cleared
                // first.
                in.clear();
                in.seekg(offset);
                std::getline(in, rest);
                // Reaching the end of the file means the long line has no newline yet, and the
                // offset stays. Otherwise it moves past the line and its newline: from 0, a line
                // of 70,000 bytes gives 70,001.
                if (!in.eof()) setAcknowledgedOffset(offset + static_cast<std::int64_t>(rest.size()) + 1);
            }
        }
        return false;
    }
    const std::int64_t next = offset + static_cast<std::int64_t>(consumed);
    // Nothing but skipped lines: no reply will come to move the offset, so it is moved here, or
    // the same lines would be read on each attempt.
    if (events.empty()) {
        setAcknowledgedOffset(next);
        return false;
    }
    _inFlight = true;
    // Counts posts, so a batch that fails and is sent again counts twice.
    ++_batchesSent;
    engine::Json body = engine::Json::object();
    body["events"] = std::move(events);
    engine::Ref<AnalyticsUploader> self = refAs<AnalyticsUploader>();
    VelmoraWebServices::instance()->postAnalytics(
        engine::dumpJson(body),
        [self, next] {
            AnalyticsUploader* uploader = self.get();
            if (uploader == nullptr) return;
            uploader->_inFlight = false;
            uploader->setAcknowledgedOffset(next);
            // A backlog goes out batch after batch, not one per interval.
            if (uploader->world() != nullptr) uploader->_nextAttempt = uploader->world()->time().time;
        },
        [self](const std::string& code, const std::string& error) {
            Utils::log("analytics upload not taken ({} {}); tried again later", code, error);
            // The offset stays where it was, so the next attempt, at the time update() has already
            // set, reads the same lines again.
            if (AnalyticsUploader* uploader = self.get()) uploader->_inFlight = false;
        });
    return true;
}
