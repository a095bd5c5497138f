/*
 * Turns the authored settings into collector options and passes game events on to the collector.
 * Awake must run before events arrive, because the send methods record nothing while the collector
 * pointer is null. The collector is held by plain pointer and not released here, so it is shared
 * by successive adapters.
 */
#include "game/telemetry/GameAnalyticsAdapter.h"

#include <algorithm>

#include "engine/core/Build.h"
#include "engine/core/Log.h"
#include "engine/io/Files.h"
#include "engine/reflect/Content.h"

#ifndef OH_VERSION
// Fallback that lets the file compile when the build defines no version.
#define OH_VERSION ""
#endif

void GameAnalyticsAdapter::Describe(Engine::Fields<GameAnalyticsAdapter>& f) {
    f("maxQueuedEvents", &GameAnalyticsAdapter::maxQueuedEvents);
    f("maxBatchEvents", &GameAnalyticsAdapter::maxBatchEvents);
    f("retryBaseSeconds", &GameAnalyticsAdapter::retryBaseSeconds);
    f("retryMaxSeconds", &GameAnalyticsAdapter::retryMaxSeconds);
    f("requestTimeoutSeconds", &GameAnalyticsAdapter::requestTimeoutSeconds);
    f("sendDelaySeconds", &GameAnalyticsAdapter::sendDelaySeconds);
    f("exitFlushSeconds", &GameAnalyticsAdapter::exitFlushSeconds);
    f("developmentSettings", &GameAnalyticsAdapter::developmentSettings);
}

const std::map<ProgressStatus, Engine::Analytics::ProgressionStatus>& GameAnalyticsAdapter::progressMap() {
    static const std::map<ProgressStatus, Engine::Analytics::ProgressionStatus> map = {
        {ProgressStatus::Start, Engine::Analytics::ProgressionStatus::Start},
        {ProgressStatus::Complete, Engine::Analytics::ProgressionStatus::Complete},
        {ProgressStatus::Fail, Engine::Analytics::ProgressionStatus::Fail},
    };
    return map;
}

Engine::Analytics::CollectorOptions GameAnalyticsAdapter::Options() const {
    Engine::Analytics::CollectorOptions o;
    o.dataDirectory = Engine::Files::PersistentDataPath();
    o.development = Engine::Build::IsDevelopment();
    // Raised to 1 before the cast, since a negative number would become a huge unsigned one.
    o.maxQueuedEvents = static_cast<std::size_t>(std::max(1, maxQueuedEvents));
    o.maxBatchEvents = static_cast<std::size_t>(std::max(1, maxBatchEvents));
    o.retryBaseSeconds = std::max(0.01f, retryBaseSeconds);
    // Compared with the base already corrected above, so the maximum is never below it: base 5
    // with maximum 2 gives 5.
    o.retryMaxSeconds = std::max(o.retryBaseSeconds, static_cast<double>(retryMaxSeconds));
    o.requestTimeoutSeconds = std::max(0.1f, requestTimeoutSeconds);
    o.sendDelaySeconds = std::max(0.0f, sendDelaySeconds);
    // Bounded on both sides: an authored 10 becomes 2, and a negative value becomes 0.
    o.exitFlushSeconds = std::clamp(exitFlushSeconds, 0.0f, 2.0f);
    o.build = OH_VERSION;
    if (o.development && !developmentSettings.empty()) {
        const std::string file = Engine::Content::Resolve(developmentSettings);
        // A missing file is only logged; the options are still returned, without development
        // defaults.
        if (file.empty()) {
            Engine::Log::Info("Analytics: the development settings " + developmentSettings +
                              " were not found");
        } else {
            try {
                // Passing through text gives a plain nlohmann::json value whatever JSON type the
                // reader returns. An exception from reading or parsing is logged below and does
                // not stop the start-up.
                o.developmentDefaults = nlohmann::json::parse(Engine::Content::ReadJsonFile(file).dump());
            } catch (const std::exception& e) {
                Engine::Log::Info(std::string("Analytics: ") + e.what());
            }
        }
    }
    return o;
}

void GameAnalyticsAdapter::Awake() {
    // A reloaded core scene keeps the run's session; the settings are read once per run.
    collector_ = Engine::Analytics::CurrentCollector();
    // Options() runs only when there is no collector yet, so settings changed later in the run
    // have no effect on it.
    if (!collector_) collector_ = &Engine::Analytics::StartCollector(Options());
}

void GameAnalyticsAdapter::SendCustomEvent(const CustomEvent& customEvent) {
    std::string id;
    // The separator goes before every parameter but the first: "a", "b", "c" become "a:b:c". An
    // empty list gives an empty id, which is still recorded.
    for (std::size_t i = 0; i < customEvent.parameters.size(); ++i)
        id += (i ? ":" : "") + customEvent.parameters[i];
    if (collector_) collector_->RecordDesign(id);
}

void GameAnalyticsAdapter::SendProgressEvent(const ProgressEvent& progressEvent) {
    // at() throws std::out_of_range for a status absent from the map, even when there is no
    // collector. A new ProgressStatus therefore needs an entry there.
    const auto status = progressMap().at(progressEvent.progressStatus);
    if (!collector_) return;
    // Tests whether a score is present, not its value.
    if (progressEvent.score)
        collector_->RecordProgression(status, progressEvent.levelName, *progressEvent.score);
    else
        collector_->RecordProgression(status, progressEvent.levelName);
}

void GameAnalyticsAdapter::SendAdEvent(const AdEvent&) {
    throw NotImplementedError("GameAnalyticsAdapter does not send ad events");
}
