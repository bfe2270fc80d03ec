// PNG reading and writing of frames through libpng's simplified interface.
#include "host/png.h"

#include <png.h>

#include <cstring>

namespace host {

bool writePng(const std::string& path, int width, int height, std::span<const uint32_t> pixels)
{
    if (width <= 0 || height <= 0 || pixels.size() != size_t(width) * size_t(height)) return false;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    image.format = PNG_FORMAT_RGBA;
    // Packed pixels lie in memory as R, G, B, A bytes, which is libpng's RGBA layout.
    const int ok = png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr);
    png_image_free(&image);
    return ok != 0;
}

std::optional<pc::Frame> readPng(const std::string& path)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return std::nullopt;
    image.format = PNG_FORMAT_RGBA;
    pc::Frame frame;
    frame.width = int(image.width);
    frame.height = int(image.height);
    frame.pixels.resize(size_t(image.width) * image.height);
    if (!png_image_finish_read(&image, nullptr, frame.pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return std::nullopt;
    }
    return frame;
}

} // namespace host
