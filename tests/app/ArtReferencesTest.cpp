// A sprite path the game names but content/ lacks is drawn as a flat rectangle and logs nothing useful,
// so every art path written in the game's sources and content files is checked against the folder.
#include "app/GameContent.h"
#include "locations/LocationContext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kContent = KENO_CONTENT_DIR;

struct Reference {
    std::string path;
    std::string where;  // file:line, for the failure message
};

bool isPathChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '.' || c == '/' || c == '-';
}

// Quoted paths under art/ ending in .svg. A path closed by an escaped quote is an example inside a
// message, not a reference, and is skipped.
std::vector<std::string> artLiterals(const std::string& line) {
    std::vector<std::string> found;
    for (std::size_t at = line.find("\"art/"); at != std::string::npos; at = line.find("\"art/", at + 1)) {
        std::size_t end = at + 1;
        while (end < line.size() && isPathChar(line[end])) ++end;
        const std::string path = line.substr(at + 1, end - at - 1);
        if (end < line.size() && line[end] == '"' && path.size() > 4 && path.ends_with(".svg"))
            found.push_back(path);
    }
    return found;
}

void scanFile(const fs::path& file, const fs::path& shownFrom, std::vector<Reference>& out) {
    std::ifstream in(file);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        for (std::string& path : artLiterals(line)) {
            out.push_back({std::move(path),
                           fs::relative(file, shownFrom).generic_string() + ":" + std::to_string(number)});
        }
    }
}

std::vector<Reference> scanTree(const fs::path& root, const std::set<std::string>& extensions) {
    std::vector<Reference> refs;
    if (!fs::is_directory(root)) return refs;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file() && extensions.count(entry.path().extension().string()) != 0)
            scanFile(entry.path(), kContent.parent_path(), refs);
    }
    return refs;
}

std::vector<Reference> allReferences() {
    const fs::path tree = kContent.parent_path();
    std::vector<Reference> refs = scanTree(tree / "src", {".cpp", ".h"});
    const std::vector<Reference> apps = scanTree(tree / "apps", {".cpp", ".h"});
    refs.insert(refs.end(), apps.begin(), apps.end());
    // The designers' files name art too (location backgrounds and icons); only the top level holds them.
    for (const auto& entry : fs::directory_iterator(kContent)) {
        if (entry.is_regular_file() && entry.path().extension() == ".json")
            scanFile(entry.path(), tree, refs);
    }
    return refs;
}

}  // namespace

TEST(ArtReferences, TheScanReadsQuotedPathsOnly) {
    const std::vector<std::string> found =
        artLiterals(R"(a("art/keno/ball.svg"), b("art/keno/"), "like \"art/x.svg\"", c("art/ui/coin.svg");)");
    EXPECT_EQ(found, (std::vector<std::string>{"art/keno/ball.svg", "art/ui/coin.svg"}));
}

TEST(ArtReferences, TheScanFindsTheGamesOwnReferences) {
    // Guards the check below against passing because the tree moved and nothing was scanned.
    const std::vector<Reference> refs = allReferences();
    const auto names = [&](const char* path) {
        return std::any_of(refs.begin(), refs.end(), [&](const Reference& r) { return r.path == path; });
    };
    EXPECT_TRUE(names("art/keno/ball.svg"));
    EXPECT_TRUE(names("art/ui/popup_panel.svg"));
}

TEST(ArtReferences, EveryReferencedPictureIsInTheContentFolder) {
    std::set<std::string> reported;
    std::string missing;
    for (const Reference& ref : allReferences()) {
        if (fs::is_regular_file(kContent / ref.path)) continue;
        if (reported.insert(ref.path).second) missing += "\n  " + ref.path + "  (" + ref.where + ")";
    }
    EXPECT_TRUE(missing.empty()) << "referenced but not under " << kContent.string() << ":" << missing;
}

TEST(ArtReferences, EveryLocationPictureIsInTheContentFolder) {
    // Badge pictures are named by the game from each location's sheet folder, so no source spells them
    // out; the shipped file is read with the game's own reader to get every name the lobby will ask for.
    std::ifstream in(kContent / GameContent::LOCATIONS_FILE, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    std::vector<LocationContext> locations;
    std::vector<std::string> errors;
    ASSERT_TRUE(GameContent::parseLocations(text.str(), locations, errors)) << errors.front();
    ASSERT_FALSE(locations.empty());
    std::string missing;
    for (const LocationContext& location : locations) {
        std::vector<std::string> pictures = location.achievementSprites();
        pictures.push_back(location.backgroundImage());
        pictures.push_back(location.iconImage());
        int absent = 0;
        std::string first;
        for (const std::string& picture : pictures) {
            if (picture.empty() || fs::is_regular_file(kContent / picture)) continue;
            if (absent++ == 0) first = picture;
        }
        if (absent > 0) {
            missing += "\n  " + location.displayName() + ": " + first +
                       (absent > 1 ? " and " + std::to_string(absent - 1) + " more" : "");
        }
    }
    EXPECT_TRUE(missing.empty()) << "pictures missing under " << kContent.string() << ":" << missing;
}
