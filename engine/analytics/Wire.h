// What the collector's wire format needs besides HTTP: gzip bodies, their HMAC-SHA256 signature
// in Base64, and random lower-case UUIDs (v4) for users and sessions.
//
// Stateless and thread-safe: the sender thread signs and compresses, the game thread only makes
// UUIDs when a session starts.
#pragma once

#include <string>
#include <string_view>

namespace Engine::Analytics {

// A gzip stream (RFC 1952) of `data`. Throws std::runtime_error when zlib fails.
std::string Gzip(std::string_view data);
// The inverse, for the loopback collector and tests; throws std::runtime_error on a damaged stream.
std::string Gunzip(std::string_view gzipped);

// Base64 (standard alphabet, padded) of HMAC-SHA256 over `body` with `key`: the value of the
// Authorization header for exactly those bytes.
std::string SignBase64(std::string_view key, std::string_view body);

// 36 characters, lower-case hex, version 4 and RFC 4122 variant bits, from the system's
// cryptographic random source.
std::string NewUuid();

}  // namespace Engine::Analytics
