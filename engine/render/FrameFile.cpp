/*
 * Encodes RGBA frames as PNG files, streaming rows through zlib into the file. The overload for a
 * whole image checks its size and hands out row pointers to the other one, which writes the
 * signature, the header chunk, the compressed data chunks and the end chunk in that order. A
 * failure at any step makes the result false.
 */
#include "engine/render/FrameFile.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

namespace Engine {
namespace {

// The PNG is compressed a row at a time straight into the file: a frame is megabytes, and writing
// it takes only a row's and a chunk's worth more.
constexpr std::size_t kChunkBytes = 64 * 1024;

// PNG stores integers with the high byte first: 800 becomes 0, 0, 3, 32.
void Put32(std::uint8_t* out, std::uint32_t v) {
    out[0] = std::uint8_t(v >> 24), out[1] = std::uint8_t(v >> 16), out[2] = std::uint8_t(v >> 8),
    out[3] = std::uint8_t(v);
}

// The length counts only the data, while the checksum covers the type and the data.
bool WriteChunk(std::FILE* f, const char type[4], const std::uint8_t* data, std::size_t size) {
    std::uint8_t head[8];
    Put32(head, std::uint32_t(size));
    std::copy_n(type, 4, head + 4);
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type), 4);
    // Skipped for an empty chunk: given a null buffer, crc32 returns its initial value and the
    // type's checksum would be lost.
    if (size) crc = crc32(crc, data, uInt(size));
    std::uint8_t tail[4];
    Put32(tail, std::uint32_t(crc));
    return std::fwrite(head, 1, 8, f) == 8 && (size == 0 || std::fwrite(data, 1, size, f) == size) &&
           std::fwrite(tail, 1, 4, f) == 4;
}

}  // namespace

bool SavePng(const Image& image, const std::string& filePath) {
    if (image.width <= 0 || image.height <= 0 ||
        image.rgba.size() != static_cast<std::size_t>(image.width) * image.height * 4)
        return false;
    const std::size_t rowBytes = std::size_t(image.width) * 4;
    return SavePng(
        image.width, image.height, [&](int y) { return image.rgba.data() + std::size_t(y) * rowBytes; },
        filePath);
}

bool SavePng(int width, int height, const std::function<const std::uint8_t*(int y)>& rowAt,
             const std::string& filePath) {
    if (width <= 0 || height <= 0) return false;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(filePath.c_str(), "wb"), &std::fclose);
    if (!file) return false;
    std::FILE* f = file.get();
    static const std::uint8_t kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
    // The last three bytes stay 0: deflate compression, the standard filter method and no
    // interlacing.
    std::uint8_t header[13] = {};
    Put32(header, std::uint32_t(width));
    Put32(header + 4, std::uint32_t(height));
    header[8] = 8;  // bits per channel
    header[9] = 6;  // RGBA
    if (std::fwrite(kSignature, 1, 8, f) != 8 || !WriteChunk(f, "IHDR", header, sizeof header)) return false;

    z_stream z{};
    if (deflateInit(&z, Z_DEFAULT_COMPRESSION) != Z_OK) return false;
    std::vector<std::uint8_t> out(kChunkBytes);
    const std::size_t rowBytes = std::size_t(width) * 4;
    // Failures after deflateInit are carried in this flag rather than returned, so that deflateEnd
    // below is still reached.
    bool ok = true;
    // Feeds `size` bytes (or, finishing, none) and writes every full chunk of output.
    auto feed = [&](const std::uint8_t* data, std::size_t size, int flush) {
        z.next_in = const_cast<Bytef*>(data);
        z.avail_in = uInt(size);
        do {
            z.next_out = out.data();
            z.avail_out = uInt(out.size());
            const int result = deflate(&z, flush);
            // Z_BUF_ERROR is not a failure: it only means that no progress was possible, as when
            // the previous pass exactly filled the buffer.
            if (result == Z_STREAM_ERROR) return false;
            const std::size_t produced = out.size() - z.avail_out;
            if (produced && !WriteChunk(f, "IDAT", out.data(), produced)) return false;
            if (flush == Z_FINISH && result == Z_STREAM_END) return true;
        } while (z.avail_out == 0 || (flush == Z_FINISH));
        return true;
    };
    // Each row starts with a filter byte, so a 2 by 2 image compresses 2 * (1 + 8) = 18 bytes.
    const std::uint8_t noFilter = 0;
    for (int y = 0; ok && y < height; ++y) {
        const std::uint8_t* row = rowAt(y);
        ok = row && feed(&noFilter, 1, Z_NO_FLUSH) && feed(row, rowBytes, Z_NO_FLUSH);
    }
    ok = ok && feed(nullptr, 0, Z_FINISH);
    deflateEnd(&z);
    ok = ok && WriteChunk(f, "IEND", nullptr, 0);
    // Flushed here because buffered data may fail to reach the disk only now, and the result of
    // the automatic fclose is not seen.
    return ok && std::fflush(f) == 0;
}

}  // namespace Engine
