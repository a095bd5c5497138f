/*
 * Holds an image in one of two buffers, chosen by format, and lets the CPU copy go when a restore
 * function can bring it back. Pixel reads pass through Restore, which refills a dropped buffer
 * first. Writes that change pixels clear the restore function, since it would bring back the old
 * image. Uploaded drops one texture's copy after upload, while DropCopiesNotUploaded goes through
 * a mutex-guarded list of textures that were given a restore function. Pixel writes leave the
 * version alone, so Apply() must follow them; Reinitialize raises it itself.
 */
#include "engine/render/Texture2D.h"

#include "engine/render/FrameFile.h"

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <unordered_set>

#include "engine/core/Errors.h"
#include "engine/core/Log.h"
#include "engine/reflect/Content.h"
#include "engine/reflect/TypeRegistry.h"

namespace Engine {

Color32 Color32::From(const Color& c) {
    // Clamping comes before the cast, as a value outside 0..255 would wrap in a byte. 0.5 becomes
    // 127.5 and rounds to 128.
    auto byte = [](float v) { return static_cast<std::uint8_t>(std::lround(Clamp01(v) * 255.0f)); };
    return {byte(c.r), byte(c.g), byte(c.b), byte(c.a)};
}

Texture2D::Texture2D(int width, int height) {
    Reinitialize(width, height);
}

// The format has to be set before Reinitialize runs, because that picks the buffer to allocate by
// it.
Texture2D::Texture2D(int width, int height, TextureFormat format) : format_(format) {
    Reinitialize(width, height);
}

// Only the buffer of the current format is filled; the other stays empty. The old image is gone,
// so its restore function goes too. A texture already in the GPU-only list stays there, where
// DropCopiesNotUploaded passes over it for want of a restore function.
void Texture2D::Reinitialize(int width, int height) {
    width_ = std::max(1, width);
    height_ = std::max(1, height);
    const std::size_t n = static_cast<std::size_t>(width_) * height_;
    if (format_ == TextureFormat::Alpha8) {
        pixels_.clear();
        alpha_.assign(n, 0);
    } else {
        pixels_.assign(n, Color32{});
        alpha_.clear();
    }
    dropped_ = false;
    restore_ = nullptr;
    ++version_;
}

namespace {

// The textures given a restore function, for DropCopiesNotUploaded. Never destroyed, so that a
// texture that outlives the statics still finds it.
struct GpuOnlyTextures {
    std::mutex mutex;
    std::unordered_set<const Texture2D*> textures;
};
GpuOnlyTextures& GpuOnly() {
    static auto* all = new GpuOnlyTextures();
    return *all;
}

}  // namespace

// The list holds raw pointers, so a registered texture must leave it before its memory goes.
Texture2D::~Texture2D() {
    if (!registered_) return;
    GpuOnlyTextures& g = GpuOnly();
    std::lock_guard lock(g.mutex);
    g.textures.erase(this);
}

// Drops nothing by itself: the copy goes at the next Uploaded or DropCopiesNotUploaded. The
// texture enters the list once, however often the function is replaced.
void Texture2D::KeepOnGpuOnly(std::function<std::vector<std::uint8_t>()> restore) {
    restore_ = std::move(restore);
    if (restore_ && !registered_) {
        GpuOnlyTextures& g = GpuOnly();
        std::lock_guard lock(g.mutex);
        g.textures.insert(this);
        registered_ = true;
    }
}

void Texture2D::DropCopiesNotUploaded() {
    GpuOnlyTextures& g = GpuOnly();
    std::lock_guard lock(g.mutex);
    for (const Texture2D* t : g.textures)
        if (t->restore_ && !t->dropped_) {
            t->dropped_ = true;
            // Swapping with an empty vector releases the memory, whereas clear() would keep the
            // capacity.
            std::vector<Color32>().swap(t->pixels_);
            std::vector<std::uint8_t>().swap(t->alpha_);
        }
}

// Refills the buffer of the current format from the restore function, which stays set so that the
// copy can be dropped again. A 2x2 image takes 4 bytes as Alpha8 and 16 as RGBA32.
void Texture2D::Restore() const {
    if (!dropped_) return;
    const std::size_t n = static_cast<std::size_t>(width_) * height_;
    std::vector<std::uint8_t> bytes = restore_ ? restore_() : std::vector<std::uint8_t>();
    const std::size_t size = format_ == TextureFormat::Alpha8 ? n : 4 * n;
    bytes.resize(size, 0);  // a restore that comes back short leaves transparent pixels
    if (format_ == TextureFormat::Alpha8) {
        alpha_ = std::move(bytes);
    } else {
        pixels_.resize(n);
        std::memcpy(pixels_.data(), bytes.data(), size);
    }
    // Cleared last, so if the restore function throws, the texture still counts as dropped and the
    // next read tries again.
    dropped_ = false;
}

// The pointer leads into the texture's own buffer, so it holds only until the copy is dropped,
// replaced or resized. Uploaded() may free it, so finish with the pointer before that call.
const std::uint8_t* Texture2D::PixelData() const {
    Restore();
    return format_ == TextureFormat::Alpha8 ? alpha_.data()
                                            : reinterpret_cast<const std::uint8_t*>(pixels_.data());
}

void Texture2D::Uploaded() const {
    // Without a restore function the CPU copy is the only one that can be read back, so it is
    // kept.
    if (!restore_ || dropped_) return;
    dropped_ = true;
    std::vector<Color32>().swap(pixels_);
    std::vector<std::uint8_t>().swap(alpha_);
}

// Returns the member itself, not a snapshot: a later drop of the CPU copy empties the vector
// behind the reference.
const std::vector<Color32>& Texture2D::GetPixels32() const {
    Restore();
    return pixels_;
}

const std::vector<std::uint8_t>& Texture2D::GetAlpha8() const {
    Restore();
    return alpha_;
}

void Texture2D::SetAlpha8(std::vector<std::uint8_t> alpha) {
    const std::size_t n = static_cast<std::size_t>(width_) * height_;
    if (format_ != TextureFormat::Alpha8 || alpha.size() != n)
        throw ArgumentError("SetAlpha8 needs an Alpha8 texture and " + std::to_string(n) + " bytes, got " +
                                std::to_string(alpha.size()),
                            "alpha");
    // Every byte is replaced, so a dropped copy need not be restored first.
    alpha_ = std::move(alpha);
    dropped_ = false;
    restore_ = nullptr;
}

Color32 Texture2D::GetPixel32(int x, int y) const {
    // Must precede the indexing, as a dropped texture has empty buffers.
    Restore();
    x = std::clamp(x, 0, width_ - 1);
    y = std::clamp(y, 0, height_ - 1);
    // Rows follow one another from the bottom: with width 4, pixel (1, 2) is at index 9.
    const std::size_t i = static_cast<std::size_t>(y) * width_ + x;
    return format_ == TextureFormat::Alpha8 ? Color32{255, 255, 255, alpha_[i]} : pixels_[i];
}

Color Texture2D::GetPixel(int x, int y) const {
    return GetPixel32(x, y).ToColor();
}

void Texture2D::SetPixel32(int x, int y, Color32 c) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    // Restore has to run while restore_ is still set; in the other order a dropped image would
    // come back transparent around the one pixel written.
    Restore();
    restore_ = nullptr;  // the pixels are no longer what the restore function gives
    const std::size_t i = static_cast<std::size_t>(y) * width_ + x;
    if (format_ == TextureFormat::Alpha8)
        alpha_[i] = c.a;
    else
        pixels_[i] = c;
}

void Texture2D::SetPixel(int x, int y, const Color& c) {
    SetPixel32(x, y, Color32::From(c));
}

std::vector<Color> Texture2D::GetPixels() const {
    std::vector<Color> out;
    out.reserve(static_cast<std::size_t>(width_) * height_);
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) out.push_back(GetPixel32(x, y).ToColor());
    return out;
}

void Texture2D::SetPixels(const std::vector<Color>& pixels) {
    const std::size_t n = static_cast<std::size_t>(width_) * height_;
    if (pixels.size() != n)
        throw ArgumentError(
            "SetPixels needs " + std::to_string(n) + " pixels, got " + std::to_string(pixels.size()),
            "pixels");
    for (std::size_t i = 0; i < n; ++i)
        SetPixel32(int(i % width_), int(i / width_), Color32::From(pixels[i]));
}

void Texture2D::SetPixels32(const std::vector<Color32>& pixels) {
    const std::size_t n = static_cast<std::size_t>(width_) * height_;
    if (pixels.size() != n)
        throw ArgumentError(
            "SetPixels32 needs " + std::to_string(n) + " pixels, got " + std::to_string(pixels.size()),
            "pixels");
    // The whole image is replaced, so both the dropped state and the old restore function end here
    // without a call to Restore.
    dropped_ = false;
    restore_ = nullptr;
    if (format_ == TextureFormat::Alpha8) {
        alpha_.resize(n);
        for (std::size_t i = 0; i < n; ++i) alpha_[i] = pixels[i].a;
    } else {
        pixels_ = pixels;
    }
}

namespace {

// The pixels of an image file, bottom row first. Throws std::runtime_error naming the file.
std::vector<Color32> DecodeBottomUp(const std::string& filePath, int& w, int& h) {
    int channels = 0;
    // The last argument asks for four channels whatever the file holds, which matches the layout
    // of Color32.
    stbi_uc* data = stbi_load(filePath.c_str(), &w, &h, &channels, 4);
    if (!data) {
        const char* why = stbi_failure_reason();
        throw std::runtime_error(filePath + ": cannot read image (" + (why ? why : "unknown reason") + ")");
    }
    const std::size_t row = static_cast<std::size_t>(w) * 4;
    std::vector<Color32> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    // stb_image gives the top row first, so the rows are copied in reverse: in an image 3 high,
    // row 0 comes from source row 2.
    for (int y = 0; y < h; ++y)
        std::memcpy(reinterpret_cast<std::uint8_t*>(pixels.data()) + static_cast<std::size_t>(y) * row,
                    data + static_cast<std::size_t>(h - 1 - y) * row, row);
    stbi_image_free(data);
    return pixels;
}

}  // namespace

// Sets no restore function, so a texture loaded this way keeps its CPU copy after upload.
std::shared_ptr<Texture2D> Texture2D::LoadFromFile(const std::string& filePath) {
    int w = 0, h = 0;
    std::vector<Color32> pixels = DecodeBottomUp(filePath, w, h);
    return FromPixels32(w, h, std::move(pixels));
}

std::shared_ptr<Texture2D> Texture2D::FromPixels32(int width, int height, std::vector<Color32> pixels) {
    // Later indexing relies on the buffer matching the size exactly, so a mismatch is refused
    // here. The product is taken as size_t to avoid overflowing int.
    if (width < 1 || height < 1 || pixels.size() != static_cast<std::size_t>(width) * height)
        throw ArgumentError("FromPixels32 needs width * height pixels, got " + std::to_string(pixels.size()) +
                                " for " + std::to_string(width) + " x " + std::to_string(height),
                            "pixels");
    auto tex = std::make_shared<Texture2D>();
    tex->width_ = width;
    tex->height_ = height;
    tex->pixels_ = std::move(pixels);
    return tex;
}

// Reads through GetPixel32, so a dropped copy is restored first and an Alpha8 texture is written
// as white with its alpha.
bool Texture2D::SavePng(const std::string& filePath) const {
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(width_) * height_ * 4);
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            const Color32 c = GetPixel32(x, height_ - 1 - y);
            std::uint8_t* d = rows.data() + (static_cast<std::size_t>(y) * width_ + x) * 4;
            d[0] = c.r, d[1] = c.g, d[2] = c.b, d[3] = c.a;
        }
    return stbi_write_png(filePath.c_str(), width_, height_, 4, rows.data(), width_ * 4) != 0;
}

namespace {

// Carries the decoded pixels from the loader's decode step to its make step, which hands them to a
// texture.
struct DecodedImage {
    int width = 0, height = 0;
    std::vector<Color32> pixels;
};

}  // namespace

// PNG files become texture assets, decoded on any thread; a broken file is a content error naming it.
void RegisterPngLoader() {
    auto decode = [](const std::string& file) -> std::shared_ptr<void> {
        auto image = std::make_shared<DecodedImage>();
        try {
            image->pixels = DecodeBottomUp(file, image->width, image->height);
        } catch (const std::runtime_error& e) {
            // Turns the decoder's error into the kind that content loading reports, with the file
            // attached.
            throw ContentError(file, "", "", e.what());
        }
        return image;
    };
    auto make = [](const std::string& file, std::shared_ptr<void> decoded) -> std::shared_ptr<Asset> {
        // The void pointer carries no type, so this cast must name the type that decode creates.
        // The pixels are moved out below, so a decoded image serves for one texture.
        auto& image = *std::static_pointer_cast<DecodedImage>(decoded);
        auto texture = Texture2D::FromPixels32(image.width, image.height, std::move(image.pixels));
        // Art is drawn, seldom read: once on the GPU its pixels are read again from the file only
        // if something asks for them.
        texture->KeepOnGpuOnly([file] {
            int w = 0, h = 0;
            try {
                // Decoding the same way as the first load keeps the bytes in the bottom-up RGBA
                // order that Restore expects.
                std::vector<Color32> pixels = DecodeBottomUp(file, w, h);
                std::vector<std::uint8_t> bytes(pixels.size() * 4);
                std::memcpy(bytes.data(), pixels.data(), bytes.size());
                return bytes;
            } catch (const std::runtime_error& e) {
                Log::Info(std::string("render: ") + e.what() + "; its pixels read as transparent");
                // An empty result is padded with zeros by Restore, so a file that has since become
                // unreadable gives a transparent picture and not an exception in the middle of a
                // read.
                return std::vector<std::uint8_t>();
            }
        });
        return texture;
    };
    Content::RegisterFileLoader(".png", decode, make);
}

}  // namespace Engine
