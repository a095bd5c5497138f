// The error raised by every file-system operation of the engine: it names the operation, the path it
// was applied to and the operating system's own explanation, so a failed save or load can be told apart
// from a bug in the caller.
#pragma once

#include <stdexcept>
#include <string>

namespace Engine {

class IoError : public std::runtime_error {
  public:
    // `reason` is the OS error text (strerror) or a short explanation when the OS gave none.
    IoError(std::string operation, std::string path, std::string reason);

    const std::string& Operation() const { return operation_; }
    const std::string& Path() const { return path_; }
    const std::string& Reason() const { return reason_; }

  private:
    std::string operation_;
    std::string path_;
    std::string reason_;
};

}  // namespace Engine
