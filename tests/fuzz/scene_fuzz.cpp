// Fuzz target: a scene file, built as the game builds one (every object, component and field, the
// game's templates and data assets from the real content). Bad content may only ever be a clean error.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "app/Modules.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/reflect/Content.h"

namespace {

// A content folder of its own in memory-backed storage when there is some, before the real content.
const std::string& Root() {
    static const std::string root = [] {
        std::filesystem::path base =
            std::filesystem::exists("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
        std::filesystem::path dir = base / ("oh-fuzz-scene-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir / "scenes");
        RegisterGameModules();
        Engine::Content::SetRoots({dir.string(), std::string(OH_SOURCE_DIR) + "/content"});
        return dir.string();
    }();
    return root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string file = Root() + "/scenes/Fuzz.json";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    Engine::Runtime runtime;
    Engine::Content::Install(runtime);
    Engine::Scene& scene = runtime.CreateScene("Fuzz");
    try {
        Engine::Content::LoadSceneFile(scene, "scenes/Fuzz.json");
    } catch (const std::exception&) {
        // Content errors, and the errors of types that refuse a value: all reported, none a crash.
    }
    return 0;
}
