// MS-NRBF, the .NET binary object serialization format, as far as the game needs it: the release save
// file is one such stream whose root object is the save record's JSON text.
//
// The writer produces exactly the stream a .NET BinaryFormatter writes for a single string. The reader
// walks any stream such a formatter writes for ordinary data (boxed primitives, single-dimensional and
// multi-dimensional arrays, classes with or without member types, libraries, shared metadata, string
// and object references, null runs) from its header to its end record, checks it, and hands back the
// root when it is a string. Bytes after the end record are not looked at, so a file rewritten in place
// with a shorter stream still reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

// A stream that is truncated or not well formed. The message names the source (usually the file), the
// byte offset and what was expected there.
class NrbfError : public std::runtime_error {
  public:
    NrbfError(std::string source, std::size_t offset, const std::string& detail);

    const std::string& Source() const { return source_; }
    std::size_t Offset() const { return offset_; }

  private:
    std::string source_;
    std::size_t offset_;
};

namespace Nrbf {

// A complete stream whose root (object id 1) is `utf8` as a string: SerializedStreamHeader,
// BinaryObjectString, MessageEnd. Throws std::length_error for a text longer than 2^31-1 bytes, which
// the format cannot express.
std::vector<std::uint8_t> WriteStringRoot(std::string_view utf8);

// Reads one stream from the start of `stream`. Returns the root's UTF-8 bytes when the root is a
// string, std::nullopt when it is any other object. Throws NrbfError, naming `source`, when the stream
// is truncated or malformed, uses remoting records (method calls) or refers to objects it never defines.
std::optional<std::string> ReadStringRoot(std::span<const std::uint8_t> stream,
                                          std::string_view source = "MS-NRBF stream");

}  // namespace Nrbf
}  // namespace Engine
