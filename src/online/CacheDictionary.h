#pragma once

#include "engine/Json.h"
#include "online/CacheItem.h"

#include <map>
#include <string>

// The cache's index: file name → entry. Written as two parallel arrays, "_keys" and "_values".
class CacheDictionary {
public:
    void add(const std::string& key, CacheItem item) { _items[key] = std::move(item); }
    bool remove(const std::string& key) { return _items.erase(key) > 0; }
    bool contains(const std::string& key) const { return _items.count(key) > 0; }
    CacheItem* lookup(const std::string& key);
    void clear() { _items.clear(); }
    std::size_t size() const { return _items.size(); }
    const std::map<std::string, CacheItem>& items() const { return _items; }

    engine::Json toJson() const;
    // Replaces the contents from the two arrays; entries whose key `keep` refuses are left out.
    // False (contents unchanged) when the arrays are missing, of different lengths or do not read.
    template <class Keep>
    bool readJson(const engine::Json& json, Keep keep, std::string* error = nullptr);

private:
    std::map<std::string, CacheItem> _items;
};

template <class Keep>
bool CacheDictionary::readJson(const engine::Json& json, Keep keep, std::string* error) {
    auto fail = [&](const char* why) {
        if (error != nullptr) *error = why;
        return false;
    };
    if (!json.is_object()) return fail("the index is not an object");
    auto keys = json.find("_keys");
    auto values = json.find("_values");
    if (keys == json.end() || values == json.end() || !keys->is_array() || !values->is_array())
        return fail("the index has no _keys and _values arrays");
    if (keys->size() != values->size()) return fail("_keys and _values differ in length");
    std::map<std::string, CacheItem> read;
    for (std::size_t i = 0; i < keys->size(); ++i) {
        if (!(*keys)[i].is_string()) return fail("a key is not a text");
        CacheItem item;
        if (!engine::fromJson((*values)[i], item)) return fail("an entry does not read");
        const std::string key = (*keys)[i].get<std::string>();
        if (keep(key)) read[key] = std::move(item);
    }
    _items = std::move(read);
    return true;
}
