// Render frame trace: readers and controls. The record-building calls of
// the render-pass code are declared in diag_hooks.h.
#pragma once

#include <cstdint>

#include "diagnostics/diag_hooks.h"

extern "C" {

#define FRAME_TRACE_STAGES 29
#define FRAME_TRACE_MAX 4096u

typedef struct FrameTraceRecord {
    uint64_t seq, open_ms, guest_frame, guest_cycle, attempt, pair_id, pair_age_ms;
    uint32_t stages_us[FRAME_TRACE_STAGES];
    uint32_t shed, shed_ms;
    uint32_t prims, tex_prims, prims_l, prims_r, tex_prims_l, tex_prims_r;
    uint32_t cycles_l, cycles_r;
    uint32_t vram_leaks;
    uint64_t tex_bytes;
    uint32_t xr_display_delta_us;
    uint32_t flags;
    int32_t eye_failed;
    uint8_t source, xr_submit_fresh;
    char note[24], failure[24];
} FrameTraceRecord;

int psx_frame_trace_set_enabled(int on);
void psx_frame_trace_session(const char *runtime, uint32_t target_period_us);
void psx_frame_trace_ids(uint64_t guest_frame, uint64_t guest_cycle);
void psx_frame_trace_source(uint8_t value);
void psx_frame_trace_xr_cadence(uint32_t delta_us, int fresh);
void psx_frame_trace_io(const char *text);

uint32_t psx_frame_trace_capacity(void);
uint64_t psx_frame_trace_committed(void);
uint64_t psx_frame_trace_dropped(void);
uint64_t psx_frame_trace_missing(void);
uint32_t psx_frame_trace_read(FrameTraceRecord *out, uint32_t n);
const char *psx_frame_trace_stage_name(uint32_t index);
char *psx_frame_trace_flag_names(uint32_t flags, char *out, int len);

// Exports of the last n records (0: all held), oldest first, into out as
// snprintf would: the returned length is that of the whole text, also when
// it was cut; a null out with size 0 asks for the length.
int psx_frame_trace_to_json(char *out, int size, uint32_t n);
int psx_frame_trace_to_csv(char *out, int size, uint32_t n);
int psx_frame_trace_to_chrome_json(char *out, int size, uint32_t n);

}  // extern "C"
