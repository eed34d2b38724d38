#pragma once

#include "engine/Json.h"

#include <string>

namespace velmora::system {

// How one popup kind is loaded and behaves; authored in content/popups.json (one entry per PopupId,
// in identifier order). The manager owns these records and popups point at them, so a flag changed
// at run time (ignoreCloseAll, destroyOnClose) is seen by every later open and close.
class PopupContext {
public:
    // Marks a context whose identifier was never filled in.
    static constexpr int NOT_SET = -1;
    static constexpr int kDefaultMinSystemMemory = 1024;
    static constexpr float kDefaultGroupDelaySeconds = 0.25f;

    PopupContext() = default;
    PopupContext(std::string filePath, int popupId) : _filePath(std::move(filePath)), _popupId(popupId) {}

    const std::string& filePath() const { return _filePath; }
    int popupId() const { return _popupId; }
    // Megabytes; devices with less memory destroy the popup when it closes.
    int minSystemMemory() const { return _minSystemMemory; }
    float groupDelaySeconds() const { return _groupDelaySeconds; }
    bool setActiveOnActivate() const { return _setActiveOnActivate; }
    bool destroyOnClose() const { return _destroyOnClose; }
    void setDestroyOnClose(bool value) { _destroyOnClose = value; }
    bool destroyOnStateChange() const { return _destroyOnStateChange; }
    bool ignoreGamePlaying() const { return _ignoreGamePlaying; }
    bool ignoreCloseAll() const { return _ignoreCloseAll; }
    void setIgnoreCloseAll(bool value) { _ignoreCloseAll = value; }
    bool closeAllOnOpen() const { return _closeAllOnOpen; }
    void setCloseAllOnOpen(bool value) { _closeAllOnOpen = value; }

    // Authoring and tests; the game itself only changes the three settable flags above.
    void setFilePath(std::string path) { _filePath = std::move(path); }
    void setPopupId(int id) { _popupId = id; }
    void setMinSystemMemory(int megabytes) { _minSystemMemory = megabytes; }
    void setGroupDelaySeconds(float seconds) { _groupDelaySeconds = seconds; }
    void setSetActiveOnActivate(bool value) { _setActiveOnActivate = value; }

    JSON_FIELDS(_filePath, _popupId, _minSystemMemory, _groupDelaySeconds, _setActiveOnActivate,
                _destroyOnClose, _destroyOnStateChange, _ignoreGamePlaying, _ignoreCloseAll, _closeAllOnOpen)

private:
    std::string _filePath;
    int _popupId = NOT_SET;
    int _minSystemMemory = kDefaultMinSystemMemory;
    float _groupDelaySeconds = kDefaultGroupDelaySeconds;
    bool _setActiveOnActivate = false;
    bool _destroyOnClose = false;
    // Kept with the data for the designers; nothing in the game reads these two yet.
    bool _destroyOnStateChange = false;
    bool _ignoreGamePlaying = false;
    bool _ignoreCloseAll = false;
    bool _closeAllOnOpen = true;
};

}  // namespace velmora::system
