/*
 * Forwards the preference calls to an in-memory store and, when a string is written under the
 * profile key, also appends its text to a list that a test can read back write by write.
 */
#pragma once

#include "engine/platform/MemoryPreferences.h"
#include "engine/platform/Preferences.h"
#include "profile/UserInfo.h"

#include <string>
#include <vector>

// Every profile document written to the device, in order: the states a kill -9 can leave.
class JournalPreferences : public engine::Preferences {
public:
    int getInt(const std::string& k, int d = 0) override { return _store.getInt(k, d); }
    void setInt(const std::string& k, int v) override { _store.setInt(k, v); }
    std::string getString(const std::string& k, const std::string& d = "") override {
        return _store.getString(k, d);
    }
    void setString(const std::string& k, const std::string& v) override {
        _store.setString(k, v);
        // Appended without comparing, so two equal writes give two entries; deleting the key
        // leaves the list as it is.
        if (k == velmora::data::UserInfo::kUserInfoKey) documents.push_back(v);
    }
    bool hasKey(const std::string& k) override { return _store.hasKey(k); }
    void deleteKey(const std::string& k) override { _store.deleteKey(k); }
    void deleteAll() override { _store.deleteAll(); }
    void save() override {}

    std::vector<std::string> documents;

private:
    engine::MemoryPreferences _store;
};
