// The errors of the task library: it stands on the standard library alone, so its errors are
// standard exception types (the argument errors also name the offending parameter).
#pragma once

#include <stdexcept>
#include <string>

namespace Orv::Tasks {

// An argument that must be given was absent.
class ArgumentNullError : public std::invalid_argument {
  public:
    explicit ArgumentNullError(std::string paramName)
        : std::invalid_argument("Value cannot be null. (Parameter '" + paramName + "')"),
          paramName_(std::move(paramName)) {}
    const std::string& ParamName() const { return paramName_; }

  private:
    std::string paramName_;
};

// An enumeration value outside its named values.
class ArgumentOutOfRangeError : public std::out_of_range {
  public:
    ArgumentOutOfRangeError() : std::out_of_range("") {}
};

// Something the task needs (its target, its routine source) was absent when used.
class NullReferenceError : public std::logic_error {
  public:
    using std::logic_error::logic_error;
};

}  // namespace Orv::Tasks
