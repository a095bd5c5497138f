// GameAnalyticsAdapter: the adapter for the GameAnalytics service. It starts the engine's collector
// client at creation (once per run: core-scene reloads keep the session) and turns the game's events
// into the client's calls: progress events into progression events named by the level, custom
// events into design events whose id is their parameters joined with ':'. Ad events are not
// supported.
//
// The queue and sending limits are authored here; keys and the collector's address never are (see
// engine/analytics/CollectorSettings.h). In development builds the settings file named by
// `developmentSettings` supplies defaults: the service's public sandbox keys and host.
#pragma once

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>

#include "engine/analytics/Collector.h"
#include "engine/core/Component.h"
#include "engine/reflect/Fields.h"
#include "game/telemetry/IAnalyticsAdapter.h"

// An operation that this implementation does not provide.
class NotImplementedError : public std::logic_error {
  public:
    using std::logic_error::logic_error;
};

class GameAnalyticsAdapter : public Engine::Component, public IAnalyticsAdapter {
  public:
    // Events kept on disk at most; when full, the oldest go first. At least 1.
    std::int32_t maxQueuedEvents = 5000;
    // Events per request at most (the collector limits the size of one POST). At least 1.
    std::int32_t maxBatchEvents = 100;
    // Back-off after a failed request: this many seconds, doubled per failure up to the maximum.
    float retryBaseSeconds = 2;
    float retryMaxSeconds = 300;
    // Seconds one request may take before it counts as failed.
    float requestTimeoutSeconds = 10;
    // Seconds to wait after a new event for more before sending (fewer radio wake-ups).
    float sendDelaySeconds = 1;
    // The most a clean exit waits for the queue to go out.
    float exitFlushSeconds = 2;
    // Content path of the development builds' default settings.
    std::string developmentSettings;

    static void Describe(Engine::Fields<GameAnalyticsAdapter>& f);

    // ProgressStatus to the service's progression status.
    static const std::map<ProgressStatus, Engine::Analytics::ProgressionStatus>& progressMap();

    void SendCustomEvent(const CustomEvent& customEvent) override;
    void SendProgressEvent(const ProgressEvent& progressEvent) override;
    // Not supported: throws NotImplementedError.
    void SendAdEvent(const AdEvent& adEvent) override;

    void Awake() override;

    // The collector options these settings give (tests start a collector of their own from them).
    Engine::Analytics::CollectorOptions Options() const;

  private:
    Engine::Analytics::Collector* collector_ = nullptr;
};
