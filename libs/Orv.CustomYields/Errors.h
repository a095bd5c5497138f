// The errors of the timed-yields library: it stands on the standard library alone, so its errors
// are standard exception types that also name the offending parameter.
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

}  // namespace Orv::CustomYields
