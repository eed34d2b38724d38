#pragma once

#include "engine/platform/AnalyticsLog.h"
#include "engine/platform/SandboxAdNetwork.h"
#include "engine/platform/SandboxStore.h"

#include <filesystem>
#include <memory>

struct GameContent;
struct KenoOptions;

// The desktop's stand-ins for the phone's platform services, installed for one run: the sandbox
// store (payments in <data>/sandbox-store.db, receipts signed with a key of its own kept beside it),
// the sandbox ad network and the analytics log. Also installs the game's analytics back end over
// them. Everything is put back when it goes.
class Sandboxes {
public:
    Sandboxes(const KenoOptions& options, const GameContent& content, const std::filesystem::path& dataDir);
    ~Sandboxes();
    Sandboxes(const Sandboxes&) = delete;
    Sandboxes& operator=(const Sandboxes&) = delete;

    engine::SandboxStore& store() { return *_store; }
    engine::SandboxAdNetwork& ads() { return *_ads; }
    engine::AnalyticsLog& analytics() { return *_analytics; }

private:
    std::unique_ptr<engine::SandboxStore> _store;
    std::unique_ptr<engine::SandboxAdNetwork> _ads;
    std::unique_ptr<engine::AnalyticsLog> _analytics;
};
