// The render-pass transaction: status, checkpoint of the whole machine,
// the frozen-time run of a mod's callback with stores and device reads
// filtered, its abort (watchdog or refused device read), the exact
// restore, fault accounting, statistics and the state hash. The renderer's
// pass entry points and the host's verdicts come through rows installed by
// their owners; the neutral rows answer as a build without a renderer that
// can run passes. Emulation thread only.
#pragma once
#include <stdint.h>

#include "psx_cpu_state.h"
#include "psx_mod_render.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The renderer's diagnostics of its last begin. */
typedef struct RenderPassGlDiag {
    const char* reason;
    const char* resource;
    uint32_t status;
    int32_t active, open_gen, generation, valid, promoted, hr_scale, out_scale, source_path, wide;
    int32_t requested_w, requested_h, capture_w, capture_h;
    int32_t generation_rect[4];
    uint32_t fbo_status, gl_error_before, gl_error;
} RenderPassGlDiag;

/* What the transaction asks of the renderer. */
typedef struct RenderPassRendererRow {
    int (*pass_unavailable)(void);
    int (*stereo_unavailable)(void);
    int (*local_view_unavailable)(void);
    int (*pass_begin)(int x, int y, int w, int h, int open_generation, uint32_t period, int unchanged);
    void (*pass_end)(uint32_t alpha_q16, int keep);
    int (*local_view_begin)(int x, int y, int w, int h);
    int (*local_view_end)(int keep);
    int (*stereo_begin)(int x, int y, int w, int h, int unchanged);
    int (*stereo_end)(int eye, int keep);
    void (*begin_diag)(RenderPassGlDiag* out);
    uint32_t (*pass_leaks)(void);
    int (*verify_vram)(void);
    uint64_t (*perf_ticks)(void);
    uint64_t (*perf_frequency)(void);
    void (*note_cost)(uint64_t ticks);
    void (*service_presents)(void);
    uint32_t (*pass_plan)(uint32_t period, uint32_t lead, uint32_t* phases, uint32_t max, uint32_t* wanted);
    void (*set_flip_shown)(int flip);
    void (*stereo_reset)(void);
    void (*stereo_stage_reset)(void);
    int (*stereo_publish)(uint64_t pair_id, uint64_t guest_cycle, const int32_t view[2][3]);
    int (*stereo_stage_readback_pair)(int w, int h, uint8_t* pixels);
    int (*stereo_set_presentation)(int mode);
    /* for the frame trace: scene primitives, textured ones, and the
       renderer's third runtime-diagnostic word (texture bytes / 2) */
    void (*trace_counts)(uint32_t* prims, uint32_t* tex_prims, uint32_t* diag_word);
} RenderPassRendererRow;

/* What the transaction asks of the layers above it (netplay, lockstep,
   rewind, presentation, widescreen, the mod runtime's option store). */
typedef struct RenderPassHostRow {
    int (*netplay_active)(void);
    /* netplay re-simulating, self-check re-simulation, lockstep record or
       replay, the rewind browser open */
    int (*resimulating)(void);
    int (*fast_forward)(void);
    int (*local_view_shed)(void);
    void (*local_view_clear)(void);
    /* frame interpolation (0 refuses): blend, source, rate */
    int (*set_interpolation_blend)(int mode);
    int (*set_interpolation_source)(int source);
    int (*set_interpolation)(uint32_t rate);
    /* the text of a mod option into buf; 0 when unknown */
    int (*option_value)(const char* package, const char* feature, const char* option, char* buf, uint32_t size);
} RenderPassHostRow;

/* Null puts the neutral rows back. */
void render_pass_renderer_row_set(const RenderPassRendererRow* row);
void render_pass_host_row_set(const RenderPassHostRow* row);
const RenderPassRendererRow* render_pass_renderer_row(void);
const RenderPassHostRow* render_pass_host_row(void);
const RenderPassRendererRow* render_pass_renderer_row_neutral(void);
const RenderPassHostRow* render_pass_host_row_neutral(void);

typedef struct RenderPassAttempt {
    const char* reason;
    uint64_t attempt, plan, guest_cycle;
    uint32_t status, alpha_q16, struct_size;
    uint16_t rect[4];
    RenderPassGlDiag gl;
} RenderPassAttempt;

typedef struct RenderPassStats {
    uint64_t plans, planned, wanted, refused;
    uint64_t pass_attempts, argument_refused, status_refused, begin_refused, checkpoint_refused;
    RenderPassAttempt last_failure;
    uint64_t passes, local_views, local_attempts, aborted, discarded, watchdog, vram_leaks, device_reads;
    uint32_t last_device_read, last_device_read_width;
    uint64_t nesting_repairs;
    char last_abort_detail[192];
    uint64_t verify_checks, verify_mismatch, spans, span_failures;
    uint64_t dropped[6]; /* spu, cd, timer, dma, gpu, other */
    double last_pass_ms, avg_pass_ms, avg_begin_ms, avg_guest_ms, avg_end_ms, avg_restore_ms;
    uint64_t guest_cycles_last;
    int32_t disabled, watchdog_fired;
} RenderPassStats;

typedef struct RenderStereoStats {
    uint64_t attempts, pairs, refused, failed, shed, last_pair_id, last_guest_cycle;
    uint64_t eye_cycles[2], eye_hashes[2];
    int32_t eye_view[2][3];
    double last_pair_ms, avg_pair_ms;
    int32_t last_eye;
    const char* last_failure;
    uint64_t last_failed_attempt, retained_pair_id;
    int32_t last_failed_eye;
    const char* last_failed_reason;
    uint64_t shed_streak, shed_streak_max;
    uint32_t shed_streak_ms;
    uint64_t stale_frames, budget_resets;
    double budget_ms;
    uint32_t budget_source;
    uint64_t last_pair_age_ms;
    int32_t shedding;
    uint64_t checkpoint_saves, checkpoint_reuses, checkpoint_ram_bytes;
} RenderStereoStats;

/* kind: 0 interpolation, 1 eye, 2 local view. */
int transaction_status(int kind);
/* mode: -1 interpolation, -2 local view, 0 / 1 eye. 1 when kept. */
int render_transaction(CPUState* cpu, const VUDIvoRenderPassRequest* request, psx_render_pass_fn fn, void* user,
                       int mode);
void render_pass_get_stats(RenderPassStats* out);
void render_stereo_get_stats(RenderStereoStats* out);
const RenderPassAttempt* render_pass_last_attempt(void);
int render_pass_verification_enabled(void);
/* 1 when a mod allowed interpolation passes during netplay. */
int render_pass_netplay_enabled(void);
void render_pass_reset_session(void);
/* 64-bit hash of everything a pass must leave as it found it. */
uint64_t state_hash(const CPUState* cpu);
/* The guest cycle limit of one pass (PSX_RENDER_PASS_WATCHDOG). */
uint64_t render_pass_watchdog_limit(void);
/* Starts the transaction's rows (the bus's device-read fault, the GTE's
   projective rendering verdict). Called by start-up. */
void render_pass_install(void);

#ifdef __cplusplus
}
#endif
