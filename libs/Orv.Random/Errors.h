// The errors of the seeded-randomness library: it stands on the standard library alone, so its
// errors are standard exception types that also name the offending parameter.
#pragma once

#include <stdexcept>
#include <string>

namespace Orv::Random {

// A bound outside what a draw accepts (a negative maximum, a minimum above the maximum).
class ArgumentOutOfRangeError : public std::out_of_range {
  public:
    ArgumentOutOfRangeError(const std::string& message, std::string paramName)
        : std::out_of_range(message), paramName_(std::move(paramName)) {}
    const std::string& ParamName() const { return paramName_; }

  private:
    std::string paramName_;
};

}  // namespace Orv::Random
