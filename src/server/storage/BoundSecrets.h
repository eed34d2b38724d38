#pragma once

#include "server/storage/Storage.h"

#include <array>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace server {

// The secret hashes devices have bound, remembered in memory. A device binds its secret once and the
// binding is never changed or removed, on any server sharing the database, so a remembered hash is
// always the stored one; every request checks its secret, and this spares it a database read. Bounded:
// a full shard is emptied and refills from the database. Thread-safe.
class BoundSecrets {
public:
    explicit BoundSecrets(std::size_t capacity = 262'144);

    // The remembered hash of `device`, if any.
    std::optional<SecretHash> find(const std::string& device) const;
    void remember(const std::string& device, const SecretHash& hash);

private:
    static constexpr std::size_t SHARDS = 16;
    struct Shard {
        mutable std::mutex mutex;
        std::unordered_map<std::string, SecretHash> hashes;
    };
    Shard& shardOf(const std::string& device) const;

    std::size_t _perShard;
    mutable std::array<Shard, SHARDS> _shards;
};

}  // namespace server
