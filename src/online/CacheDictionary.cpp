/*
 * Looks up index entries and writes the index out as two parallel arrays.
 */
#include "online/CacheDictionary.h"

CacheItem* CacheDictionary::lookup(const std::string& key) {
    auto it = _items.find(key);
    // Points into the map, so a caller can change the entry in place; it is valid until that entry
    // is removed or the contents are replaced.
    return it == _items.end() ? nullptr : &it->second;
}

engine::Json CacheDictionary::toJson() const {
    engine::Json keys = engine::Json::array(), values = engine::Json::array();
    // One loop fills both arrays, so that position i in each belongs to the same entry.
    for (const auto& [key, item] : _items) {
        keys.push_back(key);
        values.push_back(engine::toJson(item));
    }
    return engine::Json{{"_keys", std::move(keys)}, {"_values", std::move(values)}};
}
