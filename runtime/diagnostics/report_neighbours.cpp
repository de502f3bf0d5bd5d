// Wiring of the reports to the guest core, the interpreter and the devices
// (see report_neighbours.h).
#include "diagnostics/report_neighbours.h"

#include "core/interrupts.h"
#include "core/timers.h"
#include "core/traps.h"
#include "devices/mdec/mdec.h"
#include "devices/sio/sio_diag.h"
#include "gpu/gpu_core.h"
#include "diagnostics/debug_server_status.h"
#include "diagnostics/host_profile.h"
#include "interp/interp_diag.h"
#include "interp/interp_dispatch.h"
#include "interp/interp_exec.h"
#include "platform/psx_safe_io.h"
#include "psx_dispatch.h"
#include "psx_guest_clock.h"
#include "psx_memory.h"

namespace {

// The guest thread writes these while the watchdog reads them: a relaxed
// load keeps the compiler from caching them, a torn value is accepted.
template <typename T>
T peek(const T &v) {
    // The builtin takes integers and pointers up to machine-supported sizes, so each field of a
    // structure has to be peeked on its own. Relaxed order ties no two loads together: values read
    // one after the other may come from different moments of the guest's run.
    return __atomic_load_n(&v, __ATOMIC_RELAXED);
}

// Reports zero bytes written and leaves the buffer untouched, so a caller that goes by the
// returned length appends nothing.
size_t no_stack_profile(char *, size_t) { return 0; }
int32_t no_count() { return 0; }

// Stands in while no host row is installed. All three members are filled, so callers can call
// through the row without testing it or its members for null.
const DiagHostRow kNeutralHostRow = {no_stack_profile, no_count, no_count};
// Never null: it starts at the neutral row, and both the setter and the reset put that row back
// instead of a null pointer.
const DiagHostRow *s_host_row = &kNeutralHostRow;

}  // namespace

// Fills the sample field by field while the guest keeps running, so it is no snapshot of one
// instant. Use the counters for trends between samples, not for exact sums across fields.
void diag_report_sample(DiagMachineSample *o) {
    *o = DiagMachineSample{};
    o->wall = psx_safe_wall_seconds();
    o->frame = peek(s_frame_count);
    o->cycle = psx_get_cycle_count();
    o->cur_fn = peek(g_debug_current_func_addr);
    o->store_pc = peek(g_debug_last_store_pc);
    // These getters write straight into the sample, so the types of its fields must match their
    // pointer parameters. Changing a width in DiagMachineSample means changing the getter too.
    psx_get_freeze_diag(&o->total_checks, &o->dispatch_count, &o->in_exception, &o->cooldown, &o->exc_entries,
                        &o->exc_reentry);
    sio_get_freeze_diag(&o->sio_pending, &o->sio_countdown, &o->sio_stat, &o->sio_ctrl, &o->sio_card_active);
    o->mc_max = sio_get_mc_max_state();
    o->tx_writes = sio_get_tx_writes();
    o->i_stat = peek(i_stat);
    o->i_mask = peek(i_mask);
    o->dirty_blocks = peek(g_interp.blocks_run);
    o->dirty_insns = peek(g_interp_insns_run);
    o->pump_max_gap = peek(g_interp.dirty_pump_max_gap_insns);
    o->pump_count = peek(g_interp.dirty_pump_count);
    timers_get_debug(1, &o->t1_count, &o->t1_target, &o->t1_mode, &o->t1_irq);
    psx_bail_ledger_top(&o->bail_top_site, &o->bail_top_pc, &o->bail_top_sp, &o->bail_top_ra, &o->bail_top_count,
                        &o->bail_unique);
    o->bail_first_site_ra = peek(g_bail_first_site_ra);
    o->bail_first_wild_pc = peek(g_bail_first_wild_pc);
    o->bail_first_frame = peek(g_bail_first_frame);
    o->bail_first_in_exc = peek(g_bail_first_in_exc);
    // No condition guards this group: the fields are copied whatever ra_tw_latched holds, and a
    // zero there does not clear the others.
    o->ra_tw_latched = peek(g_ra_tw_latched);
    o->ra_tw_site = peek(g_ra_tw_site);
    o->ra_tw_pc = peek(g_ra_tw_pc);
    o->ra_tw_prev_ra = peek(g_ra_tw_prev_ra);
    o->ra_tw_frame = peek(g_ra_tw_frame);
    o->ra_tw_in_exc = peek(g_ra_tw_in_exc);
    o->ra_tw_sp = peek(g_ra_tw_sp);
    // The loads run in this order while the guest counts on. A raise and its delivery that both
    // fall between the first two loads show up in the second count but not in the first, so a
    // difference of one is no proof of a lost event.
    o->vblank_raise = peek(g_vblank_raise_count);
    o->vblank_deliver = peek(g_vblank_deliver_count);
    o->vblank_ack = peek(g_vblank_ack_count);
    o->irq_deliver = peek(g_irq_deliver_count);
    o->bail_first = peek(g_psx_bail_first);
    o->bail_resolved = peek(g_psx_bail_resolved);
    o->bail_flattened = peek(g_psx_bail_flattened);
    o->bail_anomaly = peek(g_psx_bail_anomaly);
    o->tcp_stall_ms = debug_server_get_tcp_stall_ms();
    o->tcp_drops = debug_server_get_tcp_drops();
    o->gcp_total = guest_cycle_profile_total();
    o->gp0_words = peek(g_gpu_gp0_words);
}

// Every member is loaded separately. If the interpreter meets another unsupported instruction
// during the copy, pc and insn may belong to different events.
void diag_report_interp_unsupported(DiagInterpUnsupported *o) {
    o->midblock = peek(g_interp.unsupported_midblock);
    o->pc = peek(g_interp.last_unsupported_pc);
    o->insn = peek(g_interp.last_unsupported_insn);
    // Only the pointer is copied, not the text, so the string has to outlive the report that
    // prints it.
    o->reason = peek(g_interp.last_unsupported_reason);
    o->entry = peek(g_interp.last_unsupported_entry);
    o->entry_ra = peek(g_interp.last_unsupported_entry_ra);
    o->entry_sp = peek(g_interp.last_unsupported_entry_sp);
    o->insns = peek(g_interp.last_unsupported_insns);
}

// The overlay loader and its toolchain are not part of the program yet.
void diag_report_overlay_loader(DiagOverlayLoader *o) { *o = DiagOverlayLoader{}; }
const char *diag_report_autocompile_degraded_reason() { return nullptr; }

int32_t diag_report_dispatch_depth() { return peek(g_psx_dispatch_depth); }
uint32_t diag_report_current_func() { return peek(g_debug_current_func_addr); }
uint32_t diag_report_last_store_pc() { return peek(g_debug_last_store_pc); }
// The dispatcher keeps no recursion latch or recent-call ring yet.
uint32_t diag_report_recursion_func() { return 0; }
uint32_t diag_report_recent_fn_count() { return 0; }
uint32_t diag_report_recent_fn(uint32_t) { return 0; }
size_t diag_report_site_counters_json(char *buffer, size_t size) { return interp_site_counters_json(buffer, size); }
size_t diag_report_xprobe_json(char *buffer, size_t size) { return interp_xprobe_json(buffer, size); }

// Nor does the interpreter keep its block log yet.
uint64_t diag_report_block_log(uint32_t *, uint32_t *, uint32_t *, uint32_t *, uint32_t *) { return 0; }

// Both out-pointers are written without a test and must not be null. Size and mask are filled in
// even when the returned RAM pointer is null, so test the pointer before using them.
const uint8_t *diag_report_ram(uint32_t *size, uint32_t *mask) {
    *size = g_psx_ram_size;
    *mask = g_psx_ram_mask;
    return g_psx_ram;
}
const uint8_t *diag_report_scratchpad() { return memory_get_scratchpad_ptr(); }

int diag_report_movie_recent(uint32_t frames) { return mdec_recently_active(frames); }

extern "C" {

// Swaps one pointer and checks nothing inside the row: a null member is not replaced by its
// neutral counterpart and would be called as it is. The row has to stay alive until another is set
// or the reset runs.
void diag_host_row_set(const DiagHostRow *row) { s_host_row = row ? row : &kNeutralHostRow; }
void diag_host_row_reset(void) { s_host_row = &kNeutralHostRow; }
const DiagHostRow *diag_host_row(void) { return s_host_row; }

}  // extern "C"
