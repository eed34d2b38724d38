#pragma once

#include "engine/platform/Preferences.h"

#include <cstdio>
#include <optional>
#include <string>

// A view of the preference store that notes every profile save in a journal file before handing it
// on: one JSON line {"plays":P,"coins":C,"level":L,"tickets":T} per write of the profile document.
// Because the line comes first, after a crash the stored profile is the save of the last line or,
// when that write did not finish, of the one before it; QA and the reliability tests check exactly
// that. Everything else passes straight through.
class SaveJournal final : public engine::Preferences {
public:
    // Appends to `path`; a journal that cannot be opened is reported and the saves go on unnoted.
    SaveJournal(engine::Preferences& store, const std::string& path);
    ~SaveJournal() override;
    SaveJournal(const SaveJournal&) = delete;
    SaveJournal& operator=(const SaveJournal&) = delete;

    bool isOpen() const { return _file != nullptr; }

    int getInt(const std::string& key, int defaultValue = 0) override;
    void setInt(const std::string& key, int value) override;
    std::string getString(const std::string& key, const std::string& defaultValue = "") override;
    void setString(const std::string& key, const std::string& value) override;
    bool hasKey(const std::string& key) override;
    void deleteKey(const std::string& key) override;
    void deleteAll() override;
    void save() override;
    void beginTransaction() override;
    void commitTransaction() override;
    bool inTransaction() const override;

private:
    void note(const std::string& document);

    engine::Preferences& _store;
    std::FILE* _file = nullptr;
    int _depth = 0;
    // The last profile document written inside the open transaction.
    std::optional<std::string> _pendingNote;
};
