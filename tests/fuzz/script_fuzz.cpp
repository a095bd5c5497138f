// Fuzz target: the text of a --script file. A bad script is a ScriptError naming the line, nothing else.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/ScriptPlayer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        ParseScript(std::string(reinterpret_cast<const char*>(data), size), "fuzz.script");
    } catch (const ScriptError&) {
    }
    return 0;
}
