// The error raised by every file-system operation of the engine: it names the operation, the path it
// was applied to and the operating system's own explanation, so a failed save or load can be told apart
// from a bug in the caller.
#pragma once

#include <stdexcept>
#include <string>

namespace Engine {

class IoError : public std::runtime_error {
  public:
    // `reason` is the OS error text (strerror) or a short explanation when the OS gave none; `code` is
    // the OS error number (errno), 0 when the failure did not come from the OS.
    IoError(std::string operation, std::string path, std::string reason, int code = 0);

    const std::string& Operation() const { return operation_; }
    const std::string& Path() const { return path_; }
    const std::string& Reason() const { return reason_; }
    int Code() const { return code_; }
    // A few words for a player, such as "disk full" or "read-only storage"; the OS text for errors
    // without a plainer name.
    std::string Summary() const;

  private:
    std::string operation_;
    std::string path_;
    std::string reason_;
    int code_;
};

}  // namespace Engine
