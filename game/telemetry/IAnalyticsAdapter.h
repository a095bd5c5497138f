// IAnalyticsAdapter: translates the game's analytics events into the calls of one analytics
// service. Adapters are components on the AnalyticsSystem's object or below it.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "game/core/AnalyticsEvents.h"

class IAnalyticsAdapter {
  public:
    virtual ~IAnalyticsAdapter() = default;
    virtual void SendCustomEvent(const CustomEvent& customEvent) = 0;
    virtual void SendProgressEvent(const ProgressEvent& progressEvent) = 0;
    virtual void SendAdEvent(const AdEvent& adEvent) = 0;
};

// An adapter held across frames: the component's handle decides whether it is still there.
class AnalyticsAdapterRef {
  public:
    AnalyticsAdapterRef(Engine::Component* component, IAnalyticsAdapter* adapter)
        : component_(component), adapter_(adapter) {}
    IAnalyticsAdapter* get() const { return component_ ? adapter_ : nullptr; }

  private:
    Engine::Ref<Engine::Component> component_;
    IAnalyticsAdapter* adapter_;
};

using AnalyticsAdapters = std::vector<AnalyticsAdapterRef>;
