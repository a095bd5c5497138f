// Writing captured frames (Backend::CaptureFrame) to PNG files.
#pragma once

#include <string>

#include "engine/backend/Backend.h"

namespace Engine {

// Writes a frame (rows top to bottom) as a PNG, compressed a row at a time into the file (no copy
// of the frame). False when the image is empty or malformed or the file cannot be written.
bool SavePng(const Image& image, const std::string& filePath);

}  // namespace Engine
