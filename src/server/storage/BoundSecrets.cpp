/*
 * Spreads the hashes over 16 separately locked maps by device, so lookups in different shards do
 * not wait for each other.
 */
#include "server/storage/BoundSecrets.h"

#include <algorithm>
#include <functional>

namespace server {

// The default 262,144 gives 16,384 per shard; a capacity below 16 still gives one each.
BoundSecrets::BoundSecrets(std::size_t capacity) : _perShard(std::max<std::size_t>(1, capacity / SHARDS)) {}

BoundSecrets::Shard& BoundSecrets::shardOf(const std::string& device) const {
    return _shards[std::hash<std::string>{}(device) % SHARDS];
}

std::optional<SecretHash> BoundSecrets::find(const std::string& device) const {
    Shard& shard = shardOf(device);
    std::lock_guard lock(shard.mutex);
    auto it = shard.hashes.find(device);
    if (it == shard.hashes.end()) return std::nullopt;
    return it->second;
}

void BoundSecrets::remember(const std::string& device, const SecretHash& hash) {
    Shard& shard = shardOf(device);
    std::lock_guard lock(shard.mutex);
    // Replacing a known device's entry adds none, so it never empties the shard.
    if (shard.hashes.size() >= _perShard && shard.hashes.find(device) == shard.hashes.end()) shard.hashes.clear();
    shard.hashes.insert_or_assign(device, hash);
}

}  // namespace server
