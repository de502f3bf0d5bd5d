// Latency ring and video telemetry: readers. The writers are declared in
// diag_hooks.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "diagnostics/diag_hooks.h"

extern "C" {

#define LATENCY_RING_SIZE 4096u
int latency_ring_summary_json(char *buffer, size_t size, int n);
int latency_ring_dump_json(char *buffer, size_t size, int n);

void psx_video_telemetry_present_at(int status, uint64_t time_us);
int psx_video_telemetry_cadence_json(int window_ms, int reset, char *buffer, size_t size);

typedef struct PsxVideoTelemetrySnapshot {
    uint64_t presents, errors;
    int status_available;
    int have_compose;
    int32_t compose[8];
} PsxVideoTelemetrySnapshot;
void psx_video_telemetry_snapshot(PsxVideoTelemetrySnapshot *out);

}  // extern "C"
