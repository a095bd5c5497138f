// ReadContext: where a value is being read from (file, object path, field path) and how
// references are resolved. Every content error names all three.
#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace Engine {

class GameObject;
class Asset;

class ContentError : public std::runtime_error {
  public:
    ContentError(std::string file, std::string objectPath, std::string field, const std::string& problem);
    const std::string& File() const { return file_; }
    const std::string& ObjectPath() const { return objectPath_; }
    const std::string& Field() const { return field_; }
    const std::string& Problem() const { return problem_; }

  private:
    std::string file_, objectPath_, field_, problem_;
};

// A referenced content file does not exist; the reader reports it at the place of the reference.
class ContentNotFoundError : public ContentError {
  public:
    using ContentError::ContentError;
};

class ReadContext {
  public:
    ReadContext(std::string file, bool strict) : file_(std::move(file)), strict_(strict) {}

    const std::string& File() const { return file_; }
    // Strict (content): unknown fields are errors. Lenient (save files): they are ignored.
    bool Strict() const { return strict_; }

    [[noreturn]] void Fail(const std::string& problem) const;
    std::string FieldPath() const;
    const std::string& ObjectPath() const { return objectPath_; }

    class Scope {
      public:
        Scope(std::vector<std::string>* stack) : stack_(stack) {}
        Scope(Scope&& o) noexcept : stack_(o.stack_) { o.stack_ = nullptr; }
        ~Scope() {
            if (stack_) stack_->pop_back();
        }

      private:
        std::vector<std::string>* stack_;
    };
    Scope EnterField(const std::string& name) {
        fieldStack_.push_back(name);
        return Scope(&fieldStack_);
    }
    Scope EnterIndex(std::size_t index) {
        fieldStack_.push_back("[" + std::to_string(index) + "]");
        return Scope(&fieldStack_);
    }
    void SetObjectPath(std::string path) { objectPath_ = std::move(path); }

    // Runs `resolve` after every object of the document exists; failures inside it still name
    // the place where the reference was written.
    void Defer(std::function<void(ReadContext&)> resolve);
    void RunDeferred();

    // How deep the object being read sits, counting through template instances, and the templates
    // being instantiated around it, outermost first: content may nest only so far, and never a
    // template inside itself.
    int objectDepth = 0;
    std::vector<std::string> templateChain;

    // Resolvers installed by the loader. Absent resolvers make references an error.
    std::function<GameObject*(const std::string& path)> findObject;
    std::function<GameObject*(const std::string& templatePath)> loadTemplate;
    std::function<std::shared_ptr<Asset>(const std::string& assetPath)> loadAsset;

  private:
    std::string file_;
    bool strict_;
    std::string objectPath_;
    std::vector<std::string> fieldStack_;
    struct Deferred {
        std::string objectPath;
        std::vector<std::string> fieldStack;
        std::function<void(ReadContext&)> resolve;
    };
    std::vector<Deferred> deferred_;
};

}  // namespace Engine
