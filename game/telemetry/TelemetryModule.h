// The telemetry module: the analytics pipeline, its GameAnalytics adapter and the message log.
#pragma once

void RegisterTelemetryModule();
