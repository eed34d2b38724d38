#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// A decoded picture: straight (not premultiplied) RGBA, 8 bits a channel, rows top to bottom. Made as a
// 1×1 transparent picture; loadImage replaces it when the bytes decode, so a failed decode leaves the
// 1×1 picture, which is how callers recognise one.
class Texture {
public:
    // Pictures larger than this on either side are refused before their pixels are allocated.
    static constexpr int MAX_SIDE = 2048;

    Texture() : _rgba(4, 0) {}
    Texture(int width, int height, std::vector<std::uint8_t> rgba);

    int width() const { return _width; }
    int height() const { return _height; }
    const std::vector<std::uint8_t>& rgba() const { return _rgba; }
    // Bytes of pixel data: 4 × width × height.
    std::size_t rawDataSize() const { return _rgba.size(); }

    // Decodes PNG or JPEG bytes. False (picture left as it was, `error` set) on anything else, on a
    // truncated or corrupt file and on pictures over MAX_SIDE.
    bool loadImage(std::string_view bytes, std::string* error = nullptr);
    // PNG bytes of the picture (empty on failure).
    std::string encodeToPNG() const;

    static std::shared_ptr<Texture> blank() { return std::make_shared<Texture>(); }

private:
    int _width = 1;
    int _height = 1;
    std::vector<std::uint8_t> _rgba;
};

}  // namespace engine
