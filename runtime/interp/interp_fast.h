// Internal: the interpreter's fast path. While no hook layer is live (one
// flag word, see interp_hook_word) the common instructions run from their
// decoded form with exactly the effects of exec_one_fetched for them: the
// executed bitmap, the instruction-cache fetch, the timing step, the
// result. Anything else, and any case that would raise an exception, goes
// through exec_one_fetched before anything of the instruction happened.
#pragma once
#include <stdint.h>
#include <string.h>

#include "core/store_fast.h"
#include "core/cop2_hooks.h"
#include "interp/interp_decoded.h"
#include "interp/interp_deps.h"
#include "interp/interp_exec.h"
#include "interp/interp_internal.h"
#include "interp/interp_ld_delay.h"
#include "interp/mod_interp_hooks.h"

// Non-zero while any layer needs the general path of every instruction:
// mod instruction, address and immediate hooks, draw-distance clamps, the
// precision layer, a lockstep replay, or an armed load-delay slot. (An
// instruction with PC hooks is decoded to the general kind instead.) Read
// once per block and after every instruction that may run other code.
static inline uint32_t interp_hook_word(void) {
    return (uint32_t)g_psx_mod_instruction_hooks | (uint32_t)g_psx_mod_immediate_live |
           (uint32_t)g_psx_draw_distance_clamp_live |  (uint32_t)g_psx_pgxp_hooks_live |
           (uint32_t)g_ls_replay_active | s_ld_slot.armed;
}

// Result of a fast step that did nothing: run the general path.
constexpr int32_t INTERP_FAST_GENERAL = 2;

static inline __attribute__((always_inline)) void interp_fast_mark_executed(const InterpDecoded& e) {
    const uint32_t bit = e.exec_bit;
    if (bit && !(g_dirty_ram_exec_pc_bitmap[e.exec_wi] & bit)) {
        g_dirty_ram_exec_pc_bitmap[e.exec_wi] |= bit;
        dirty_ram_exec_page_mark(e.exec_wi >> 5);
    }
}

static inline __attribute__((always_inline)) void interp_fast_fetch_timing(CPUState* cpu, uint32_t pc) {
    const int32_t active = g_psx_icache_active;
    if (__builtin_expect(active < 0, 0)) psx_icache_fetch(cpu, pc);
    else if (active > 0 && g_psx_icache_tv[(pc >> 2) & 0x3FFu] != pc) psx_icache_fetch_miss(cpu, pc);
}

// The clock's per-instruction step, inlined; the registers it clears are
// the decoded ones.
static inline __attribute__((always_inline)) void interp_fast_step(CPUState* cpu, const InterpDecoded& e) {
    uint8_t* st = cpu->load_stall;
    const uint32_t s = cpu->load_stall_slot;
    if (st[s] > 0) st[s]--;
    else psx_cyc_charge(1);
    if (e.clr[0]) st[e.clr[0]] = 0;
    if (e.clr[1]) st[e.clr[1]] = 0;
    if (e.clr[2]) st[e.clr[2]] = 0;
    const uint32_t p = cpu->pending_load_reg;
    st[p] = (uint8_t)cpu->pending_load_delay;
    cpu->load_stall_slot = (uint8_t)(cpu->load_stall_slot | (p & 0x1Fu));
    cpu->last_load_reg = (uint8_t)p;
    cpu->pending_load_reg = PSX_CPU_NO_LOAD_REG;
}

// The result of a register-only kind (up to INTERP_K_LAST_PLAIN), its
// timing step done by the caller.
static inline __attribute__((always_inline)) void interp_fast_plain(CPUState* cpu, const InterpDecoded& e) {
    uint32_t* const r = cpu->gpr;
    const uint32_t vs = r[e.rs], vt = r[e.rt];
    uint32_t v;
    uint32_t dest = e.rt;
    switch (e.kind) {
    case INTERP_K_SLL: v = vt << e.imm; dest = e.rd; break;
    case INTERP_K_SRL: v = vt >> e.imm; dest = e.rd; break;
    case INTERP_K_SRA: v = (uint32_t)((int32_t)vt >> e.imm); dest = e.rd; break;
    case INTERP_K_SLLV: v = vt << (vs & 31u); dest = e.rd; break;
    case INTERP_K_SRLV: v = vt >> (vs & 31u); dest = e.rd; break;
    case INTERP_K_SRAV: v = (uint32_t)((int32_t)vt >> (vs & 31u)); dest = e.rd; break;
    case INTERP_K_ADDU: v = vs + vt; dest = e.rd; break;
    case INTERP_K_SUBU: v = vs - vt; dest = e.rd; break;
    case INTERP_K_AND: v = vs & vt; dest = e.rd; break;
    case INTERP_K_OR: v = vs | vt; dest = e.rd; break;
    case INTERP_K_XOR: v = vs ^ vt; dest = e.rd; break;
    case INTERP_K_NOR: v = ~(vs | vt); dest = e.rd; break;
    case INTERP_K_SLT: v = (int32_t)vs < (int32_t)vt; dest = e.rd; break;
    case INTERP_K_SLTU: v = vs < vt; dest = e.rd; break;
    case INTERP_K_ADDIU: v = vs + e.imm; break;
    case INTERP_K_SLTI: v = (int32_t)vs < (int32_t)e.imm; break;
    case INTERP_K_SLTIU: v = vs < e.imm; break;
    case INTERP_K_ANDI: v = vs & e.imm; break;
    case INTERP_K_ORI: v = vs | e.imm; break;
    case INTERP_K_XORI: v = vs ^ e.imm; break;
    case INTERP_K_LUI: v = e.imm; break;
    case INTERP_K_MTHI: cpu->hi = vs; return;
    default: cpu->lo = vs; return; // MTLO
    }
    r[dest] = v;
    r[0] = 0;
}

// Timing steps of register-only instructions charged together. With no
// load outstanding a step commits nothing and takes a free cycle of the
// consumed entry while it has one (until a step touches that register),
// else charges one cycle, so a run of them is its cycle count, the free
// cycles it leaves and the registers it touches. A run charges no more than
// the cycle batch takes without folding into the clock (a batch it starts
// gets the limit the first charge would give it), so charging it at once is
// exactly what the steps one by one would have done.
struct InterpPlainRun {
    uint32_t c = 0;     // cycles the owed steps charge
    uint32_t cap = 0;   // cycles the batch takes; 0 while no run is started
    uint32_t limit = 0; // the limit of the batch the run starts, or 0
    uint32_t mask = 0;  // registers they touch, and bit 0 while steps are owed
    uint32_t slot = 0;  // the consumed entry
    uint32_t free = 0;  // its free cycles left
    uint32_t held = 0;  // the cap, while a joined load's commit step is the one step cap leaves room for
};

// Byte masks of eight registers' free-cycle counters, by register bits.
struct InterpByteMasks {
    uint64_t m[256];
    constexpr InterpByteMasks() : m() {
        for (uint32_t v = 0; v < 256; ++v)
            for (uint32_t b = 0; b < 8; ++b)
                if (v & (1u << b)) m[v] |= (uint64_t)0xFF << (8 * b);
    }
};
// Internal linkage: an inline variable is a weak symbol, which the area check refuses.
static constexpr InterpByteMasks kInterpByteMasks{};
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the counters are cleared as little-endian words");

// Clears the free cycles of the registers in mask (r0's bit ignored), eight
// counters at a time; mostly every counter is already clear.
static inline __attribute__((always_inline)) void interp_clear_stalls_group(uint8_t* st, uint64_t q, uint32_t bits) {
    if (bits == 0) return;
    q &= ~kInterpByteMasks.m[bits];
    memcpy(st, &q, 8);
}
static inline __attribute__((always_inline)) void interp_clear_stalls(uint8_t* st, uint32_t mask) {
    uint64_t q0, q1, q2, q3; // little-endian host: byte b of qj is register 8j + b
    memcpy(&q0, st, 8);
    memcpy(&q1, st + 8, 8);
    memcpy(&q2, st + 16, 8);
    memcpy(&q3, st + 24, 8);
    if ((q0 | q1 | q2 | q3) == 0) return;
    mask &= ~1u;
    interp_clear_stalls_group(st, q0, mask & 0xFFu);
    interp_clear_stalls_group(st + 8, q1, (mask >> 8) & 0xFFu);
    interp_clear_stalls_group(st + 16, q2, (mask >> 16) & 0xFFu);
    interp_clear_stalls_group(st + 24, q3, mask >> 24);
}

// Charges the owed steps: the batch and the registers' free cycles as the
// steps one by one leave them.
static inline __attribute__((always_inline)) void interp_plain_flush(CPUState* cpu, InterpPlainRun& run) {
    if (run.mask == 0) return;
    if (run.c != 0) {
        if (run.limit != 0) g_psx_cyc_batch_limit = run.limit;
        g_psx_cyc_batch += run.c;
    }
    uint8_t* st = cpu->load_stall;
    interp_clear_stalls(st, run.mask);
    st[run.slot] = (uint8_t)run.free;
    st[PSX_CPU_NO_LOAD_REG] = (uint8_t)cpu->pending_load_delay;
    cpu->last_load_reg = (uint8_t)PSX_CPU_NO_LOAD_REG;
    run.c = 0;
    run.cap = 0;
    run.mask = 0;
}

// Room in the batch for charges that take the inline path, or 0; *limit
// gets the limit an empty batch takes with its first charge.
static inline __attribute__((always_inline)) uint32_t interp_plain_run_room(uint32_t* limit) {
    *limit = 0;
    if (g_psx_gcs_recip_q16 != 0x10000u || g_psx_cyc_local_acc != 0 ||
        (g_event_step_conservative | (uint32_t)g_ls_replay_active | psx_in_device_service) != 0)
        return 0;
    const uint32_t b = g_psx_cyc_batch;
    if (g_psx_cyc_bb_defer > 0) return 0xFFFFFFFFu - b;
    if (b == 0) {
        if (psx_cycle_count >= psx_next_service_cycle) return 0;
        const uint64_t gap = psx_next_service_cycle - psx_cycle_count;
        *limit = gap < 64u ? (uint32_t)gap : 64u;
        return *limit - 1u;
    }
    const uint32_t l = g_psx_cyc_batch_limit;
    return l > b ? l - b - 1u : 0u;
}
static inline __attribute__((always_inline)) uint32_t interp_plain_run_cap(const CPUState* cpu, uint32_t* limit) {
    if (cpu->pending_load_reg != PSX_CPU_NO_LOAD_REG) {
        *limit = 0;
        return 0;
    }
    return interp_plain_run_room(limit);
}

// The state part of the step that commits an outstanding load, as the
// first step of a run, for a caller that knows a register-only step joins
// the run right after it (so the run is never charged with this step
// alone). From the state a load leaves (its entry p pending, the consumed
// entry 0 empty) the step charges a cycle, clears its registers' free
// cycles and makes p the consumed entry, holding the load's free cycles.
// Here p becomes the consumed entry and the last load and nothing is left
// pending; the caller's run takes the cycle, the clears (its mask, p's
// bit included: p's clear is overwritten by the free cycles) and p's free
// cycles as its own. Returns the run's room (*limit as
// interp_plain_run_cap's), or 0 with nothing done from any other state or
// with no room.
static inline __attribute__((always_inline)) uint32_t interp_plain_commit_load(CPUState* cpu, uint32_t* limit) {
    const uint32_t p = cpu->pending_load_reg;
    if (p == 0 || p >= 32u || cpu->load_stall_slot != 0 || cpu->load_stall[0] != 0) return 0;
    const uint32_t cap = interp_plain_run_room(limit);
    if (cap == 0) return 0;
    cpu->load_stall_slot = (uint8_t)p;
    cpu->last_load_reg = (uint8_t)p;
    cpu->pending_load_reg = PSX_CPU_NO_LOAD_REG;
    return cap;
}

// One register-only step: owed when the run has room, else charged now
// (true: the charge may have run devices). The common case first: a
// started run (a cap of 0 is none) with room and no free cycle.
static inline __attribute__((always_inline)) bool interp_plain_step(CPUState* cpu, InterpPlainRun& run,
                                                                    const InterpDecoded& e) {
    if (__builtin_expect(run.free == 0 && run.c < run.cap, 1)) {
        run.c++;
        run.mask |= e.mask;
        return false;
    }
    if (run.mask == 0) {
        run.cap = interp_plain_run_cap(cpu, &run.limit);
        run.slot = cpu->load_stall_slot;
        run.free = cpu->load_stall[run.slot];
    }
    if (run.free == 0) {
        if (run.c < run.cap) {
            run.c++;
            run.mask |= e.mask | 1u;
            return false;
        }
    } else if (run.cap != 0) {
        run.free--;
        if (((e.mask & ~1u) >> run.slot) & 1u) run.free = 0;
        run.mask |= e.mask | 1u;
        return false;
    }
    interp_plain_flush(cpu, run);
    interp_fast_step(cpu, e);
    return true;
}

// The executed bit, cache fetch and timing step of an instruction whose
// step may join the run of owed steps (one that reads no clock); a cache
// miss charges the run first, then the fetch and the step.
static inline __attribute__((always_inline)) void interp_fast_owed_step(CPUState* cpu, uint32_t pc,
                                                                        const InterpDecoded& e, InterpPlainRun& run) {
    interp_fast_mark_executed(e);
    const int32_t active = g_psx_icache_active;
    if (active != 0 && (active < 0 || g_psx_icache_tv[(pc >> 2) & 0x3FFu] != pc)) {
        interp_plain_flush(cpu, run);
        interp_fast_fetch_timing(cpu, pc);
        interp_fast_step(cpu, e);
    } else {
        interp_plain_step(cpu, run, e);
    }
}

// A register-only instruction whose step joins the run of owed steps.
static inline __attribute__((always_inline)) void interp_fast_plain_owed(CPUState* cpu, uint32_t pc,
                                                                         const InterpDecoded& e, InterpPlainRun& run) {
    interp_fast_owed_step(cpu, pc, e, run);
    interp_fast_plain(cpu, e);
}

int32_t interp_fast_branch(CPUState* cpu, uint32_t pc, const InterpDecoded& e);

// One instruction of a sequential kind (below INTERP_K_FIRST_BRANCH):
// 0 = done, control goes on at pc + 4; INTERP_FAST_GENERAL = nothing done.
static inline __attribute__((always_inline)) int32_t interp_fast_seq(CPUState* cpu, uint32_t pc,
                                                                     const InterpDecoded& e) {
    uint32_t* const r = cpu->gpr;
    const uint32_t vs = r[e.rs], vt = r[e.rt];
    const uint32_t kind = e.kind;
    if (kind >= INTERP_K_LB) {
        // memory: a fault goes to the general path, which raises it
        const uint32_t address = vs + e.imm;
        uint32_t v;
        switch (kind) {
        case INTERP_K_LB:
            interp_fast_mark_executed(e);
            interp_fast_fetch_timing(cpu, pc);
            v = (uint32_t)(int32_t)(int8_t)psx_cyc_load_byte(cpu, address, e.rt, 1u << e.rs);
            break;
        case INTERP_K_LBU:
            interp_fast_mark_executed(e);
            interp_fast_fetch_timing(cpu, pc);
            v = psx_cyc_load_byte(cpu, address, e.rt, 1u << e.rs);
            break;
        case INTERP_K_LH: case INTERP_K_LHU:
            if (address & 1u) return INTERP_FAST_GENERAL;
            interp_fast_mark_executed(e);
            interp_fast_fetch_timing(cpu, pc);
            v = psx_cyc_load_half(cpu, address, e.rt, 1u << e.rs);
            if (kind == INTERP_K_LH) v = (uint32_t)(int32_t)(int16_t)(uint16_t)v;
            break;
        case INTERP_K_LW:
            if (address & 3u) return INTERP_FAST_GENERAL;
            interp_fast_mark_executed(e);
            interp_fast_fetch_timing(cpu, pc);
            v = psx_cyc_load_word(cpu, address, e.rt, 1u << e.rs);
            break;
        default: // stores
            if ((kind == INTERP_K_SH && (address & 1u)) || (kind == INTERP_K_SW && (address & 3u)))
                return INTERP_FAST_GENERAL;
            interp_fast_mark_executed(e);
            interp_fast_fetch_timing(cpu, pc);
            interp_fast_step(cpu, e);
            g_debug_last_store_pc = pc;
            // a store the bus would only count and land goes straight to RAM,
            // as translated code does (the guarded store PC of the low-RAM
            // rules always takes the bus)
            if (pc != 0x00001CE4u && psx_store_plain_now(cpu) && psx_store_page_plain(address)) {
                psx_store_land(address, vt, kind == INTERP_K_SB ? 1u : kind == INTERP_K_SH ? 2u : 4u);
                return 0;
            }
            if (kind == INTERP_K_SB) psx_cpu_store_byte(cpu, address, vt);
            else if (kind == INTERP_K_SH) psx_cpu_store_half(cpu, address, vt);
            else cpu->write_word(address, vt);
            return 0;
        }
        r[e.rt] = v;
        r[0] = 0;
        return 0;
    }

    interp_fast_mark_executed(e);
    interp_fast_fetch_timing(cpu, pc);
    interp_fast_step(cpu, e);
    if (kind <= INTERP_K_LAST_PLAIN) {
        interp_fast_plain(cpu, e);
        return 0;
    }
    switch (kind) {
    case INTERP_K_MFHI: psx_muldiv_stall_fast(cpu); r[e.rd] = cpu->hi; break;
    case INTERP_K_MFLO: psx_muldiv_stall_fast(cpu); r[e.rd] = cpu->lo; break;
    case INTERP_K_MULT: case INTERP_K_MULTU: interp_mult(cpu, vs, vt, kind == INTERP_K_MULT); return 0;
    default: interp_div(cpu, vs, vt, kind == INTERP_K_DIV); return 0; // DIV, DIVU
    }
    r[0] = 0;
    return 0;
}

// The whole fast step: 0 / 1 as exec_one_fetched (cpu->pc holds the next PC
// after a control transfer), INTERP_FAST_GENERAL when nothing was done.
static inline __attribute__((always_inline)) int32_t interp_fast_exec(CPUState* cpu, uint32_t pc,
                                                                      const InterpDecoded& e) {
    if (e.kind == INTERP_K_GENERAL) return INTERP_FAST_GENERAL;
    if (e.kind >= INTERP_K_FIRST_BRANCH) return interp_fast_branch(cpu, pc, e);
    return interp_fast_seq(cpu, pc, e);
}

// Where a straight run stopped: the instruction at d (word, e) has not run.
struct InterpStraight {
    uint32_t d;
    uint32_t word;
    const InterpDecoded* e;
};

// Runs fast-path instructions from at.d as straight-line blocks while the
// caller's verdicts for their PCs stand: below end_phys (physical, on the
// same page), no table row, not the stop PC, no change of the code-RAM
// tracking or of the hook word; a control transfer that ends the block runs
// with its delay slot. At most budget instructions besides a delay slot
// (each counted in g_interp_insns_run). Returns the count the caller's
// instruction guard takes (a delay slot goes with its branch); *out gets
// INTERP_RUN_TRANSFER when control left the sequence (cpu->pc holds the
// next PC), else INTERP_RUN_RECHECK when the next PC (at) needs the caller's
// checks (another page, a table row, the stop PC, the budget, a change),
// neither when only its kind stopped the run.
//
// With chain, a control transfer whose target the caller would only run as
// the next block (the checks it takes at a branch target on a dirty page all
// passing, its interrupt check ending quiet) goes on there itself; the
// count and budget then cover every block run. On a clean page of the game
// text (table set) the same holds where the round trip through the dispatch
// loop would only hand the target back to the caller: the loop's stages,
// overrides and rows take nothing on the page, the target is neither a
// function entry nor an alias of one, no game start is waiting to be marked
// and no fingerprint log is kept. Such a branch is not a dispatch: it is
// not traced and leaves the dispatch table's rows alone, as a branch on a
// dirty page (or in translated code) does.
struct InterpChain {
    uint32_t page; // the caller's checked page (masked physical >> 12)
    uint32_t gen;  // the code-RAM tracking generation of that verdict
    uint64_t i;    // instructions the caller counted before the run
    const psx_bios_dispatch_table* table = nullptr; // clean game text: the dispatch loop's table; else null
    uint32_t text_lo = 0, text_hi = 0;              // clean game text: the text's physical bounds
    // entry flags of a target the chain leaves to the caller: a function
    // entry, and on a clean page an alias of one (the loop notes it)
    uint8_t refuse = INTERP_F_FN_ENTRY;
};
uint32_t interp_run_straight(CPUState* cpu, InterpStraight& at, InterpPlainRun& run, uint32_t stop, uint32_t end_phys,
                             uint32_t budget, uint32_t* out, const InterpChain* chain = nullptr);
