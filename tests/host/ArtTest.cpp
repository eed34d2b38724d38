// Every picture the game ships must load and draw with the same librsvg the renderer uses: a file that
// fails here is drawn as a flat rectangle in the game, which nobody notices until a screenshot review.
#include <gtest/gtest.h>

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The host suite does not link the game, so the content folder is found from this file's place in the
// tree unless the environment names another one (as it does for an installed game).
fs::path contentDir() {
    if (const char* env = std::getenv("KENO_CONTENT_DIR"); env != nullptr && *env != '\0') return env;
#ifdef KENO_CONTENT_DIR
    return KENO_CONTENT_DIR;
#else
    return fs::path(__FILE__).parent_path().parent_path().parent_path() / "content";
#endif
}

std::vector<fs::path> shippedArt() {
    std::vector<fs::path> files;
    const fs::path root = contentDir() / "art";
    if (!fs::is_directory(root)) return files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file() && entry.path().extension() == ".svg") files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::string contentPath(const fs::path& file) {
    return fs::relative(file, contentDir()).generic_string();
}

std::string readAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Pictures that are meant to draw nothing (a hit area that must stay invisible).
bool meantToBeEmpty(const std::string& path) {
    return path == "art/ui/alpha_zero.svg";
}

struct Drawn {
    bool ok = false;
    std::string error;
    bool anyPixel = false;
};

// Draws the file the way the renderer does for a stretched image: scaled from its own size to the target.
Drawn draw(RsvgHandle* handle, double intrinsicW, double intrinsicH, int targetW, int targetH) {
    Drawn result;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, targetW, targetH);
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, targetW / intrinsicW, targetH / intrinsicH);
    const RsvgRectangle viewport{0, 0, intrinsicW, intrinsicH};
    GError* error = nullptr;
    result.ok = rsvg_handle_render_document(handle, cr, &viewport, &error) &&
                cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    if (error != nullptr) {
        result.error = error->message;
        g_error_free(error);
    }
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < targetH && !result.anyPixel; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
        for (int x = 0; x < targetW; ++x) {
            if ((row[x] >> 24) != 0) {
                result.anyPixel = true;
                break;
            }
        }
    }
    cairo_surface_destroy(surface);
    return result;
}

}  // namespace

TEST(Art, TheContentFolderHoldsTheGamesPictures) {
    // Guards the tests below against passing on an empty or misplaced folder.
    const std::vector<fs::path> files = shippedArt();
    ASSERT_FALSE(files.empty()) << "no .svg under " << (contentDir() / "art");
    const auto has = [&](const char* path) {
        return std::any_of(files.begin(), files.end(),
                           [&](const fs::path& f) { return contentPath(f) == path; });
    };
    EXPECT_TRUE(has("art/keno/ball.svg"));
    EXPECT_TRUE(has("art/lobby/background.svg"));
}

TEST(Art, EveryPictureParsesHasASizeAndDraws) {
    for (const fs::path& file : shippedArt()) {
        const std::string path = contentPath(file);
        SCOPED_TRACE(path);
        GError* error = nullptr;
        RsvgHandle* handle = rsvg_handle_new_from_file(file.c_str(), &error);
        if (handle == nullptr) {
            ADD_FAILURE() << "does not parse: " << (error != nullptr ? error->message : "unknown error");
            if (error != nullptr) g_error_free(error);
            continue;
        }
        double w = 0, h = 0;
        // Without a size in pixels the renderer cannot stretch the picture to an image's rect.
        const bool sized = rsvg_handle_get_intrinsic_size_in_pixels(handle, &w, &h);
        EXPECT_TRUE(sized && w > 0 && h > 0) << "needs width and height in pixels, got " << w << "x" << h;
        if (sized && w > 0 && h > 0) {
            // Small, and squashed to a square, as a stretched image would be.
            const Drawn drawn = draw(handle, w, h, 48, 48);
            EXPECT_TRUE(drawn.ok) << "does not render: " << drawn.error;
            if (!meantToBeEmpty(path)) {
                EXPECT_TRUE(drawn.anyPixel) << "renders nothing visible";
            }
        }
        g_object_unref(handle);
    }
}

TEST(Art, PicturesStandAloneAndStaySmall) {
    // The art is vector only and self-contained: an outside file or an embedded bitmap would not travel
    // with the content folder or would blur when the picture is rasterised at a phone's size.
    constexpr std::uintmax_t kMaxBytes = 16 * 1024;
    for (const fs::path& file : shippedArt()) {
        const std::string path = contentPath(file);
        SCOPED_TRACE(path);
        const std::string text = readAll(file);
        EXPECT_EQ(text.find("<image"), std::string::npos) << "embeds or links a bitmap";
        EXPECT_EQ(text.find("data:"), std::string::npos) << "embeds data";
        for (std::size_t at = text.find("href=\""); at != std::string::npos;
             at = text.find("href=\"", at + 1)) {
            EXPECT_EQ(text.compare(at + 6, 1, "#"), 0) << "refers outside the file: " << text.substr(at, 60);
        }
        for (std::size_t at = text.find("url("); at != std::string::npos; at = text.find("url(", at + 1)) {
            EXPECT_EQ(text.compare(at + 4, 1, "#"), 0) << "refers outside the file: " << text.substr(at, 60);
        }
        EXPECT_LE(fs::file_size(file), kMaxBytes) << "is larger than a piece of UI art needs to be";
    }
}
