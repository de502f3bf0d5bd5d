// The render-pass module's one session record, shared by its units (the
// transaction, the checkpoint, the mod interface, stereo pairs), and the
// values read once per process. Emulation thread only.
#pragma once
#include <stdint.h>

#include "core/render_pass.h"
#include "gpu/render_transaction.h"
#include "gpu/stereo_shed.h"

namespace render_pass {

constexpr int kStages = 29;

struct Session {
    RenderPassStats stats;
    RenderPassAttempt attempt;
    RenderStereoStats stereo;
    int nesting;
    int device_read_fault;
    int abort_armed;
    CPUState* pass_cpu;
    char abort_detail[192];
    int restored_valid;
    uint64_t restored_plan, restored_cycle, restored_stores;
    uint64_t plan_serial;
    int open_generation;
    uint32_t plan_period;
    int capture_only, capture_pair, baseline_ready, baseline_enabled;
    int local_scope;
    uint32_t leaks_before;
    int netplay_allowed;
    int crossfade;
    int trace_eye;
    uint8_t stage_open[kStages];
    uint64_t stage_tick[kStages];
    // stereo
    int pair_busy;
    StereoShedPolicy shed;
    int shed_geom_valid;
    uint32_t shed_w, shed_h, shed_period;
    double xr_budget_ms;
};

extern Session g_session;

// The renderer's and the host's rows in force.
extern const RenderPassRendererRow* g_gl;
extern const RenderPassHostRow* g_host;

// The whole checkpoint (RAM, CPU, devices, host counters); 0 with the
// attempt's reason set when a step failed.
int checkpoint_save(CPUState* cpu);
// Only what a second eye changes (GPU, precision); 0 when a full save is
// needed.
int checkpoint_reuse(void);
void checkpoint_restore(CPUState* cpu);
// ", "-joined list of host counters the abort left unbalanced.
void checkpoint_abort_detail(char* out, uint32_t size);
// 1 when the host counters equal the checkpointed ones.
int checkpoint_nesting_balanced(void);

// The start-of-session values (everything but what is read once).
void session_reset_fields(void);
void stereo_reset_session(void);

double ms_per_tick();
double us_per_tick();

}  // namespace render_pass
