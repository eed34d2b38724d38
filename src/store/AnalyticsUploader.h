#pragma once

#include "engine/Object.h"

#include <cstdint>
#include <filesystem>
#include <string>

// Ships the device's analytics file to the game server: the lines after the last acknowledged
// offset, in batches, one request at a time, every INTERVAL_SECONDS while the player is logged in
// (and straight on while a backlog remains). The offset moves only when the server has the batch, so
// a lost reply sends the batch again and the server stores it once. Reading a batch is a small
// sequential read; nothing here waits on the network.
class AnalyticsUploader : public engine::Object {
public:
    static constexpr const char* OFFSET_KEY = "AnalyticsUploadOffset";
    static constexpr double INTERVAL_SECONDS = 30.0;
    static constexpr std::size_t MAX_BATCH_BYTES = 64 * 1024;
    static constexpr std::size_t MAX_BATCH_LINES = 200;

    // Empty: analytics.jsonl in the application's data directory.
    explicit AnalyticsUploader(std::filesystem::path file = {}, std::string name = "AnalyticsUploader");

    const std::filesystem::path& file() const { return _file; }
    // Bytes of the file the server has acknowledged.
    std::int64_t acknowledgedOffset() const;
    bool uploading() const { return _inFlight; }
    int batchesSent() const { return _batchesSent; }

    // Sends the next batch now; false when there is nothing new or a batch is already out.
    bool uploadNow();

    void start() override;
    void update() override;

private:
    void setAcknowledgedOffset(std::int64_t offset);

    std::filesystem::path _file;
    double _nextAttempt = 0;
    bool _inFlight = false;
    int _batchesSent = 0;
};
