/*
 * Compresses and unpacks request bodies, signs them and makes ids, each as a free function that
 * keeps no state between calls. Gzip and Gunzip use linked zlib; SignBase64 and NewUuid go through
 * Crypto(), whose table of function pointers is filled on the first call and only read afterwards.
 * Failures surface as std::runtime_error. A signature covers exact bytes, so a body that is sent
 * compressed has to pass through Gzip before SignBase64.
 */
#include "engine/analytics/Wire.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/opensslv.h>
#include <openssl/rand.h>
#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "engine/analytics/SharedLibrary.h"

namespace Engine::Analytics {
namespace {

// 15 window bits plus 16 asks zlib for a gzip wrapper instead of a zlib one.
constexpr int kGzipWindowBits = 15 + 16;

// OpenSSL's libcrypto, opened at its first use (a session's id, a signature) rather than linked
// (see SharedLibrary.h): linked, it cost about 1 ms of every start, analytics or not, for the four
// functions used here.
struct CryptoApi {
    decltype(&HMAC) hmac = nullptr;
    decltype(&EVP_sha256) sha256 = nullptr;
    decltype(&EVP_EncodeBlock) encodeBlock = nullptr;
    decltype(&RAND_bytes) randBytes = nullptr;
    std::string problem;  // why it could not be opened; empty when it was

    CryptoApi() {
        const std::string name = "libcrypto.so." + std::to_string(OPENSSL_VERSION_MAJOR);
        // This local going out of scope does not invalidate the pointers taken from it:
        // SharedLibrary has no destructor that closes the handle.
        const SharedLibrary lib(name.c_str());
        if (!lib.opened()) {
            problem = "cannot open " + name + " (" + lib.problem() + ")";
            return;
        }
        bool all = true;
        // Get stands left of && so that it runs even after an earlier miss; swapped, the first
        // missing symbol would skip the remaining lookups.
        auto get = [&](auto& fn, const char* symbol) { all = lib.Get(fn, symbol) && all; };
        get(hmac, "HMAC");
        get(sha256, "EVP_sha256");
        get(encodeBlock, "EVP_EncodeBlock");
        get(randBytes, "RAND_bytes");
        if (!all) problem = name + " lacks HMAC, EVP_sha256, EVP_EncodeBlock or RAND_bytes";
    }
};

// Opened once per process, by whichever thread needs it first; the library stays open.
const CryptoApi& Crypto() {
    // The constructor records a failure instead of throwing. A throwing initializer would leave
    // the static unconstructed and repeat the open at each call; this way the stored problem is
    // rethrown.
    static const CryptoApi api;
    if (!api.problem.empty()) throw std::runtime_error(api.problem);
    return api;
}

}  // namespace

std::string Gzip(std::string_view data) {
    z_stream z{};
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kGzipWindowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("gzip: deflateInit2 failed");
    // deflateBound gives the worst-case size, so a single Z_FINISH call can complete the stream.
    std::string out(deflateBound(&z, static_cast<uLong>(data.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    // Runs before rc is checked, so zlib's state is freed on the throwing path too.
    deflateEnd(&z);
    if (rc != Z_STREAM_END) throw std::runtime_error("gzip: deflate did not finish");
    return out;
}

std::string Gunzip(std::string_view gzipped) {
    z_stream z{};
    if (inflateInit2(&z, kGzipWindowBits) != Z_OK) throw std::runtime_error("gunzip: inflateInit2 failed");
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gzipped.data()));
    z.avail_in = static_cast<uInt>(gzipped.size());
    std::string out;
    std::array<char, 16384> chunk;
    int rc = Z_OK;
    // Z_OK means progress with the end not yet reached. 40000 unpacked bytes arrive as 16384,
    // 16384 and 7232. A truncated or empty input ends in Z_BUF_ERROR, leaves the loop and throws
    // below.
    while (rc == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(chunk.data());
        z.avail_out = static_cast<uInt>(chunk.size());
        rc = inflate(&z, Z_NO_FLUSH);
        out.append(chunk.data(), chunk.size() - z.avail_out);
        if (rc == Z_BUF_ERROR && z.avail_in == 0) break;
    }
    inflateEnd(&z);
    if (rc != Z_STREAM_END) throw std::runtime_error("gunzip: not a complete gzip stream");
    return out;
}

std::string SignBase64(std::string_view key, std::string_view body) {
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int macLength = 0;
    const CryptoApi& crypto = Crypto();
    if (!crypto.hmac(crypto.sha256(), key.data(), static_cast<int>(key.size()),
                     reinterpret_cast<const unsigned char*>(body.data()), body.size(), mac, &macLength))
        throw std::runtime_error("HMAC-SHA256 failed");
    // Four characters per started group of three bytes, plus the NUL that EVP_EncodeBlock appends:
    // 32 MAC bytes give 4 * 11 + 1 = 45. The returned length, 44, excludes the NUL, and the resize
    // drops it.
    std::string out(4 * ((macLength + 2) / 3) + 1, '\0');
    const int n =
        crypto.encodeBlock(reinterpret_cast<unsigned char*>(out.data()), mac, static_cast<int>(macLength));
    out.resize(static_cast<std::size_t>(n));
    return out;
}

std::string NewUuid() {
    std::array<std::uint8_t, 16> b{};
    if (Crypto().randBytes(b.data(), static_cast<int>(b.size())) != 1)
        throw std::runtime_error("no random bytes for a UUID");
    // Only the high bits are replaced, the rest stay random: 0xAB becomes 0x4B here, and 0xFF
    // becomes 0xBF in b[8].
    b[6] = static_cast<std::uint8_t>((b[6] & 0x0F) | 0x40);  // version 4
    b[8] = static_cast<std::uint8_t>((b[8] & 0x3F) | 0x80);  // RFC 4122 variant
    // 32 hex digits, 4 hyphens and the terminating NUL.
    char text[37];
    std::snprintf(text, sizeof text, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x",
                  b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13],
                  b[14], b[15]);
    return text;
}

}  // namespace Engine::Analytics
