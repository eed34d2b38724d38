/*
 * Keeps settings in a hash map whose values are either an int or a string. Both setters go through
 * the same insert-or-assign, so a write replaces the old value together with its type.
 */
#include "engine/platform/MemoryPreferences.h"

namespace engine {

int MemoryPreferences::getInt(const std::string& key, int defaultValue) {
    auto it = _values.find(key);
    if (it == _values.end()) return defaultValue;
    // get_if yields null when the key holds a string, so a type mismatch gives the default instead
    // of throwing.
    const int* value = std::get_if<int>(&it->second);
    return value ? *value : defaultValue;
}

void MemoryPreferences::setInt(const std::string& key, int value) {
    set(key, value);
}

std::string MemoryPreferences::getString(const std::string& key, const std::string& defaultValue) {
    auto it = _values.find(key);
    if (it == _values.end()) return defaultValue;
    const std::string* value = std::get_if<std::string>(&it->second);
    return value ? *value : defaultValue;
}

void MemoryPreferences::setString(const std::string& key, const std::string& value) {
    set(key, value);
}

bool MemoryPreferences::hasKey(const std::string& key) {
    return _values.contains(key);
}

void MemoryPreferences::deleteKey(const std::string& key) {
    _values.erase(key);
}

void MemoryPreferences::deleteAll() {
    _values.clear();
}

}  // namespace engine
