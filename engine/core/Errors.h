// Error types for contract failures. Game code raises these with fixed messages; nothing in the
// game catches them, so they reach whoever drives the frame (the app, or a test).
#pragma once

#include <stdexcept>
#include <string>

namespace Engine {

// A required object (a scene singleton, a bus, a bound model) could not be found.
class MissingObjectError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// An absent reference was used where one is required.
class NullReferenceError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// An argument was invalid. `paramName` names the offending parameter (may be empty).
class ArgumentError : public std::invalid_argument {
  public:
    explicit ArgumentError(const std::string& message, std::string paramName = {})
        : std::invalid_argument(message), paramName_(std::move(paramName)) {}
    const std::string& ParamName() const { return paramName_; }

  private:
    std::string paramName_;
};

class ArgumentNullError : public ArgumentError {
  public:
    explicit ArgumentNullError(std::string paramName)
        : ArgumentError("Value cannot be null. (Parameter '" + paramName + "')", paramName) {}
};

class ArgumentOutOfRangeError : public ArgumentError {
  public:
    ArgumentOutOfRangeError() : ArgumentError("") {}
    explicit ArgumentOutOfRangeError(const std::string& message, std::string paramName = {})
        : ArgumentError(message, std::move(paramName)) {}
};

// A text did not have the expected form (for instance a bad escape sequence).
class FormatError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

}  // namespace Engine
