// Writing captured frames (Backend::CaptureFrame) to PNG files.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/backend/Backend.h"

namespace Engine {

// Writes a frame (rows top to bottom) as a PNG, compressed a row at a time into the file (no copy
// of the frame). False when the image is empty or malformed or the file cannot be written.
bool SavePng(const Image& image, const std::string& filePath);
// The same for a frame given a row at a time: `rowAt(y)` for y = 0 (the top row) to height - 1,
// in order, returns that row's width * 4 bytes (valid until the next call), or null to give up.
bool SavePng(int width, int height, const std::function<const std::uint8_t*(int y)>& rowAt,
             const std::string& filePath);

}  // namespace Engine
