// SharedLibrary (internal to the analytics module): a system library opened at its first use
// instead of linked, for the few functions taken from it. A linked library is loaded and relocated
// before the game's first line runs and joins the symbol scope that every later library load
// searches (the GL driver's); a player who turned analytics off never needs these at all.
#pragma once

#include <dlfcn.h>

#include <string>

namespace Engine::Analytics {

class SharedLibrary {
  public:
    // Opens `soname` (a fixed name, looked up where the system keeps its libraries); it stays
    // open for the life of the process.
    explicit SharedLibrary(const char* soname) : handle_(dlopen(soname, RTLD_NOW | RTLD_LOCAL)) {
        if (!handle_) {
            const char* why = dlerror();
            problem_ = why ? why : "unknown reason";
        }
    }

    bool opened() const { return handle_ != nullptr; }
    // Why it could not be opened (the loader's words); empty when it was.
    const std::string& problem() const { return problem_; }

    // Points `fn` at the library's `symbol`; false (and `fn` null) when the library lacks it.
    template <class Fn>
    bool Get(Fn& fn, const char* symbol) const {
        fn = handle_ ? reinterpret_cast<Fn>(dlsym(handle_, symbol)) : nullptr;
        return fn != nullptr;
    }

  private:
    void* handle_;
    std::string problem_;
};

}  // namespace Engine::Analytics
