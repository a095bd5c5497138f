// The errors of the timed-yields library: it stands on the standard library alone, so its errors
// are standard exception types (the argument error also names the offending parameter).
#pragma once

#include <stdexcept>
#include <string>

namespace Orv::CustomYields {

// An argument a yield cannot work with (a duration that is not positive).
class ArgumentError : public std::invalid_argument {
  public:
    ArgumentError(const std::string& message, std::string paramName)
        : std::invalid_argument(message), paramName_(std::move(paramName)) {}
    const std::string& ParamName() const { return paramName_; }

  private:
    std::string paramName_;
};

// A wait was tested before the host program installed a frame clock (SetFrameClock).
class NoFrameClockError : public std::logic_error {
  public:
    NoFrameClockError()
        : std::logic_error("Orv::CustomYields: no frame clock is installed (SetFrameClock at start-up)") {}
};

}  // namespace Orv::CustomYields
