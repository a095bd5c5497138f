// A component that records every hook it receives into a shared journal.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Component.h"

struct Journal {
    std::vector<std::string> lines;
    void Add(std::string line) { lines.push_back(std::move(line)); }
};

class LifecycleProbe : public Engine::Component {
  public:
    // Not owned, so it must outlive the component. While it is null, hooks go unrecorded; set it
    // before the object wakes.
    Journal* journal = nullptr;
    std::string label;
    // Joins label and hook with a dot: label "a" on waking gives "a.Awake".
    void Note(const char* hook) {
        if (journal) journal->Add(label + "." + hook);
    }
    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void OnDisable() override { Note("OnDisable"); }
    void Start() override { Note("Start"); }
    void Update() override { Note("Update"); }
    void OnDestroy() override { Note("OnDestroy"); }
};
