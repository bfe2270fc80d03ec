// PNG files of presented frames: screenshots, and the reviewed pictures pixel tests compare against.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/video.h"

namespace host {

// Writes width × height packed RGBA pixels (pc::packRgba) as an 8-bit RGBA PNG. False when the file
// cannot be written or the pixel count does not match.
bool writePng(const std::string& path, int width, int height, std::span<const uint32_t> pixels);

// Reads any PNG as packed RGBA pixels; nothing when the file is missing or not a PNG.
std::optional<pc::Frame> readPng(const std::string& path);

} // namespace host
