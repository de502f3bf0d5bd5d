// Precise interrupt slicing: a translated block that an interrupt or a
// device event could hit runs instruction by instruction through the
// interpreter, with an interrupt check after each instruction, until control
// reaches a PC the dispatcher can continue from.
#include "interp/precise_slice.h"

#include "config/psx_switches.h"
#include "interp/interp_calls.h"
#include "interp/interp_dispatch.h"
#include "interp/interp_exec.h"
#include "interp/interp_internal.h"
#include "interp/interp_deps.h"
#include "psx_translated.h" // declares the slice pair again: both must agree

// Decides whether a translated block may run natively or has to be stepped, and does the stepping.
// psx_slice_block_impl compares the block's cycle cost with the distance to the next event, then
// loops over exec_one_fetched, keeping the guest PC in a local and writing it back to cpu->pc
// before it returns. At most one interrupt is delivered per slice, through deliver_at. The
// g_slice_* globals describe the latest slice, and no decision here depends on them.
int32_t g_psx_precise_slice = 0;

uint64_t g_slice_fired = 0;
uint64_t g_slice_irq_taken = 0;
uint32_t g_slice_entry_deliverable = 0;
uint32_t g_slice_last_block = 0;
uint32_t g_slice_last_first_pc = 0;
uint32_t g_slice_last_first_insn = 0;
uint32_t g_slice_last_committed = 0;
uint32_t g_slice_last_sr = 0;
uint32_t g_slice_last_istat = 0;
uint32_t g_slice_last_imask = 0;
uint32_t g_slice_exit_pc = 0;
uint32_t g_slice_exit_reason = 0;
uint32_t g_slice_exit_iter = 0;
uint32_t g_slice_exit_want = 0;
uint32_t g_slice_exit_dispatchable = 0;
uint32_t g_slice_exit_dirty = 0;
uint32_t g_slice_exit_in_text = 0;

namespace {

constexpr uint32_t kIterationCap = 200000;

// A request is pending when a software bit (0x300) is set in both SR and CAUSE, or a device bit in
// both i_stat and i_mask. Delivery also needs interrupts enabled (SR bit 0) and, for a device
// request, SR bit 10. With SR 0x401 and a device request this is true outside an exception; with
// SR 0x101 and no software request it is false.
bool deliverable(const CPUState* cpu) {
    const uint32_t sr = cpu->cop0[PSX_COP0_SR];
    const uint32_t soft = sr & cpu->cop0[PSX_COP0_CAUSE] & 0x300u;
    if ((soft | (i_stat & i_mask)) == 0) return false;
    if (psx_get_in_exception()) return false;
    if (!(sr & 1u)) return false;
    return (sr & 0x400u) != 0 || soft != 0;
}

bool dispatchable(uint32_t pc) {
    return !psx_game_address_in_text(pc) || dirty_ram_is_dirty(interp_masked_phys(pc)) ||
           psx_game_is_function_entry(pc);
}

// Delivers a pending interrupt with pc as the resume point; returns the PC
// to continue at.
uint32_t deliver_at(CPUState* cpu, uint32_t pc, bool count_zero) {
    g_slice_last_committed = pc;
    g_slice_last_sr = cpu->cop0[PSX_COP0_SR];
    g_slice_last_istat = i_stat;
    g_slice_last_imask = i_mask;
    cpu->pc = pc;
    const uint32_t saved_site = g_cosim_dirty_pump_site;
    g_cosim_dirty_pump_site = 7;
    g_dirty_safe_resume_pc = pc;
    interp_set_last_pump_insns(g_interp_insns_run);
    psx_check_interrupts(cpu);
    g_cosim_dirty_pump_site = saved_site;
    g_dirty_safe_resume_pc = 0;
    g_slice_irq_taken++;
    // A zero PC after the check means the interrupted code continues where it was, so pc is
    // returned; a nonzero one is where control goes next.
    if (cpu->pc != 0) return cpu->pc;
    if (count_zero) g_async_rfe_fire_count++;
    return pc;
}

} // namespace

int32_t psx_precise_slice_init_from_env(void) {
    g_psx_precise_slice = (int32_t)psx_switch(PSX_SW_PRECISE_SLICE);
    return g_psx_precise_slice;
}

int32_t psx_slice_block_impl(CPUState* cpu, uint32_t block_pc, uint32_t block_cycles, int32_t force) {
    if (!g_psx_precise_slice || g_precise_mode || psx_get_in_exception()) return 0;
    const bool always = psx_switch(PSX_SW_PRECISE_ALWAYS) != 0;
    const uint32_t margin = (uint32_t)psx_switch(PSX_SW_PRECISE_MARGIN);

    const uint32_t e = cycles_to_next_event();
    const uint32_t f = block_cycles + margin;
    // The sum is 32-bit: a cost of 0xFFFFFFF0 with margin 0x20 gives 0x10, which could look far
    // from the next event, so a wrapped sum forces the slice. Without wrapping, cost 40 and margin
    // 10 slice when the event is 50 cycles away and, unless another condition asks for it, stay
    // native at 51.
    const bool wrapped = f < block_cycles;
    uint32_t entry_deliverable = 0;
    if (deliverable(cpu)) entry_deliverable = 1;
    else if (!(always || wrapped || f >= e || force)) return 0;

    g_slice_fired++;
    g_slice_entry_deliverable = entry_deliverable;
    const int32_t saved_mode = g_precise_mode, saved_active = g_dirty_interp_active, saved_phase = g_exec_phase;
    // While this is set, a nested call for another block returns 0 at the first test.
    g_precise_mode = 1;
    g_dirty_interp_active = 1;
    g_exec_phase = PSX_EXEC_PHASE_INTERP;
    cpu->pc = block_pc;
    g_slice_last_block = block_pc;
    g_slice_last_first_pc = block_pc;
    g_slice_last_first_insn = interp_fetch(block_pc);
    g_slice_exit_pc = g_slice_exit_reason = g_slice_exit_iter = g_slice_exit_want = 0;
    g_slice_exit_dispatchable = g_slice_exit_dirty = g_slice_exit_in_text = 0;

    uint32_t pc = block_pc;
    uint32_t reason = 4;
    uint32_t want = 0;
    bool delivered = false;
    uint32_t i = 0;
    for (; i < kIterationCap; ++i) {
        if (!delivered && deliverable(cpu)) {
            pc = deliver_at(cpu, pc, true);
            if (dispatchable(pc)) {
                reason = 1;
                want = 1;
                break;
            }
            delivered = true;
            continue;
        }
        g_unsupported_seen = 0;
        uint32_t next = 0;
        const int32_t res = exec_one_fetched(cpu, pc, interp_fetch(pc), &next);
        g_interp_insns_run++;
        const uint32_t after = res == 0 ? next : cpu->pc;
        if (g_unsupported_seen) {
            g_unsupported_seen = 0;
            pc = after;
            reason = 2;
            break;
        }
        // Before a delivery, only an instruction with a nonzero result, whose next PC is in
        // cpu->pc, may end the slice here; straight-line code goes on even where the PC would be
        // dispatchable. After a delivery every PC is tested.
        bool test = res != 0;
        if (delivered) {
            pc = after;
            cpu->pc = pc;
            if (g_psx_call_bail) {
                reason = 3;
                break;
            }
            test = true;
        } else if (deliverable(cpu)) {
            pc = deliver_at(cpu, after, false);
            if (g_psx_call_bail) {
                reason = 3;
                want = 1;
                break;
            }
            delivered = true;
            test = true;
        } else {
            pc = after;
            cpu->pc = pc;
            if (g_psx_call_bail) {
                reason = 3;
                break;
            }
        }
        if (test && dispatchable(pc)) {
            reason = 1;
            want = 1;
            break;
        }
    }

    cpu->pc = pc;
    g_slice_exit_pc = pc;
    g_slice_exit_reason = reason;
    // Passes are counted, not instructions: an interrupt delivered at entry uses one pass without
    // executing anything.
    g_slice_exit_iter = reason == 4 ? kIterationCap : i + 1;
    g_slice_exit_want = want;
    g_slice_exit_dispatchable = dispatchable(pc);
    g_slice_exit_dirty = (uint32_t)dirty_ram_is_dirty(interp_masked_phys(pc));
    g_slice_exit_in_text = (uint32_t)psx_game_address_in_text(pc);
    g_precise_mode = saved_mode;
    g_dirty_interp_active = saved_active;
    g_exec_phase = saved_phase;
    return 1;
}
