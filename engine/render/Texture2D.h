// Texture2D: a writable RGBA image with 8 bits per channel, kept on the CPU and uploaded to the
// GPU by the renderer whenever Apply() has been called since the last upload.
//
// An Alpha8 texture holds one byte per pixel and draws as white with that alpha: a font atlas,
// at a quarter of the memory on both sides. A texture kept on the GPU only (KeepOnGpuOnly) drops
// its CPU copy once the device has uploaded it, and makes it again from its restore function
// when it is needed once more (a new GL context, a second device, a pixel read). Font atlases
// and PNG content textures are kept so. Writing pixels makes a texture keep its CPU copy again
// (the restore function would no longer give what it holds).
//
// Pixel (0, 0) is the bottom-left corner; rows run upwards, as texture coordinates do. PNG files
// are flipped on load so that a picture shows upright. PNG files under the content folders load
// as Texture2D assets: {"asset": "art/coin.png"}.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/reflect/Asset.h"

namespace Engine {

// A colour with one byte per channel.
struct Color32 {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Color32&) const = default;
    static Color32 From(const Color& c);
    Color ToColor() const { return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f}; }
};

enum class FilterMode { Point, Bilinear };
enum class TextureFormat { RGBA32, Alpha8 };

class Texture2D : public Asset {
  public:
    Texture2D() = default;
    // A texture of the given size, every pixel transparent black. Sizes below 1 become 1.
    Texture2D(int width, int height);
    Texture2D(int width, int height, TextureFormat format);

    int width() const { return width_; }
    int height() const { return height_; }
    TextureFormat format() const { return format_; }
    FilterMode filterMode = FilterMode::Bilinear;

    // Out-of-range coordinates are clamped to the edge. An Alpha8 texture reads as (1, 1, 1, a)
    // and keeps only the alpha of what is written.
    Color GetPixel(int x, int y) const;
    Color32 GetPixel32(int x, int y) const;
    // Out-of-range writes are ignored. Channels are clamped to [0, 1].
    void SetPixel(int x, int y, const Color& c);
    void SetPixel32(int x, int y, Color32 c);
    // Whole-image access in row order, bottom row first; the size must be width * height
    // (throws ArgumentError otherwise).
    std::vector<Color> GetPixels() const;
    void SetPixels(const std::vector<Color>& pixels);
    // RGBA32 only (empty for an Alpha8 texture, whose bytes GetAlpha8 gives).
    const std::vector<Color32>& GetPixels32() const;
    void SetPixels32(const std::vector<Color32>& pixels);
    // Alpha8 only: one byte per pixel, bottom row first; the size must be width * height.
    const std::vector<std::uint8_t>& GetAlpha8() const;
    void SetAlpha8(std::vector<std::uint8_t> alpha);
    // Changes the size; the pixels become transparent black.
    void Reinitialize(int width, int height);

    // Drops the CPU copy once the device has uploaded the pixels. `restore` gives them back (the
    // bytes of the whole image, as GetAlpha8 or GetPixels32 would) whenever they are needed again.
    // Any later pixel write (SetPixel..., SetAlpha8, Reinitialize) ends this.
    void KeepOnGpuOnly(std::function<std::vector<std::uint8_t>()> restore);
    bool hasCpuCopy() const { return !dropped_; }
    // Drops the CPU copy of every texture kept on the GPU only that still holds one: those no
    // device has uploaded yet, such as pictures that nothing loaded draws so far (the shop's,
    // before it opens). Each is made again from its restore function when it is drawn or read.
    // The device calls it once the scenes it readies are uploaded (GraphicsDevice::Prepare).
    static void DropCopiesNotUploaded();
    ~Texture2D() override;
    Texture2D(const Texture2D&) = delete;
    Texture2D& operator=(const Texture2D&) = delete;
    // For the graphics device: the bytes to upload (1 or 4 per pixel by format, bottom row first),
    // made again first if they were dropped; and the call once they are on the GPU.
    const std::uint8_t* PixelData() const;
    void Uploaded() const;

    // Marks the pixels for upload at the next frame drawn.
    void Apply() { ++version_; }
    unsigned version() const { return version_; }

    // Reads a PNG (or any format stb_image knows). Throws std::runtime_error naming the file.
    static std::shared_ptr<Texture2D> LoadFromFile(const std::string& filePath);
    // A texture holding `pixels` (width * height of them, bottom row first; throws ArgumentError
    // otherwise), taken over without a copy.
    static std::shared_ptr<Texture2D> FromPixels32(int width, int height, std::vector<Color32> pixels);
    // Writes the texture as a PNG, top row first so that it shows upright. False on failure.
    bool SavePng(const std::string& filePath) const;

  private:
    void Restore() const;

    int width_ = 1, height_ = 1;
    TextureFormat format_ = TextureFormat::RGBA32;
    // The CPU copy; for a texture kept on the GPU only it comes and goes (hence mutable) while the
    // image itself stays the same.
    mutable std::vector<Color32> pixels_ = std::vector<Color32>(1);
    mutable std::vector<std::uint8_t> alpha_;
    mutable bool dropped_ = false;
    bool registered_ = false;  // in the list DropCopiesNotUploaded goes through
    std::function<std::vector<std::uint8_t>()> restore_;
    unsigned version_ = 1;
};

// Makes content paths ending in ".png" load as textures (RegisterRenderModule calls it).
void RegisterPngLoader();

}  // namespace Engine
