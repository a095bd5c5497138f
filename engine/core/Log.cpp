/*
 * Sends each line to the installed sink or, without one, to stdout, flushed at once.
 */
#include "engine/core/Log.h"

#include <cstdio>

namespace Engine::Log {
namespace {
// Built on first use, so logging works even during static initialisation.
Sink& CurrentSink() {
    static Sink sink;
    return sink;
}
}  // namespace

void Info(std::string_view line) {
    if (auto& sink = CurrentSink()) {
        sink(line);
        return;
    }
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

Sink SetSink(Sink sink) {
    Sink previous = std::move(CurrentSink());
    CurrentSink() = std::move(sink);
    return previous;
}

}  // namespace Engine::Log
