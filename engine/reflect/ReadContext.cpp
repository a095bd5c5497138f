/*
 * Turns the current file, object path and stack of entered fields into the text of a ContentError,
 * and replays lookups that had to wait. Defer stores the place beside the callback, and
 * RunDeferred puts it back before calling, so Fail works the same early or late.
 */
#include "engine/reflect/ReadContext.h"

namespace Engine {

namespace {
std::string Describe(const std::string& file, const std::string& objectPath, const std::string& field,
                     const std::string& problem) {
    std::string where = file;
    if (!objectPath.empty()) where += ": object \"" + objectPath + "\"";
    if (!field.empty()) where += ": field \"" + field + "\"";
    return where + ": " + problem;
}
}  // namespace

// The base is initialised before the members, so Describe reads the strings before they are moved
// from.
ContentError::ContentError(std::string file, std::string objectPath, std::string field,
                           const std::string& problem)
    : std::runtime_error(Describe(file, objectPath, field, problem)),
      file_(std::move(file)),
      objectPath_(std::move(objectPath)),
      field_(std::move(field)),
      problem_(problem) {}

std::string ReadContext::FieldPath() const {
    std::string path;
    for (auto& part : fieldStack_) {
        // An index brings its own brackets and takes no dot: "points", "[2]", "x" give
        // "points[2].x".
        if (!path.empty() && part[0] != '[') path += '.';
        path += part;
    }
    return path;
}

void ReadContext::Fail(const std::string& problem) const {
    throw ContentError(file_, objectPath_, FieldPath(), problem);
}

void ReadContext::Defer(std::function<void(ReadContext&)> resolve) {
    deferred_.push_back({objectPath_, fieldStack_, std::move(resolve)});
}

void ReadContext::RunDeferred() {
    // Resolving may defer more (it does not today), so walk by index.
    for (std::size_t i = 0; i < deferred_.size(); ++i) {
        auto saved = std::make_pair(objectPath_, fieldStack_);
        objectPath_ = deferred_[i].objectPath;
        fieldStack_ = deferred_[i].fieldStack;
        // Copied out because a nested Defer may reallocate deferred_ while this callback runs.
        auto resolve = deferred_[i].resolve;
        resolve(*this);
        objectPath_ = saved.first;
        fieldStack_ = saved.second;
    }
    deferred_.clear();
}

}  // namespace Engine
