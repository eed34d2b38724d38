#pragma once

#include "engine/platform/Preferences.h"

#include <cstddef>
#include <string>
#include <unordered_map>
#include <variant>

namespace engine {

// Preferences that live only as long as the object: the store for tests and the fallback when the
// device file cannot be used.
class MemoryPreferences final : public Preferences {
  public:
    using Value = std::variant<int, std::string>;
    using Values = std::unordered_map<std::string, Value>;

    int getInt(const std::string& key, int defaultValue = 0) override;
    void setInt(const std::string& key, int value) override;
    std::string getString(const std::string& key, const std::string& defaultValue = "") override;
    void setString(const std::string& key, const std::string& value) override;
    bool hasKey(const std::string& key) override;
    void deleteKey(const std::string& key) override;
    void deleteAll() override;
    void save() override {}
    // Counted so tests can see what would have been one device write.
    void beginTransaction() override { ++_depth; }
    void commitTransaction() override {
        if (_depth > 0 && --_depth == 0) ++_commits;
    }
    bool inTransaction() const override { return _depth > 0; }
    int transactionsCommitted() const { return _commits; }

    void set(const std::string& key, Value value) { _values.insert_or_assign(key, std::move(value)); }
    const Values& values() const { return _values; }
    std::size_t size() const { return _values.size(); }

  private:
    Values _values;
    int _depth = 0;
    int _commits = 0;
};

}  // namespace engine
