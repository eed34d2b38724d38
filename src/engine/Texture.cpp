/*
 * Turns PNG or JPEG bytes into RGBA pixels and writes pixels back out as PNG. loadImage picks a
 * decoder by the leading signature bytes; both decoders check the side limit after reading the
 * header and fill a local buffer that replaces the picture only once decoding has succeeded.
 * libpng's simplified API reports failure by return value, while libjpeg reports it through a
 * callback that must not return, so the JPEG path is split into two functions around setjmp and
 * longjmp.
 */
#include "engine/Texture.h"

#include <png.h>
// jpeglib.h needs FILE and size_t declared first.
#include <cstdio>
#include <jpeglib.h>

#include <csetjmp>
#include <cstring>

namespace engine {

Texture::Texture(int width, int height, std::vector<std::uint8_t> rgba)
    : _width(width), _height(height), _rgba(std::move(rgba)) {
    // The size_t cast comes first so the product is not computed in int. A 2×2 picture needs
    // exactly 16 bytes; on a mismatch the 1×1 transparent picture takes its place, so the size and
    // the buffer always agree.
    if (_width <= 0 || _height <= 0 || _rgba.size() != std::size_t(_width) * _height * 4) {
        _width = _height = 1;
        _rgba.assign(4, 0);
    }
}

namespace {

bool isPng(std::string_view bytes) {
    return bytes.size() >= 8 && png_sig_cmp(reinterpret_cast<png_const_bytep>(bytes.data()), 0, 8) == 0;
}

bool isJpeg(std::string_view bytes) {
    return bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
           static_cast<unsigned char>(bytes[1]) == 0xD8 && static_cast<unsigned char>(bytes[2]) == 0xFF;
}

bool decodePng(std::string_view bytes, int& width, int& height, std::vector<std::uint8_t>& out, std::string& error) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
        error = image.message;
        return false;
    }
    // Only the header has been read here, so the limit caps the allocation below at 2048 × 2048 ×
    // 4 bytes, which is 16 MiB.
    if (image.width == 0 || image.height == 0 || image.width > Texture::MAX_SIDE || image.height > Texture::MAX_SIDE) {
        error = "picture larger than 2048×2048";
        png_image_free(&image);
        return false;
    }
    image.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        error = image.message;
        png_image_free(&image);
        return false;
    }
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    out = std::move(pixels);
    return true;
}

// The manager must stay the first member: libjpeg only hands back a pointer to it, and onJpegError
// casts that pointer to the whole struct to reach the jump buffer.
struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

extern "C" void onJpegError(j_common_ptr info) {
    auto* error = reinterpret_cast<JpegError*>(info->err);
    (*info->err->format_message)(info, error->message);
    std::longjmp(error->jump, 1);
}

extern "C" void onJpegWarning(j_common_ptr, int) {}

// Plain data only between setjmp and longjmp: nothing with a destructor lives in this frame.
bool decodeJpegInto(const std::string_view bytes, jpeg_decompress_struct& info, JpegError& jerr,
                    std::uint8_t* (*grow)(void*, std::size_t), void* sink, int& width, int& height) {
    // A libjpeg error in any call below lands here a second time with a nonzero value, and the
    // message is already filled in by onJpegError.
    if (setjmp(jerr.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    if (info.image_width == 0 || info.image_height == 0 || info.image_width > Texture::MAX_SIDE ||
        info.image_height > Texture::MAX_SIDE) {
        std::snprintf(jerr.message, sizeof jerr.message, "picture larger than 2048×2048");
        jpeg_destroy_decompress(&info);
        return false;
    }
    // Must be set between reading the header and starting decompression. This libjpeg-turbo format
    // writes opaque alpha, so the rows match the PNG layout.
    info.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&info);
    width = static_cast<int>(info.output_width);
    height = static_cast<int>(info.output_height);
    // The buffer belongs to a vector in decodeJpeg, reached through a plain function pointer, so a
    // longjmp out of the loop below skips no destructor.
    std::uint8_t* pixels = grow(sink, std::size_t(width) * height * 4);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = pixels + std::size_t(info.output_scanline) * width * 4;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

bool decodeJpeg(std::string_view bytes, int& width, int& height, std::vector<std::uint8_t>& out, std::string& error) {
    jpeg_decompress_struct info;
    JpegError jerr;
    std::memset(&info, 0, sizeof info);
    std::memset(&jerr, 0, sizeof jerr);
    // jpeg_std_error fills in every handler, so the two overrides have to come after it.
    info.err = jpeg_std_error(&jerr.manager);
    jerr.manager.error_exit = onJpegError;
    jerr.manager.emit_message = onJpegWarning;
    std::vector<std::uint8_t> pixels;
    auto grow = [](void* sink, std::size_t size) -> std::uint8_t* {
        auto* v = static_cast<std::vector<std::uint8_t>*>(sink);
        v->assign(size, 0);
        return v->data();
    };
    int w = 0, h = 0;
    if (!decodeJpegInto(bytes, info, jerr, grow, &pixels, w, h)) {
        error = jerr.message;
        return false;
    }
    width = w;
    height = h;
    out = std::move(pixels);
    return true;
}

}  // namespace

bool Texture::loadImage(std::string_view bytes, std::string* error) {
    std::string why;
    int w = 0, h = 0;
    std::vector<std::uint8_t> pixels;
    bool ok = false;
    if (isPng(bytes)) ok = decodePng(bytes, w, h, pixels, why);
    else if (isJpeg(bytes)) ok = decodeJpeg(bytes, w, h, pixels, why);
    else why = "neither a PNG nor a JPEG";
    if (!ok) {
        if (error != nullptr) *error = why;
        return false;
    }
    _width = w;
    _height = h;
    _rgba = std::move(pixels);
    return true;
}

std::string Texture::encodeToPNG() const {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(_width);
    image.height = static_cast<png_uint_32>(_height);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // With a null buffer this call only computes the size needed; the second call writes the bytes
    // and sets size to the length used.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, _rgba.data(), 0, nullptr)) return {};
    std::string out(size, '\0');
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, _rgba.data(), 0, nullptr)) return {};
    out.resize(size);
    return out;
}

}  // namespace engine
