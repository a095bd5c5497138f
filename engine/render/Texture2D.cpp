#include "engine/render/Texture2D.h"

#include "engine/render/FrameFile.h"

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/core/Errors.h"
#include "engine/reflect/Content.h"
#include "engine/reflect/TypeRegistry.h"

namespace Engine {

Color32 Color32::From(const Color& c) {
    auto byte = [](float v) { return static_cast<std::uint8_t>(std::lround(Clamp01(v) * 255.0f)); };
    return {byte(c.r), byte(c.g), byte(c.b), byte(c.a)};
}

Texture2D::Texture2D(int width, int height) {
    Reinitialize(width, height);
}

void Texture2D::Reinitialize(int width, int height) {
    width_ = std::max(1, width);
    height_ = std::max(1, height);
    pixels_.assign(static_cast<std::size_t>(width_) * height_, Color32{});
    ++version_;
}

Color32 Texture2D::GetPixel32(int x, int y) const {
    x = std::clamp(x, 0, width_ - 1);
    y = std::clamp(y, 0, height_ - 1);
    return pixels_[static_cast<std::size_t>(y) * width_ + x];
}

Color Texture2D::GetPixel(int x, int y) const {
    return GetPixel32(x, y).ToColor();
}

void Texture2D::SetPixel32(int x, int y, Color32 c) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    pixels_[static_cast<std::size_t>(y) * width_ + x] = c;
}

void Texture2D::SetPixel(int x, int y, const Color& c) {
    SetPixel32(x, y, Color32::From(c));
}

std::vector<Color> Texture2D::GetPixels() const {
    std::vector<Color> out;
    out.reserve(pixels_.size());
    for (auto& p : pixels_) out.push_back(p.ToColor());
    return out;
}

void Texture2D::SetPixels(const std::vector<Color>& pixels) {
    if (pixels.size() != pixels_.size())
        throw ArgumentError("SetPixels needs " + std::to_string(pixels_.size()) + " pixels, got " +
                                std::to_string(pixels.size()),
                            "pixels");
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels_[i] = Color32::From(pixels[i]);
}

void Texture2D::SetPixels32(const std::vector<Color32>& pixels) {
    if (pixels.size() != pixels_.size())
        throw ArgumentError("SetPixels32 needs " + std::to_string(pixels_.size()) + " pixels, got " +
                                std::to_string(pixels.size()),
                            "pixels");
    pixels_ = pixels;
}

std::shared_ptr<Texture2D> Texture2D::LoadFromFile(const std::string& filePath) {
    int w = 0, h = 0, channels = 0;
    stbi_uc* data = stbi_load(filePath.c_str(), &w, &h, &channels, 4);
    if (!data) {
        const char* why = stbi_failure_reason();
        throw std::runtime_error(filePath + ": cannot read image (" + (why ? why : "unknown reason") + ")");
    }
    auto tex = std::make_shared<Texture2D>(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const stbi_uc* p = data + (static_cast<std::size_t>(h - 1 - y) * w + x) * 4;
            tex->pixels_[static_cast<std::size_t>(y) * w + x] = {p[0], p[1], p[2], p[3]};
        }
    stbi_image_free(data);
    return tex;
}

bool Texture2D::SavePng(const std::string& filePath) const {
    std::vector<std::uint8_t> rows(pixels_.size() * 4);
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            const Color32& c = pixels_[static_cast<std::size_t>(height_ - 1 - y) * width_ + x];
            std::uint8_t* d = rows.data() + (static_cast<std::size_t>(y) * width_ + x) * 4;
            d[0] = c.r, d[1] = c.g, d[2] = c.b, d[3] = c.a;
        }
    return stbi_write_png(filePath.c_str(), width_, height_, 4, rows.data(), width_ * 4) != 0;
}

bool SavePng(const Image& image, const std::string& filePath) {
    if (image.width <= 0 || image.height <= 0 ||
        image.rgba.size() != static_cast<std::size_t>(image.width) * image.height * 4)
        return false;
    return stbi_write_png(filePath.c_str(), image.width, image.height, 4, image.rgba.data(),
                          image.width * 4) != 0;
}

// PNG files become texture assets; a broken file is a content error naming it.
void RegisterPngLoader() {
    Content::RegisterFileLoader(".png", [](const std::string& file) -> std::shared_ptr<Asset> {
        try {
            return Texture2D::LoadFromFile(file);
        } catch (const std::runtime_error& e) {
            throw ContentError(file, "", "", e.what());
        }
    });
}

}  // namespace Engine
