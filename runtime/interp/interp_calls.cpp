// Calls out of interpreted code: nested calls after JAL/JALR, the call
// contract, interrupt pumps at call boundaries, entry into compiled game
// code with the host-stack guard, and the call/return ring.
#include "interp/interp_calls.h"

#include <stdlib.h>

#include "interp/interp_dispatch.h"
#include "interp/interp_exec.h"
#include "interp/interp_internal.h"
#include "interp/guest_spans.h"
#include "interp/interp_diag.h"
#include "interp/interp_deps.h"
#include "interp/lockstep.h"
#include "interp/interp_overlay_hooks.h"
#include "interp/precise_slice.h"
#include "config/psx_switches.h"
#include "platform/psx_thread_stack.h"
#include "psx_mips_decoder.h"



// ---- settings ----

int32_t interp_mixed_owner_enabled(void) { return (int32_t)psx_switch(PSX_SW_MIXED_OWNER); }

// The product is 32-bit: a setting of 256 gives 262144 bytes, and one of 4194304 or more would
// wrap.
uint32_t interp_mixed_stack_limit_bytes(void) {
    return (uint32_t)psx_switch(PSX_SW_MIXED_STACK_KB) * 1024u;
}

// ---- call/return ring ----

static uint64_t exception_entries_now(void) {
    // The call fills six counters at once; only the fifth, the exception entry count, is kept.
    uint64_t a = 0, b = 0, c = 0, d = 0, entries = 0, f = 0;
    psx_get_freeze_diag(&a, &b, &c, &d, &entries, &f);
    return entries;
}

// Claims the next ring slot, overwriting the oldest record once the ring has wrapped, and stores
// the registers as they stand before the call. The slot index is returned so that callret_end can
// fill in the second half.
static int32_t callret_open(CPUState* cpu, uint32_t pc, uint32_t target) {
    const uint32_t slot = (uint32_t)(g_interp.callret_seq % CALLRET_RING_SIZE);
    g_interp.callret_seq++;
    CallRetRecord& rec = g_interp.callret_ring[slot];
    rec = CallRetRecord{};
    rec.cyc = psx_get_cycle_count();
    rec.f = (uint32_t)s_frame_count;
    rec.pc = pc;
    rec.tgt = target;
    rec.sp_b = cpu->gpr[29];
    rec.ra_b = cpu->gpr[31];
    rec.s0_b = cpu->gpr[16];
    rec.s3_b = cpu->gpr[19];
    // These three hold starting counts for now; callret_end turns them into differences.
    rec.dstatic = (uint32_t)g_dispatch_static_hits;
    rec.dblocks = (uint32_t)g_interp.blocks_run;
    rec.dexc = (uint32_t)exception_entries_now();
    return (int32_t)slot;
}

// Must run once per opened record, since the subtractions below replace the starting counts in
// place. They are unsigned 32-bit, so a counter that wraps during the call still gives the right
// difference: start 0xFFFFFFFE, end 3, result 5.
void callret_end(uint32_t slot, CPUState* cpu, uint32_t code) {
    if (slot >= CALLRET_RING_SIZE || !cpu) return;
    CallRetRecord& rec = g_interp.callret_ring[slot];
    rec.path = code;
    rec.pc_a = cpu->pc;
    rec.ra_a = cpu->gpr[31];
    rec.sp_a = cpu->gpr[29];
    rec.s0_a = cpu->gpr[16];
    rec.s3_a = cpu->gpr[19];
    rec.v0_a = cpu->gpr[2];
    rec.bail = g_psx_call_bail;
    rec.rfe = (uint32_t)g_rfe_escape_pending;
    rec.esc = (uint32_t)g_exc_escape_reason;
    rec.in_exc = (uint32_t)psx_get_in_exception();
    rec.dstatic = (uint32_t)g_dispatch_static_hits - rec.dstatic;
    rec.dblocks = (uint32_t)g_interp.blocks_run - rec.dblocks;
    rec.dexc = (uint32_t)exception_entries_now() - rec.dexc;
    rec.last_func = g_debug_current_func_addr;
}

// A slot of -1 means that no record was opened for this call.
static inline void callret_close(int32_t slot, CPUState* cpu, uint32_t code) {
    if (slot >= 0) callret_end((uint32_t)slot, cpu, code);
}

// ---- contract and pumps ----

int32_t psx_call_contract(CPUState* cpu, uint32_t expected_ra, uint32_t expected_sp) {
    uint32_t* r = cpu->gpr;
    // A bail is already unwinding. It ends in the frame whose return address and stack pointer
    // both match; PC 0 then tells the caller that the callee came back normally. Other frames
    // return 1 and leave PC alone, so the unwinding goes on outward.
    if (g_psx_call_bail) {
        if (cpu->pc == expected_ra && r[29] == expected_sp) {
            g_psx_call_bail = 0;
            cpu->pc = 0;
            g_psx_bail_resolved++;
            return 0;
        }
        return 1;
    }
    // With SP and RA both as expected, the callee returned properly. Otherwise a bail starts, with
    // PC set to the RA the guest really holds, and callers unwind until one matches it.
    if (r[29] == expected_sp && r[31] == expected_ra) return 0;
    g_psx_call_bail = 1;
    g_psx_bail_first++;
    psx_bail_record(expected_ra, expected_sp, r[31], r[29]);
    cpu->pc = r[31];
    return 1;
}

void interp_pump_check(CPUState* cpu, uint32_t pc, uint32_t site) {
    interp_set_last_pump_insns(g_interp_insns_run);
    if (psx_irq_checked_now(pc)) return;
    // Saved and put back around the check, so a pump that runs inside another leaves the outer
    // one's values intact.
    const uint32_t saved_resume = g_dirty_safe_resume_pc, saved_site = g_cosim_dirty_pump_site;
    g_dirty_safe_resume_pc = pc;
    g_cosim_dirty_pump_site = site;
    // psx_check_interrupts with the quiet end decided and counted inline
    if (psx_irq_check_needs_call(cpu)) psx_check_interrupts_flushed(cpu);
    g_dirty_safe_resume_pc = saved_resume;
    g_cosim_dirty_pump_site = saved_site;
}

// Returns 0 with PC set to pc when execution may go on there, or 1 when a bail or a different PC
// takes control elsewhere. Addresses are compared by their low 29 bits, so 0x80010008 and
// 0xA0010008 count as the same place.
int32_t interp_pump_boundary(CPUState* cpu, uint32_t pc, uint32_t site) {
    interp_pump_check(cpu, pc, site);
    if (g_psx_call_bail) return 1;
    if (cpu->pc != 0 && ((cpu->pc ^ pc) & 0x1FFFFFFFu)) return 1;
    if (cpu->pc == 0 && pc != 0) g_async_rfe_fire_count++;
    cpu->pc = pc;
    return 0;
}

// Runs the target through the general dispatcher. On 0 the callee returned, PC is 0 and *next_out
// is ra; on 1 the caller must unwind or go on from cpu->pc. nl_exit_code tells the cases apart: 11
// bail, 12 nonzero PC, 13 returned.
int32_t dispatch_nonlocal_call(CPUState* cpu, uint32_t target, uint32_t ra, uint32_t* next_out) {
    const int32_t saved_phase = g_exec_phase;
    g_exec_phase = PSX_EXEC_PHASE_COMPILED;
    cpu->pc = 0;
    psx_dispatch_call(cpu, target, ra);
    g_exec_phase = saved_phase;
    if (g_psx_call_bail) {
        g_interp.nl_exit_code = 11;
        return 1;
    }
    if (cpu->pc != 0) {
        g_interp.nl_exit_code = 12;
        return 1;
    }
    g_interp.nl_exit_code = 13;
    // PC must hold ra before the pump so that the tests below can tell an undisturbed PC from one
    // the pump moved. The exit code stays 13 even if the pump diverts control.
    cpu->pc = ra;
    interp_pump_check(cpu, ra, 5);
    if (g_psx_call_bail) return 1;
    if (cpu->pc == 0) {
        if (ra != 0) g_async_rfe_fire_count++;
    } else if ((cpu->pc ^ ra) & 0x1FFFFFFFu) {
        return 1;
    }
    cpu->pc = 0;
    *next_out = ra;
    return 0;
}

// Returns 0 if the target was not run as compiled code, so the caller may try another way. A
// nonzero result covers the stack guard too, which is why callers must test g_psx_call_bail before
// taking the call as finished.
int32_t interp_enter_compiled(CPUState* cpu, uint32_t target) {
    if (!psx_game_text_native_ok(target)) return 0;
    if (interp_mixed_owner_enabled() && psx_thread_stack_in_use() > interp_mixed_stack_limit_bytes()) {
        // Unwind every native frame; the outermost dispatcher restarts the
        // target with a shallow host stack.
        cpu->pc = target;
        g_psx_call_bail = 1;
        return 1;
    }
    if ((target & 0x1FFFFFFFu) == PSX_ATTN_SITE_A) site_count(&g_site_interp, (uint32_t)s_frame_count);
    g_interp.mixed_depth++;
    ls_func_enter(target, cpu);
    // The phase is restored rather than reset, since compiled and interpreted code can nest.
    const int32_t saved_phase = g_exec_phase;
    g_exec_phase = PSX_EXEC_PHASE_COMPILED;
    const int r = psx_dispatch_game_compiled(cpu, target);
    g_exec_phase = saved_phase;
    ls_func_exit(target, cpu, r);
    g_interp.mixed_depth--;
    return r;
}

// ---- nested call after JAL / JALR ----

enum CalleeKind { CALLEE_NONE, CALLEE_OVERRIDE, CALLEE_COMPILED, CALLEE_OVERLAY };

// Returns 0 when the callee ran to its return, with *next_out the address after the delay slot and
// PC 0. Returns 1 when the caller must leave its straight path: PC holds the next address, or a
// bail is pending.
int32_t interp_nested_call(CPUState* cpu, uint32_t pc, uint32_t target, int32_t is_jalr, uint32_t rd_field,
                              uint32_t* next_out) {
    const uint32_t ret = pc + 8;
    // Taken before the callee runs; the contract check later compares the returned SP with it.
    const uint32_t sp = cpu->gpr[29];
    int32_t slot = -1;
    if (is_jalr && callret_armed() && pc >= g_interp.callret_lo && pc < g_interp.callret_hi) slot = callret_open(cpu, pc, target);

    // Here the callee is not nested on the host stack: PC moves to the target and interpretation
    // continues there.
    if (g_precise_mode || g_ls_replay_active || guest_span_contains(pc & 0x1FFFFFFFu)) {
        cpu->pc = target;
        callret_close(slot, cpu, 1);
        return 1;
    }
    // The contract check expects the return address in register 31, which a JALR linking through
    // another register does not put there.
    if (is_jalr && rd_field != 31) {
        cpu->pc = target;
        callret_close(slot, cpu, 14);
        return 1;
    }

    CalleeKind kind = CALLEE_NONE;
    if (g_psx_func_override_hook) {
        // PC is cleared before each attempt, because a zero PC afterwards is what marks a normal
        // return.
        cpu->pc = 0;
        if (g_psx_func_override_hook(cpu, target & 0x1FFFFFFFu)) kind = CALLEE_OVERRIDE;
    }
    if (kind == CALLEE_NONE) {
        cpu->pc = 0;
        if (interp_enter_compiled(cpu, target)) kind = CALLEE_COMPILED;
    }
    if (kind == CALLEE_NONE) {
        cpu->pc = 0;
        if (g_psx_interp_overlay->overlay_loader_call_native(cpu, target)) kind = CALLEE_OVERLAY;
    }

    if (kind == CALLEE_NONE) {
        const uint32_t p = interp_masked_phys(target);
        // Targets below 0x10000 in physical memory, or not marked dirty, go to the dispatcher. For
        // JAL the first word is also looked at, and one that does not decode goes there too.
        bool nonlocal = p < 0x10000u || !dirty_ram_is_dirty(p);
        if (!nonlocal && !is_jalr) {
            const uint32_t w = interp_fetch(target);
            if (w == 0xFFFFFFFFu || w == 0xFFFFFFFDu || !mips_cheap_decodable(w)) nonlocal = true;
        }
        if (nonlocal) {
            const int32_t r = dispatch_nonlocal_call(cpu, target, ret, next_out);
            uint32_t code = (uint32_t)g_interp.nl_exit_code;
            // Adding 256 marks a callee that returned but whose following pump diverted control:
            // 13 becomes 269.
            if (code == 13 && r != 0) code += 256;
            callret_close(slot, cpu, code);
            return r;
        }
        // The callee lives in dirty RAM: interpret it in place.
        cpu->pc = target;
        callret_close(slot, cpu, 14);
        return 1;
    }

    // Indexed by CalleeKind, so the order of entries must follow the enum. Index 0 is not reached,
    // as CALLEE_NONE has returned above.
    static const uint32_t kBailCode[] = {0, 6, 2, 7};
    static const uint32_t kPcCode[] = {0, 6, 3, 8};
    static const uint32_t kBrokenCode[] = {0, 6, 4, 9};
    static const uint32_t kReturnCode[] = {0, 6, 5, 10};
    // Tested before PC and the contract: a pending bail must travel outward with its PC untouched.
    if (g_psx_call_bail) {
        callret_close(slot, cpu, kBailCode[kind]);
        return 1;
    }
    if (cpu->pc != 0) {
        callret_close(slot, cpu, kPcCode[kind]);
        return 1;
    }
    if (psx_call_contract(cpu, ret, sp)) {
        callret_close(slot, cpu, kBrokenCode[kind]);
        return 1;
    }
    cpu->pc = ret;
    // A diversion here is recorded as the return code plus 256, for example 261 for a compiled
    // callee.
    if (interp_pump_boundary(cpu, ret, 5)) {
        callret_close(slot, cpu, kReturnCode[kind] + 256);
        return 1;
    }
    cpu->pc = 0;
    *next_out = ret;
    callret_close(slot, cpu, kReturnCode[kind]);
    return 0;
}
