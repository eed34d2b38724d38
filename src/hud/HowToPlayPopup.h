#pragma once

#include "ui/AnimatedPopup.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {
class CanvasGroup;
}
class ExplainingShark;

// The how-to-play pages, turned one by one with the guide shark flipping at every turn. The last page
// has a close button instead of a next one.
class HowToPlayPopup : public velmora::system::AnimatedPopup {
public:
    static constexpr const char* kPrefabPath = "Prefabs/Popups/HowToPlayPopup";

    explicit HowToPlayPopup(std::string name = "HowToPlayPopup");

    ExplainingShark* shark = nullptr;
    std::vector<engine::CanvasGroup*> pages;
    int currentPage = 0;

    static void open();
    // The next button; nothing on the last page.
    void nextPage();
    // Fades the page out, then switches it off.
    void removePage(int page);
    // Switches the page on and fades it in from nothing.
    void showPage(int page);

    // A kept popup opens on its first page again.
    void reset() override;

    static std::unique_ptr<HowToPlayPopup> createPrefab();
    static void registerPrefab();

private:
    void showFirstPage();
};
