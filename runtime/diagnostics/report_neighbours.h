// What the crash report, the heartbeat and the freeze dumps read of the
// rest of the program, in one place: the guest core's and the devices'
// counters (read directly, they lie below), and a row the host installs for
// what only the host knows. Parts of the program that do not exist yet
// answer zero or nothing here.
#pragma once

#include <cstddef>
#include <cstdint>

#include "psx_cpu_state.h"

// One sample of the guest machine for the heartbeat and the dumps. Read
// from the watchdog thread without locks while the guest runs.
struct DiagMachineSample {
    int64_t wall;
    uint64_t frame, cycle;
    uint32_t cur_fn, store_pc;
    uint64_t total_checks, dispatch_count, in_exception, cooldown, exc_entries, exc_reentry;
    uint32_t sio_pending;
    int32_t sio_countdown;
    uint16_t sio_stat, sio_ctrl;
    int sio_card_active;
    uint32_t mc_max, tx_writes;
    uint32_t i_stat, i_mask;
    uint64_t dirty_blocks, dirty_insns, pump_max_gap, pump_count;
    uint16_t t1_count, t1_target;
    uint32_t t1_mode;
    uint64_t t1_irq;
    uint32_t bail_top_site, bail_top_pc, bail_top_sp, bail_top_ra;
    uint64_t bail_top_count;
    uint32_t bail_unique;
    uint32_t bail_first_site_ra, bail_first_wild_pc, bail_first_frame, bail_first_in_exc;
    uint32_t ra_tw_latched, ra_tw_site, ra_tw_pc, ra_tw_prev_ra, ra_tw_frame, ra_tw_in_exc, ra_tw_sp;
    uint64_t vblank_raise, vblank_deliver, vblank_ack, irq_deliver;
    uint64_t bail_first, bail_resolved, bail_flattened, bail_anomaly;
    uint64_t tcp_stall_ms;
    uint32_t tcp_drops;
    uint64_t gcp_total;
    uint64_t gp0_words;
};
void diag_report_sample(DiagMachineSample *out);

// The RAM-code interpreter's last unsupported instruction.
struct DiagInterpUnsupported {
    uint64_t midblock;
    uint32_t pc, insn;
    const char *reason;  // null when none
    uint32_t entry, entry_ra, entry_sp;
    uint64_t insns;
};
void diag_report_interp_unsupported(DiagInterpUnsupported *out);

// The overlay loader's state (all zero while the program has no loader).
struct DiagOverlayLoader {
    uint32_t inprogress;
    int load_freeze, resimulating;
    int active, valid_count, registered, regions_checked;
    uint32_t last_crc;
    int last_file_found;
    uint32_t loads, invalidations, revalidations;
    uint64_t stale_blocked, disp_native, disp_interp;
};
void diag_report_overlay_loader(DiagOverlayLoader *out);
// The overlay toolchain's degraded reason, or null.
const char *diag_report_autocompile_degraded_reason();

int32_t diag_report_dispatch_depth();
uint32_t diag_report_current_func();
uint32_t diag_report_last_store_pc();
uint32_t diag_report_recursion_func();
// The dispatcher's ring of recently called functions (64 entries).
uint32_t diag_report_recent_fn_count();
uint32_t diag_report_recent_fn(uint32_t slot);
// The interpreter's single-record block log: 0 when nothing was logged.
// The interpreter's watched-site counters and xprobe report (JSON text).
size_t diag_report_site_counters_json(char *buffer, size_t size);
size_t diag_report_xprobe_json(char *buffer, size_t size);
uint64_t diag_report_block_log(uint32_t *target, uint32_t *ra, uint32_t *a0, uint32_t *a1, uint32_t *frame);

// Guest memory for the peeks: RAM (null when absent) and the scratchpad.
const uint8_t *diag_report_ram(uint32_t *size, uint32_t *mask);
const uint8_t *diag_report_scratchpad();

// Whether a movie played within the last n frames.
int diag_report_movie_recent(uint32_t frames);

extern "C" {

// What the host supplies: its stack profile (never asked from inside a
// signal handler) and its present counters.
typedef struct DiagHostRow {
    size_t (*stack_profile_json)(char *buffer, size_t size);
    int32_t (*present_slow_count)(void);
    int32_t (*present_vsync_disabled)(void);
} DiagHostRow;
// Installs a complete row (kept by pointer); null puts the neutral row back.
void diag_host_row_set(const DiagHostRow *row);
void diag_host_row_reset(void);
const DiagHostRow *diag_host_row(void);

}  // extern "C"
