#include "SaveJournal.h"

#include "engine/Json.h"
#include "engine/Log.h"
#include "profile/UserInfo.h"

#include <fmt/format.h>

SaveJournal::SaveJournal(engine::Preferences& store, const std::string& path) : _store(store) {
    _file = std::fopen(path.c_str(), "a");
    if (_file == nullptr)
        engine::Log::error("keno: the save log {} cannot be opened; saves are not noted", path);
}

SaveJournal::~SaveJournal() {
    if (_file != nullptr) std::fclose(_file);
}

void SaveJournal::note(const std::string& document) {
    if (_file == nullptr) return;
    const std::optional<engine::Json> json = engine::parseJson(document);
    auto number = [&](const char* key) -> long long {
        if (!json || !json->is_object()) return -1;
        auto it = json->find(key);
        return it != json->end() && it->is_number_integer() ? it->get<long long>() : -1;
    };
    // Whether a round is in flight in this save, and whether it is inside its bonus game.
    std::string inFlight;
    if (json && json->is_object()) {
        auto it = json->find("roundInFlight");
        if (it != json->end() && it->is_string()) inFlight = it->get<std::string>();
    }
    const bool inBonus = inFlight.find("\"bonusWinnings\"") != std::string::npos;
    const std::string line =
        fmt::format("{{\"plays\":{},\"coins\":{},\"level\":{},\"tickets\":{},\"inFlight\":{},\"inBonus\":{}}}\n",
                    number("plays"), number("coins"), number("level"), number("tickets"),
                    inFlight.empty() ? "false" : "true", inBonus ? "true" : "false");
    // One write per line, so a kill leaves whole lines behind.
    std::fwrite(line.data(), 1, line.size(), _file);
    std::fflush(_file);
}

int SaveJournal::getInt(const std::string& key, int defaultValue) {
    return _store.getInt(key, defaultValue);
}

void SaveJournal::setInt(const std::string& key, int value) {
    _store.setInt(key, value);
}

std::string SaveJournal::getString(const std::string& key, const std::string& defaultValue) {
    return _store.getString(key, defaultValue);
}

void SaveJournal::setString(const std::string& key, const std::string& value) {
    if (key == velmora::data::UserInfo::kUserInfoKey) {
        // Inside a transaction only the document that is committed can ever be the stored one; its line
        // is written just before the commit, which keeps "the last line or the one before".
        if (_depth > 0) {
            _pendingNote = value;
        } else {
            note(value);
        }
    }
    _store.setString(key, value);
}

void SaveJournal::beginTransaction() {
    ++_depth;
    _store.beginTransaction();
}

void SaveJournal::commitTransaction() {
    if (_depth > 0 && --_depth == 0 && _pendingNote) {
        note(*_pendingNote);
        _pendingNote.reset();
    }
    _store.commitTransaction();
}

bool SaveJournal::inTransaction() const {
    return _store.inTransaction();
}

bool SaveJournal::hasKey(const std::string& key) {
    return _store.hasKey(key);
}

void SaveJournal::deleteKey(const std::string& key) {
    _store.deleteKey(key);
}

void SaveJournal::deleteAll() {
    _store.deleteAll();
}

void SaveJournal::save() {
    _store.save();
}
