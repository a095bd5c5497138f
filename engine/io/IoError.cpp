/*
 * Builds the full message that names operation, path and reason, keeps those parts separately, and
 * reduces common errno values to short phrases for a player.
 */
#include "engine/io/IoError.h"

#include <cctype>
#include <cerrno>
#include <utility>

namespace Engine {

// The base class is initialised first, so the message copies the strings before the members move
// them away.
IoError::IoError(std::string operation, std::string path, std::string reason, int code)
    : std::runtime_error("cannot " + operation + " '" + path + "': " + reason),
      operation_(std::move(operation)),
      path_(std::move(path)),
      reason_(std::move(reason)),
      code_(code) {}

std::string IoError::Summary() const {
    switch (code_) {
        case ENOSPC:
            return "disk full";
        case EDQUOT:
            return "storage quota exceeded";
        case EROFS:
            return "read-only storage";
        case EACCES:
        case EPERM:
            return "permission denied";
        case EISDIR:
        case ENOTDIR:
        case ENOTEMPTY:
            return "a folder is in the way";
        case EIO:
            return "the storage failed";
        default:
            break;
    }
    std::string text = reason_;
    // tolower needs a value in the unsigned char range, hence the inner cast.
    if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    return text;
}

}  // namespace Engine
