// Fallback dispatcher: native attempts in a fixed order, then interpretation
// of guest RAM until control leaves interpreted code; recursion and
// instruction guards, interrupt pumps, the dispatch table and bitmaps.
#include "interp/interp_dispatch.h"

#include <stdlib.h>

#include "interp/interp_calls.h"
#include "interp/interp_exec.h"
#include "interp/interp_block.h"
#include "interp/interp_decoded.h"
#include "interp/interp_fast.h"
#include "interp/interp_internal.h"
#include "interp/interp_ld_delay.h"
#include "interp/guest_spans.h"
#include "interp/interp_diag.h"
#include "interp/interp_direct.h"
#include "interp/interp_deps.h"
#include "interp/lockstep.h"
#include "interp/mod_interp_hooks.h"
#include "interp/interp_overlay_hooks.h"
#include "config/psx_switches.h"
#include "core/psx_dispatch_chain.h"
#include "core/psx_game_table_fast.h"
#include "psx_mips_decoder.h"



namespace {

constexpr uint32_t kSentinel = 0x80000048u;
constexpr uint64_t kInstructionGuard = 1000000;
constexpr uint64_t kPumpGap = INTERP_PUMP_GAP;

bool s_recursion_fired = false;

int32_t recursion_limit() { return (int32_t)psx_switch(PSX_SW_RECURSION_LIMIT); }

bool entry_poll_on() { return psx_switch(PSX_SW_DIRTY_ENTRY_POLL) != 0; }

struct Saved {
    int32_t active;
    int32_t phase;
};

inline void restore(const Saved& s) {
    g_dirty_interp_active = s.active;
    g_exec_phase = s.phase;
}

inline bool page_dirty(uint32_t masked_phys) { return dirty_ram_is_dirty(masked_phys) != 0; }

// The general path of a dispatch's first instruction: a target whose first
// word is no instruction holds no code (refused as unsupported, 9c), while
// a reserved word met later raises its exception.
__attribute__((noinline, cold)) int32_t exec_first(CPUState* cpu, uint32_t pc, uint32_t word, uint32_t* next) {
    if (mips_classify(word) != MIPS_CLASS_INVALID) return exec_one_fetched(cpu, pc, word, next);
    interp_unsupported(pc, word, "primary opcode");
    return 1;
}

// The pump's work at an exit that has some: a new widest gap to note, or
// the gap past the pump's.
__attribute__((noinline)) void exit_pump_work(CPUState* cpu, uint64_t gap) {
    if (gap > g_interp.dirty_pump_max_gap_insns) interp_pump_widest_set(gap);
    if (gap <= kPumpGap) return;
    interp_set_last_pump_insns(g_interp_insns_run);
    g_interp.dirty_pump_count++;
    const uint32_t saved_pc = cpu->pc;
    const uint32_t saved_site = g_cosim_dirty_pump_site;
    g_cosim_dirty_pump_site = 6;
    g_dirty_safe_resume_pc = saved_pc;
    psx_check_interrupts(cpu);
    if (cpu->pc == 0 && saved_pc != 0) {
        cpu->pc = saved_pc;
        g_async_rfe_fire_count++;
    }
    g_dirty_safe_resume_pc = 0;
    g_cosim_dirty_pump_site = saved_site;
    g_psx_body_carry = 0; // the check may have run anything
}

// Pump check at every exit: keeps interrupts timely across long
// interpreted stretches that had no boundary check. Inline while it has
// nothing to do.
inline __attribute__((always_inline)) void exit_pump(CPUState* cpu) {
    if (__builtin_expect(interp_exit_pump_due(g_interp_insns_run), 0))
        exit_pump_work(cpu, g_interp_insns_run - interp_last_pump_insns());
}

// A function that left with pc 0: counted, and the first one latched.
__attribute__((noinline)) void note_pc_zero(CPUState* cpu, uint32_t target) {
    g_interp.pczero_count++;
    if (!g_interp.pczero_latched) {
        g_interp.pczero_latched = 1;
        g_interp.pczero_addr = target;
        g_interp.pczero_ra = cpu->gpr[31];
        g_interp.pczero_in_exc = (uint32_t)psx_get_in_exception();
        g_interp.pczero_async_rfe = g_async_rfe_resume_pc;
        g_interp.pczero_dirty_safe = g_dirty_safe_resume_pc;
    }
}

inline __attribute__((always_inline)) int32_t finish(CPUState* cpu, uint32_t target, const Saved& saved) {
    if (__builtin_expect(cpu->pc == 0, 0)) note_pc_zero(cpu, target);
    exit_pump(cpu);
    restore(saved);
    return 1;
}

InterpPcRow* table_row(uint32_t p) {
    const uint32_t h = p * 0x9E3779B1u;
    for (uint32_t k = 0; k < 128; ++k) {
        InterpPcRow& row = g_interp.pc_table[(h + k) & (INTERP_PC_TABLE_ROWS - 1)];
        if (row.pc == p) return &row;
        if (row.pc == 0) {
            row = InterpPcRow{};
            row.pc = p;
            return &row;
        }
    }
    return nullptr;
}

void mark_dispatched(uint32_t target, uint32_t p) {
    if (p >= 0x800000u) return;
    const uint32_t wi = p >> 7, bit = 1u << ((p >> 2) & 31u);
    g_dirty_ram_dispatch_pc_bitmap[wi] |= bit;
    int plane = -1;
    if (target < 0x20000000u) plane = 0;
    else if (target >= 0x80000000u && target < 0xA0000000u) plane = 1;
    else if (target >= 0xA0000000u && target < 0xC0000000u) plane = 2;
    if (plane >= 0) g_dirty_ram_dispatch_seg_bitmap[(uint32_t)plane * DIRTY_RAM_DISPATCH_WORDS + wi] |= bit;
}

// The translated function of a native row, run under the mixed-mode
// bookkeeping; whether it ran.
// Under a chain (table t), the function may call on directly.
__attribute__((always_inline)) inline void native_attempt(CPUState* cpu, uint32_t target,
                                                         const psx_game_dispatch_row* native, PsxChainCarry* carry,
                                                         const psx_bios_dispatch_table* t, uint32_t stop) {
    g_interp.mixed_depth++;
    ls_func_enter_inline(target, cpu); // changes nothing the verdict reads
    g_exec_phase = PSX_EXEC_PHASE_COMPILED;
    psx_dispatch_game_row_chained(cpu, target, native, carry, g_ls_func_active, t ? interp_direct_open(t, stop) : 0);
    g_exec_phase = PSX_EXEC_PHASE_INTERP;
    ls_func_exit_inline(target, cpu, 1);
    g_interp.mixed_depth--;
}

// native_refused: the game row's verdict was taken for target and refused
// (or it has no row), so step 5 does not ask again.
int32_t dispatch_from_sentinel(CPUState* cpu, uint32_t target, uint32_t stop,
                               const psx_bios_dispatch_table* chain_table, const Saved& saved, bool native_refused);

} // namespace


int32_t interp_dispatch(CPUState* cpu, uint32_t target, uint32_t stop) {
    // the dispatch loop's table when the loop called us: branches to PCs it
    // would only hand back may then go on here
    const psx_bios_dispatch_table* const chain_table = psx_dispatch_take_fallback_table();

    PsxChainRow at{};
    PsxChainCarry carry{PSX_CHAIN_NO_FN, 0};
    for (bool chained = false;; chained = true) {
        // 1. Recursion guard.
        if (g_psx_dispatch_depth > recursion_limit() && !s_recursion_fired) {
            s_recursion_fired = true;
            psx_diag_fatal_halt("dispatch recursion guard tripped \xE2\x80\x94 runaway self-call (see dispatch_depth + "
                           "dirty_block cycle for the recursing PC)");
        }

        // 2. Game-started marker and flags. Without a marker to set they
        // change nothing a chained PC's verdicts read since its route test.
        const bool marking = g_psx_game_start_armed != 0;
        if (marking) {
            g_psx_diag->fntrace_maybe_mark_game_started(cpu, target);
            g_psx_body_carry = 0;
        }
        interp_site_note_dispatch(target);
        const Saved saved{g_dirty_interp_active, g_exec_phase};
        g_dirty_interp_active = 1;
        g_exec_phase = PSX_EXEC_PHASE_INTERP;

        // Steps 3 to 5 for a translated function whose kept verdict holds
        // (neither the sentinel nor in a span), without the interpreting
        // frame below; the game row always runs it. Its next PC goes on
        // here while the loop would only hand it back to us.
        // A row met here first has no kept verdict yet: its check is taken
        // here, once, so that it runs on this path too.
        bool native_refused = false;
        if (target != kSentinel && !guest_span_contains(target & 0x1FFFFFFFu)) {
            const bool looked = chained && at.table == g_psx_game_table_now;
            if (!looked) {
                uint32_t number = 0;
                const psx_game_dispatch_row* row = psx_game_row_at(target, &number);
                at = PsxChainRow{g_psx_game_table_now, row, number, 0};
            }
            const uint32_t epoch = looked && !marking ? at.epoch : dirty_ram_native_epoch_now();
            native_refused = !at.row || (!psx_game_row_kept_at(at.number, epoch) &&
                                         !psx_game_row_native_ok(at.row, at.number));
            if (!native_refused) {
                native_attempt(cpu, target, at.row, &carry, chain_table, stop);
                finish(cpu, target, saved);
                target = psx_dispatch_chain_next(chain_table, cpu, stop, &at);
                if (target == 0)
                    return 1;
                continue;
            }
        }
        const int32_t handled = dispatch_from_sentinel(cpu, target, stop, chain_table, saved, native_refused);
        if (handled || !chained)
            return handled;
        // refused as the loop's own call of us would have been
        psx_dispatch_chain_refused(chain_table, cpu, target);
        return 1;
    }
}

namespace {

int32_t dispatch_from_sentinel(CPUState* cpu, uint32_t target, uint32_t stop,
                               const psx_bios_dispatch_table* chain_table, const Saved& saved, bool native_refused) {
    uint32_t* const r = cpu->gpr;
    const uint32_t p = target & 0x1FFFFFFFu;
    const uint32_t m = (target & 0x1F800000u) == 0 ? (p & g_psx_ram_mask) : p;

    // 3. Exception sentinel.
    if (target == kSentinel) {
        g_interp.sentinel_reach_dirty++;
        const bool in_exc = psx_get_in_exception() != 0;
        if (!in_exc) g_sentinel_reach_traps++;
        cpu->pc = 0;
        g_sentinel_reach_async = g_async_rfe_resume_pc;
        if (in_exc) {
            restore(saved);
            psx_exception_longjmp();
        }
        if (g_async_rfe_resume_pc != 0) {
            g_async_rfe_fire_count++;
            cpu->pc = g_async_rfe_resume_pc;
        }
        return finish(cpu, target, saved);
    }

    // 4. Inside the active guest span: interpret with no native attempts.
    const bool span = guest_span_contains(p) != 0;
    bool t_in_text = !span && psx_game_address_in_text(target) != 0;
    bool owe_fp = false;
    int window_dirty = -1; // page verdict of the window count, while nothing can have changed it
    uint32_t fp_snap[34];
    InterpPcRow* row = nullptr;
    uint32_t entry_ra = r[31], entry_sp = r[29];

    // Overlay modules for target; true when one ran it.
    auto overlay_step = [&](uint32_t tgt, uint32_t tp, uint32_t tm) -> bool {
        if (g_psx_interp_overlay->overlay_fp_enabled()) {
            if ((tgt & 0x1FFF0000u) && tp < g_overlay_region_floor && !page_dirty(tm))
                return g_psx_interp_overlay->overlay_loader_dispatch(cpu, tgt) != 0;
            if (g_psx_interp_overlay->overlay_loader_is_candidate(tp)) {
                g_psx_interp_overlay->overlay_regs_snap(fp_snap, cpu);
                if (tp == g_interp.insn_freeze_addr && ++g_interp.insn_freeze_count == g_interp.insn_freeze_nth) g_insn_log_frozen = 1;
                if (g_psx_interp_overlay->overlay_loader_dispatch(cpu, tgt)) {
                    g_psx_interp_overlay->overlay_fp_log(tgt, fp_snap, cpu, 1);
                    return true;
                }
                owe_fp = true;
            }
            return false;
        }
        return g_psx_interp_overlay->overlay_loader_dispatch(cpu, tgt) != 0;
    };
    // The window count; the page verdict when it was taken, else -1.
    auto window_step = [&](uint32_t tgt, uint32_t tp, uint32_t tm) -> int {
        if ((tgt & 0x1FFF0000u) == 0 || tp >= g_overlay_region_floor) {
            g_interp.dirty_window_dispatches++;
            return -1;
        }
        const int dirty = page_dirty(tm) ? 1 : 0;
        if (dirty) g_interp.dirty_window_dispatches++;
        return dirty;
    };
    // The dispatch table's row of target (hit counted) and the bitmaps.
    auto table_step = [&](uint32_t tgt, uint32_t tp) -> InterpPcRow* {
        InterpPcRow* const tr = table_row(tp);
        if (tr) tr->hits++;
        mark_dispatched(tgt, tp);
        return tr;
    };

    if (!span) {
        // 5. Native attempts.
        if (const psx_game_dispatch_row* native = native_refused ? nullptr : psx_game_native_row(target)) {
            PsxChainCarry none{PSX_CHAIN_NO_FN, 0}; // not chained: nothing to hand over
            native_attempt(cpu, target, native, &none, nullptr, 0);
            return finish(cpu, target, saved);
        }
        if (t_in_text) g_psx_diag->psx_segment_miss_note(target, psx_game_is_function_entry, r[31], r[29], (uint32_t)s_frame_count);
        if (overlay_step(target, p, m)) return finish(cpu, target, saved);

        // 6. Is the target interpretable?
        if (!t_in_text && !page_dirty(m)) {
            if (m >= g_psx_ram_size || (m < g_overlay_region_floor && (m < 0x10000u || m >= g_text_image_lo))) {
                restore(saved);
                return 0;
            }
            const uint32_t w = interp_fetch(target);
            if (w == 0xFFFFFFFFu || w == 0xFFFFFFFDu || !mips_cheap_decodable(w)) {
                restore(saved);
                return 0;
            }
            dirty_ram_mark_executable_range(m, 4);
        }

        // 7. Window count, latch.
        window_dirty = window_step(target, p, m);
    }
    g_unsupported_seen = 0;
    const bool follow = m > 0xFFFFu;

    if (!span) {
        // 8. Mod function-entry hook, dispatch table and bitmaps.
        if (g_psx_mod_function_entry_hooks) {
            if (g_psx_mod_interp->function_entry(cpu, target)) return finish(cpu, target, saved);
            window_dirty = -1;
        }
        row = table_step(target, p);
        if (row && target != g_interp.dirty_chain_target) {
            row->fresh++;
            uint32_t flag = 0;
            row->resident_crc = g_psx_interp_overlay->psx_overlay_resident_crc_at(p, &flag);
            row->resident_crc_valid = (uint8_t)flag;
            row->last_ra = r[31];
        }
    }

    // 9. Interpretation.
    g_interp.dirty_chain_target = 0;
    uint32_t checked_page = m >> 12;
    bool checked_dirty = window_dirty >= 0 ? window_dirty != 0 : page_dirty(m);
    uint32_t checked_gen = g_dirty_ram_code_gen;

    InterpPlainRun run;
    auto end_block = [&](uint32_t end_pc, uint64_t insns, bool handoff) {
        interp_plain_flush(cpu, run);
        g_interp.blocks_run++;
        if (handoff) g_interp.native_handoffs++;
        if (row) row->insns += insns;
        g_interp.dirty_chain_target = end_pc;
        interp_ld_delay_flush(cpu->gpr);
        if (owe_fp) g_psx_interp_overlay->overlay_fp_log(target, fp_snap, cpu, 0);
        owe_fp = false;
    };
    auto end_run = [&](uint32_t end_pc, uint64_t insns, bool handoff) -> int32_t {
        end_block(end_pc, insns, handoff);
        return finish(cpu, target, saved);
    };
    // True when an interrupt taken at the entry moved control elsewhere.
    auto entry_poll = [&]() -> bool {
        if (!entry_poll_on() || span) return false;
        ++g_interp.entry_poll;
        const uint32_t sr = cpu->cop0[PSX_COP0_SR];
        const bool urgent = (i_stat & i_mask) != 0 && !psx_get_in_exception() && (sr & 0x401u) == 0x401u;
        if (urgent || (g_interp.entry_poll & 63u) == 0) {
            cpu->pc = target;
            interp_set_last_pump_insns(g_interp_insns_run);
            psx_check_interrupts_at(cpu, target);
            if (cpu->pc == 0) cpu->pc = target;
            if ((cpu->pc ^ target) & 0x1FFFFFFFu) return true;
        }
        return false;
    };
    if (entry_poll()) return end_run(cpu->pc, 0, false);

    // Page verdicts are re-queried on another page, or when the code-RAM
    // tracking moved on while the page was clean; function-entry checks run
    // only where the game table has a row.
    interp_decoded_sync_table();
    const psx_game_table* gt = psx_game_table_get();
    auto in_text = [&gt](uint32_t pc) {
        const uint32_t ph = pc & 0x1FFFFFFFu;
        return gt && ph >= gt->text_lo && ph < gt->text_hi;
    };
    uint32_t hooks = interp_hook_word();

    uint32_t d = target;
    uint64_t i = 0;
    bool chained = false; // target was reached by a branch, not by the loop
    uint32_t word = interp_fetch(d);
    const InterpDecoded* e = &interp_decoded(d, word);
    bool at_target = false; // d was reached by a branch on a dirty page, its checks done
    for (;;) {
        uint32_t next = 0;
        int32_t res = 0;
        bool general = false;
        // A branch target on a dirty page starts a block itself, with the
        // verdicts the branch path took for it (what the one step below and
        // the sequence checks after it would do).
        uint32_t ran = INTERP_RUN_RECHECK;
        bool direct = false;
        if (at_target) {
            at_target = false;
            hooks = interp_hook_word();
            const uint32_t ph = d & 0x1FFFFFFFu;
            if (hooks == 0 && checked_dirty && (ph >> 12) == checked_page && ph >= 0x10000u &&
                ph == interp_masked_phys(d) && !(e->flags & INTERP_F_FN_ENTRY) && i < kInstructionGuard) {
                InterpStraight at{d, word, e};
                // a branch in it to the same dirty page goes on there itself
                // when these checks would only hand the target back to it
                const InterpChain chain{checked_page, checked_gen, i};
                i += interp_run_straight(cpu, at, run, stop, (ph & ~0xFFFu) + 0x1000u,
                                         (uint32_t)(kInstructionGuard - i), &ran, follow && !span ? &chain : nullptr);
                hooks = interp_hook_word();
                direct = true;
                if (ran & INTERP_RUN_TRANSFER) {
                    res = 1;
                } else {
                    d = at.d;
                    word = at.word;
                    e = at.e;
                }
                goto sequence;
            }
        }
        if (hooks == 0 && (uint32_t)e->kind - 1u < INTERP_K_LAST_PLAIN) {
            interp_fast_plain_owed(cpu, d, *e, run);
            next = d + 4;
        } else {
            interp_plain_flush(cpu, run);
            res = hooks == 0 ? interp_fast_exec(cpu, d, *e) : INTERP_FAST_GENERAL;
            general = res == INTERP_FAST_GENERAL;
            if (general) res = __builtin_expect(i == 0, 0) ? exec_first(cpu, d, word, &next) : exec_one_fetched(cpu, d, word, &next);
            else if (res == 0) next = d + 4;
        }
        if ((general || res != 0) && g_unsupported_seen) {
            // 9c. Unsupported instruction.
            if (i == 0) {
                restore(saved);
                if (!chained) return 0;
                // refused as the loop's own call of us would have been
                psx_dispatch_chain_refused(chain_table, cpu, target);
                return 1;
            }
            g_interp.unsupported_midblock++;
            g_interp.last_unsupported_entry = target;
            g_interp.last_unsupported_entry_ra = entry_ra;
            g_interp.last_unsupported_entry_sp = entry_sp;
            g_interp.last_unsupported_insns = i;
            g_interp.last_unsupported_pc = g_unsupported_pc;
            g_interp.last_unsupported_insn = g_unsupported_insn;
            g_interp.last_unsupported_reason = g_unsupported_reason;
            cpu->pc = 0;
            return end_run(0, i, false);
        }
        g_interp_insns_run++;
        i++;

        // 9.3 MTC0 to SR/Cause that unmasks a pending software interrupt.
        if (general && (word & 0xFFE00000u) == 0x40800000u && (mips_rd(word) == 12 || mips_rd(word) == 13)) {
            const uint32_t sr = cpu->cop0[PSX_COP0_SR];
            if ((sr & cpu->cop0[PSX_COP0_CAUSE] & 0x300u) && (sr & 1u)) {
                cpu->pc = res == 0 ? (next ? next : d + 4) : cpu->pc;
                const uint32_t saved_resume = g_dirty_safe_resume_pc;
                g_dirty_safe_resume_pc = cpu->pc;
                interp_ld_delay_flush(cpu->gpr);
                psx_check_interrupts(cpu);
                g_dirty_safe_resume_pc = saved_resume;
            }
        }
        // anything that may have run other code re-reads the hook word
        if (general || e->kind >= INTERP_K_LB) hooks = interp_hook_word();

    sequence:
        if (res == 0) {
            // 9.5 Sequence continues.
            if (!direct) {
                d = next;
                word = interp_fetch(d);
                e = &interp_decoded(d, word);
            }
            while (ran & INTERP_RUN_RECHECK) {
                const uint32_t dm = interp_masked_phys(d);
                if (!span && t_in_text && (e->flags & INTERP_F_FN_ENTRY) && psx_game_text_native_ok(d)) {
                    interp_plain_flush(cpu, run);
                    if (interp_enter_compiled(cpu, d)) return end_run(cpu->pc, i, true);
                }
                if (stop != 0 && d == stop) {
                    interp_plain_flush(cpu, run);
                    cpu->pc = d;
                    if (interp_pump_boundary(cpu, d, 2)) return end_run(cpu->pc, i, false);
                    return end_run(d, i, false);
                }
                if (span) break;
                if (dm < 0x10000u && !s_ld_slot.armed && psx_kernel_patch_range_ends_at(dm) &&
                    psx_kernel_bless_dispatchable(dm)) {
                    cpu->pc = d;
                    return end_run(d, i, true);
                }
                if ((dm >> 12) != checked_page || (!checked_dirty && checked_gen != g_dirty_ram_code_gen)) {
                    checked_page = dm >> 12;
                    checked_gen = g_dirty_ram_code_gen;
                    checked_dirty = page_dirty(dm);
                }
                if (!checked_dirty &&
                    (!in_text(d) || ((e->flags & INTERP_F_FN_ENTRY) && psx_game_text_native_ok(d)))) {
                    interp_plain_flush(cpu, run);
                    cpu->pc = d;
                    if (interp_pump_boundary(cpu, d, 3)) return end_run(cpu->pc, i, false);
                    return end_run(d, i, false);
                }
                // While these verdicts stand (the rest of a dirty page, or of a
                // clean page up to the end of the game text), straight code
                // runs without them.
                const uint32_t ph = d & 0x1FFFFFFFu;
                if (hooks != 0 || dm < 0x10000u || ph != dm || (e->flags & INTERP_F_FN_ENTRY) ||
                    i >= kInstructionGuard || (!checked_dirty && !gt))
                    break;
                uint32_t end_phys = (ph & ~0xFFFu) + 0x1000u;
                if (!checked_dirty && gt->text_hi < end_phys) end_phys = gt->text_hi;
                InterpStraight at{d, word, e};
                // branches to the same page go on in the run: on a dirty page
                // as at a branch target, on a clean page of the text while
                // the loop would only hand the target back
                InterpChain chain{checked_page, checked_gen, i};
                if (!checked_dirty)
                    chain = InterpChain{checked_page, checked_gen, i, chain_table, gt->text_lo, gt->text_hi,
                                        INTERP_F_FN_ENTRY | INTERP_F_SEG_ALIAS};
                const bool chains = follow && (checked_dirty || (chain_table && t_in_text));
                i += interp_run_straight(cpu, at, run, stop, end_phys, (uint32_t)(kInstructionGuard - i), &ran,
                                         chains ? &chain : nullptr);
                hooks = interp_hook_word();
                if (ran & INTERP_RUN_TRANSFER) {
                    res = 1;
                    break;
                }
                d = at.d;
                word = at.word;
                e = at.e;
                if (!(ran & INTERP_RUN_RECHECK)) break;
            }
        }
        if (res != 0) {
            // 9.4 Control left the sequence.
            if (g_psx_call_bail) return end_run(cpu->pc, i, false);
            if (span) return end_run(cpu->pc, i, false);
            if (g_rfe_escape_pending) psx_rfe_escape_check(cpu);
            d = cpu->pc;
            if (d == 0) return end_run(0, i, false);
            if (interp_pump_boundary(cpu, d, 1)) return end_run(cpu->pc, i, false);
            cpu->pc = d;
            const uint32_t dm = interp_masked_phys(d);
            if (!follow || d == stop || dm < 0x10000u) return end_run(d, i, false);
            const bool dirty = (dm >> 12) == checked_page && checked_gen == g_dirty_ram_code_gen ? checked_dirty
                                                                                                 : page_dirty(dm);
            if (!dirty) {
                // A clean page of the game text: what the round trip through
                // the dispatch loop would do, done here while the loop would
                // only hand d back (anything else takes the round trip).
                if (!chain_table) return end_run(d, i, false);
                interp_decoded_sync_table(); // a new game table decides the entry flags
                gt = psx_game_table_get();
                if (!in_text(d) || guest_span_contains(d & 0x1FFFFFFFu)) return end_run(d, i, false);
                word = interp_fetch(d);
                e = &interp_decoded(d, word);
                if (e->flags & INTERP_F_FN_ENTRY) return end_run(d, i, false);
                end_block(d, i, false);
                exit_pump(cpu);
                restore(saved);
                if (cpu->pc != d || g_rfe_escape_pending || g_psx_call_bail) return 1;
                // the loop traces d before it offers it anywhere, and the
                // trace's hooks may install a stage, a game table or a span
                const uint32_t table_gen = psx_game_table_generation();
                if (!psx_dispatch_chain_record(chain_table, cpu, d, stop)) return 1;
                if (table_gen != psx_game_table_generation() || guest_span_contains(d & 0x1FFFFFFFu)) {
                    interp_decoded_sync_table();
                    gt = psx_game_table_get();
                    word = interp_fetch(d);
                    e = &interp_decoded(d, word);
                    if (!in_text(d) || guest_span_contains(d & 0x1FFFFFFFu) || (e->flags & INTERP_F_FN_ENTRY)) {
                        psx_dispatch_offer(chain_table, cpu, d, stop);
                        return 1;
                    }
                }
                // the fallback's entry for d
                g_psx_diag->fntrace_maybe_mark_game_started(cpu, d);
                interp_site_note_dispatch(d);
                g_dirty_interp_active = 1;
                g_exec_phase = PSX_EXEC_PHASE_INTERP;
                target = d;
                t_in_text = true;
                entry_ra = r[31];
                entry_sp = r[29];
                const uint32_t dp = d & 0x1FFFFFFFu;
                if (e->flags & INTERP_F_SEG_ALIAS)
                    g_psx_diag->psx_segment_miss_note(d, psx_game_is_function_entry, r[31], r[29],
                                                      (uint32_t)s_frame_count);
                if (overlay_step(d, dp, dm)) return finish(cpu, d, saved);
                int wd = window_step(d, dp, dm);
                g_unsupported_seen = 0;
                if (g_psx_mod_function_entry_hooks) {
                    if (g_psx_mod_interp->function_entry(cpu, d)) return finish(cpu, d, saved);
                    wd = -1;
                }
                row = table_step(d, dp);
                g_interp.dirty_chain_target = 0;
                checked_page = dm >> 12;
                checked_dirty = wd >= 0 ? wd != 0 : page_dirty(dm);
                checked_gen = g_dirty_ram_code_gen;
                i = 0;
                chained = true;
                g_interp.chained++;
                if (entry_poll()) return end_run(cpu->pc, 0, false);
                interp_decoded_sync_table();
                gt = psx_game_table_get();
                hooks = interp_hook_word();
                word = interp_fetch(d);
                e = &interp_decoded(d, word);
                continue;
            }
            if (g_psx_interp_overlay->overlay_loader_dispatch(cpu, d)) return end_run(cpu->pc, i, true);
            word = interp_fetch(d);
            e = &interp_decoded(d, word);
            if (t_in_text && (e->flags & INTERP_F_FN_ENTRY) && interp_enter_compiled(cpu, d))
                return end_run(cpu->pc, i, true);
            if (g_psx_mod_function_entry_hooks) {
                if (g_psx_mod_interp->function_entry(cpu, d)) return end_run(cpu->pc, i, false);
                word = interp_fetch(d);
                e = &interp_decoded(d, word);
            }
            checked_page = dm >> 12;
            checked_dirty = true;
            checked_gen = g_dirty_ram_code_gen;
            if ((i & 4095u) == 0) {
                g_psx_diag->debug_server_poll();
                g_psx_diag->debug_server_wait_if_paused();
                word = interp_fetch(d);
                e = &interp_decoded(d, word);
                hooks = interp_hook_word();
            }
            at_target = true;
        }

        // 9.6 Instruction guard.
        if (i >= kInstructionGuard) {
            interp_plain_flush(cpu, run);
            g_interp.last_unsupported_pc = d;
            g_interp.last_unsupported_insn = interp_fetch(d);
            g_interp.last_unsupported_reason = "instruction guard";
            g_interp.guard_yields++;
            cpu->pc = d;
            if (g_interp_insns_run - interp_last_pump_insns() > kPumpGap) {
                interp_set_last_pump_insns(g_interp_insns_run);
                const uint32_t saved_resume = g_dirty_safe_resume_pc, saved_site = g_cosim_dirty_pump_site;
                g_dirty_safe_resume_pc = d;
                g_cosim_dirty_pump_site = 4;
                psx_check_interrupts(cpu);
                g_dirty_safe_resume_pc = saved_resume;
                g_cosim_dirty_pump_site = saved_site;
                if (cpu->pc == 0) cpu->pc = d;
            }
            return end_run(cpu->pc, i, false);
        }
    }
}

} // namespace
