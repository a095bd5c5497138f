// The platform log: one information line per call, written to stdout.
// Tests may install a sink to capture lines instead.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace Engine::Log {

void Info(std::string_view line);

using Sink = std::function<void(std::string_view)>;
// Replaces the output; an empty sink restores stdout. Returns the previous sink.
Sink SetSink(Sink sink);

}  // namespace Engine::Log
