// office-hours-test-collector: the loopback collector as a program, for the tools/ scripts that
// run the real game against it (kill soak, bench). Listens on 127.0.0.1 only, appends every accepted
// event to --events FILE as one JSON line {"request": N, "event": {...}}, and stops after --max-seconds
// (default 900) or on SIGINT/SIGTERM.
//
//   office-hours-test-collector --port 0 --events out.jsonl [--mode normal|stall|status|drop|refuse]
//                               [--stall S] [--status N] [--game-key K] [--secret-key S]
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

#include "tools/test_collector/LoopbackCollector.h"

namespace {
// A signal handler may portably write only a few kinds of object, this type among them, so the
// handler just sets the flag and the wait loop in main polls it.
volatile std::sig_atomic_t stop = 0;
void OnSignal(int) {
    stop = 1;
}
}  // namespace

int main(int argc, char** argv) {
    LoopbackCollector::Options options;
    LoopbackCollector::Behaviour behaviour;
    std::string eventsFile, portFile;
    double maxSeconds = 900;
    // Arguments are read as flag and value pairs, and the bound keeps argv[i + 1] in range: with
    // four arguments argc is 5 and i takes 1, then 3.
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string flag = argv[i], value = argv[i + 1];
        if (flag == "--port")
            options.port = std::atoi(value.c_str());
        else if (flag == "--events")
            eventsFile = value;
        else if (flag == "--port-file")
            portFile = value;
        else if (flag == "--game-key")
            options.gameKey = value;
        else if (flag == "--secret-key")
            options.secretKey = value;
        else if (flag == "--stall")
            behaviour.stallSeconds = std::atof(value.c_str());
        else if (flag == "--status")
            behaviour.status = std::atoi(value.c_str());
        else if (flag == "--max-seconds")
            maxSeconds = std::atof(value.c_str());
        else if (flag == "--mode") {
            if (value == "normal")
                behaviour.mode = LoopbackCollector::Mode::Normal;
            else if (value == "stall")
                behaviour.mode = LoopbackCollector::Mode::Stall;
            else if (value == "status")
                behaviour.mode = LoopbackCollector::Mode::Status;
            else if (value == "drop")
                behaviour.mode = LoopbackCollector::Mode::DropMidAnswer;
            else if (value == "refuse")
                behaviour.mode = LoopbackCollector::Mode::Refuse;
            else {
                std::fprintf(stderr, "--mode: expected normal, stall, status, drop or refuse, got %s\n",
                             value.c_str());
                return 2;
            }
        } else {
            std::fprintf(stderr, "unknown flag %s\n", flag.c_str());
            return 2;
        }
    }
    // Both are declared before the collector because onEvent holds references to them and runs on
    // the server's threads; locals are destroyed in reverse order, so they outlive it.
    std::ofstream out;
    std::mutex outMutex;
    if (!eventsFile.empty()) {
        // Append mode keeps the events of earlier runs when a script restarts the collector on the
        // same file.
        out.open(eventsFile, std::ios::app);
        options.onEvent = [&](const nlohmann::json& e, int request) {
            std::lock_guard lock(outMutex);
            // Flushing per event lets a script read each line while the collector still runs.
            out << nlohmann::json{{"request", request}, {"event", e}}.dump() << '\n' << std::flush;
        };
    }
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    LoopbackCollector collector(options);
    // Set before the port is published, so a client that learns it from the file or stdout meets
    // the chosen mode from its first request.
    collector.SetBehaviour(behaviour);
    // With --port 0 the number is known only now. The temporary stream closes at the end of this
    // statement, so the file is complete before the line below is printed.
    if (!portFile.empty()) std::ofstream(portFile) << collector.Port() << '\n';
    std::printf("listening on %s\n", collector.Url().c_str());
    // Piped stdout is usually block buffered, and a waiting script would not see the line without
    // this.
    std::fflush(stdout);
    // Time is counted in sleeps, not read from a clock: 900 seconds is about 9000 rounds, and a
    // signal is noticed within about 0.1 s.
    for (double t = 0; !stop && t < maxSeconds; t += 0.1)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return 0;
}
