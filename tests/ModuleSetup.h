// Registration of the modules a test program uses, run once from the test main before the first
// test (not during static initialisation, where the modules' own registries may not exist yet):
//
//   [[maybe_unused]] const bool modules = RegisterBeforeTests([] { Engine::RegisterUiModule(); });
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <utility>

class ModuleSetup final : public ::testing::Environment {
  public:
    explicit ModuleSetup(std::function<void()> registerModules)
        : registerModules_(std::move(registerModules)) {}
    void SetUp() override { registerModules_(); }

  private:
    std::function<void()> registerModules_;
};

inline bool RegisterBeforeTests(std::function<void()> registerModules) {
    ::testing::AddGlobalTestEnvironment(new ModuleSetup(std::move(registerModules)));
    return true;
}
