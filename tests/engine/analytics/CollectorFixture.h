// A data directory of its own, a loopback collector, and collectors (client sessions) started
// against it with quick retries, for the analytics client tests.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/analytics/Collector.h"
#include "engine/core/Log.h"
#include "tools/test_collector/LoopbackCollector.h"

// Each test gets an empty data directory, a running loopback service, an environment that points
// at it and a captured log. Tests change env, service or the result of Options() before calling
// Start(), then check what arrived at the service and what was logged. A collector is owned by the
// test body, so it is gone before TearDown runs.
class CollectorFixture : public ::testing::Test {
  protected:
    std::filesystem::path dataDir;
    std::unique_ptr<LoopbackCollector> service;
    std::map<std::string, std::string> env;
    std::vector<std::string> log;
    Engine::Log::Sink previousSink;

    void SetUp() override {
        // The process id and test name keep test processes that run at the same time out of each
        // other's directories.
        dataDir = std::filesystem::temp_directory_path() /
                  ("oh-analytics-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dataDir);
        std::filesystem::create_directories(dataDir);
        service = std::make_unique<LoopbackCollector>(LoopbackCollector::Options{});
        // Built after the service, because the keys and the URL come from the running instance. A
        // test that replaces service must set OH_ANALYTICS_URL again.
        env = {{"OH_ANALYTICS_GAME_KEY", service->GetOptions().gameKey},
               {"OH_ANALYTICS_SECRET_KEY", service->GetOptions().secretKey},
               {"OH_ANALYTICS_URL", service->Url()}};
        previousSink = Engine::Log::SetSink([this](std::string_view line) { log.emplace_back(line); });
    }
    void TearDown() override {
        // The sink installed in SetUp captures this fixture, so it must be taken out before the
        // fixture is destroyed.
        Engine::Log::SetSink(previousSink);
        service.reset();
        std::filesystem::remove_all(dataDir);
    }

    Engine::Analytics::CollectorOptions Options() {
        Engine::Analytics::CollectorOptions o;
        o.dataDirectory = dataDir.string();
        // Reads env at lookup time, so later changes to the map are seen. A missing name gives
        // null, which means unset, as opposed to an empty value.
        o.environment = [this](const char* name) -> const char* {
            auto it = env.find(name);
            return it == env.end() ? nullptr : it->second.c_str();
        };
        o.retryBaseSeconds = 0.02;
        o.retryMaxSeconds = 0.1;
        o.sendDelaySeconds = 0;
        o.requestTimeoutSeconds = 3;
        o.heartbeatSeconds = 0.05;
        o.build = "test";
        return o;
    }
    std::unique_ptr<Engine::Analytics::Collector> Start(Engine::Analytics::CollectorOptions o) {
        return std::make_unique<Engine::Analytics::Collector>(std::move(o));
    }
    std::unique_ptr<Engine::Analytics::Collector> Start() { return Start(Options()); }

    // Waits (bounded) until the collector has taken `count` events.
    bool WaitForEvents(std::size_t count, double seconds = 10) {
        // Passes on a surplus too, so tests that care about duplicates also compare Names() or its
        // size.
        return WaitFor([&] { return service->Events().size() >= count; }, seconds);
    }
    static bool WaitFor(const std::function<bool()>& done, double seconds = 10) {
        auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < until) {
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // One last check catches a condition that became true during the final sleep.
        return done();
    }
    // "category" or "category event_id" per event, in arrival order.
    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        for (auto& e : service->Events())
            out.push_back(e["category"].get<std::string>() +
                          (e.contains("event_id") ? " " + e["event_id"].get<std::string>() : ""));
        return out;
    }
    int LinesContaining(const std::string& text) const {
        int n = 0;
        // Adds one per matching line, however often the text occurs in it.
        for (auto& l : log) n += l.find(text) != std::string::npos;
        return n;
    }
};
