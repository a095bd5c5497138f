/*
 * Registers the core module first, then this module's components by name, skipping types already
 * known.
 */
#include "game/telemetry/TelemetryModule.h"

#include "engine/reflect/TypeRegistry.h"
#include "game/core/GameCoreModule.h"
#include "game/telemetry/AnalyticsSystem.h"
#include "game/telemetry/GameAnalyticsAdapter.h"
#include "game/telemetry/LogSystem.h"

namespace {
template <class T>
void RegisterOnce(const char* name) {
    // The lookup is by type, not name, so a repeated call leaves the first registration in place.
    if (!Engine::TypeRegistry::Get().Find<T>()) Engine::TypeRegistry::RegisterComponent<T>(name);
}
}  // namespace

void RegisterTelemetryModule() {
    RegisterGameCoreModule();
    RegisterOnce<AnalyticsSystem>("AnalyticsSystem");
    RegisterOnce<GameAnalyticsAdapter>("GameAnalyticsAdapter");
    RegisterOnce<LogSystem>("LogSystem");
}
