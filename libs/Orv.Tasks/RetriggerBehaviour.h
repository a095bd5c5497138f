// What a task does when it is asked to run while one of its routines is still running.
#pragma once

#include <cstdint>

namespace Orv::Tasks {

enum class RetriggerBehaviour : std::int32_t {
    Restart = 0,      // stop the running routine for good and start the new one
    RunParallel = 1,  // run the new routine beside the others; stopped ones continue
    Ignore = 2,       // drop the new routine; the running one goes on
};

}  // namespace Orv::Tasks
