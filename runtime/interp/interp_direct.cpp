// Direct calls between translated functions: the chain's part between two
// functions done where the first one stands, while that part would only
// trace the next PC quietly and run its row's function.
#include "interp/interp_direct.h"

#include "psx_body.h"

#include "core/body_carry.h"
#include "core/body_start.h"
#include "core/chain_armed.h"
#include "core/diag_sink.h"
#include "core/disp_tail.h"
#include "core/dirty_ram_fast.h"
#include "core/exec_state.h"
#include "core/interrupts.h"
#include "core/mod_hooks.h"
#include "core/psx_dispatch_chain.h"
#include "core/psx_game_table_fast.h"
#include "interp/guest_spans.h"
#include "interp/interp_calls.h"
#include "interp/interp_diag.h"
#include "interp/interp_exec.h"
#include "interp/lockstep.h"
#include "psx_guest_clock.h"

#include <atomic>

namespace {

uint32_t s_gen_count;

// The trace's inputs the armed word stands for: the record at a target is
// the dispatch tail's stores alone but for what the target and the stack
// pointer ask.
inline bool trace_quiet()
{
    return (g_disp_quiet_row == g_psx_diag) & (g_parity_trace_armed == 0) & (g_psx_bail_flattened == g_disp_last_flat);
}

// The inputs the armed word stands for, at pc: 1 when one of them refuses
// it. Else the trace's verdict is in the word; with every other input
// quiet, and the tracker's epoch brought up to its inputs, the word is
// that verdict alone, so that the next steps test it alone.
__attribute__((noinline)) bool armed_refuses(uint32_t pc)
{
    // the loop's table read here, off the steps' usual path
    const psx_bios_dispatch_table* const t = g_interp_direct.table;
    if (((uint32_t)g_psx_game_start_armed | (uint32_t)g_ls_func_window_hi | (uint32_t)g_ls_func_active) != 0 ||
        ((uintptr_t)g_psx_bios_hle_hook | (uintptr_t)g_psx_func_override_hook | (uintptr_t)g_psx_mod_guest_functions) !=
            0 ||
        t != g_psx_chain_route_table || t->rows != g_psx_chain_route_rows || t->row_count != g_psx_chain_route_count)
        return true;
    dirty_ram_native_epoch_now();
    const uint32_t loud = trace_quiet() ? 0u : PSX_CHAIN_TRACE_LOUD;
    if (g_psx_vsync_query_func == 0 && g_guest_span_hi == 0 && dirty_ram_native_inputs_changed() == 0) {
        g_psx_chain_armed = loud;
        return false;
    }
    g_psx_chain_armed = PSX_CHAIN_ARMED | loud;
    return pc == g_psx_vsync_query_func || guest_span_contains(pc & 0x1FFFFFFFu);
}

// The trace's quiet record at target (the row's fntrace_record_quiet):
// while the trace says that record is the dispatch tail's stores alone but
// for what the target and the stack pointer ask (the armed word's verdict,
// exact past armed_refuses), those stores made here; else the row's. 1
// recorded, 0 nothing done (the record would do more). target holds a
// kept route verdict, so it lies above the low vector, whose record
// freezes (see chain_step).
inline __attribute__((always_inline)) int quiet_record(CPUState* ctx, uint32_t target, uint64_t cycle)
{
    const uint32_t sp = ctx->gpr[29];
    if (__builtin_expect((((g_disp_spdom_sp ^ sp) >> 16) | (g_psx_chain_armed & PSX_CHAIN_TRACE_LOUD)) != 0, 0))
        return g_psx_diag->fntrace_record_quiet(ctx, target);
    const uint64_t n = g_disp_tail_seq;
    FntraceDispTail& tail = g_disp_tail[n & (FNTRACE_DISP_TAIL_SIZE - 1)];
    tail.target = target;
    tail.ra = ctx->gpr[31];
    tail.sp = sp;
    g_disp_tail_seq = n + 1;
    // a report on this thread (a signal) sees the fields before the cycle
    std::atomic_signal_fence(std::memory_order_release);
    tail.cycle = cycle;
    return 1;
}

// What psx_check_interrupts_entry_inline at pc would do when it ends at
// its quiet end with nothing flushed (a flush could run a device service),
// pending the cycles not yet in the clock: 1 nothing, 2 count the quiet
// check; 0 more than that. known: the interrupt state (all of
// psx_irq_quiet_now's but the host poll's cadence, frozen time with it) is
// quiet, as the calling body's word says, so it need not be read. Changes
// nothing.
inline __attribute__((always_inline)) int entry_check_quiet(const CPUState* ctx, uint32_t pc, uint64_t pending,
                                                            bool known)
{
    if (__builtin_expect(((g_psx_irq_hot.last_check_pc ^ pc) & 0x1FFFFFFFu) == 0, 0) &&
        g_psx_irq_hot.last_check_cycle == psx_cycle_count + pending)
        return 1;
    if (__builtin_expect(known, 1)) {
        if (__builtin_expect(pending != 0, 0))
            return 0;
        // the cadence's masks nest (the idle sample's within the host
        // poll's): a tick off the idle sample's is off both, and only at
        // one is the switch read
        const uint64_t ticks = g_psx_irq_hot.fast_maintenance + 1;
        if (__builtin_expect((ticks & PSX_IDLE_SAMPLE_MASK) != 0, 1))
            return 2;
        return (ticks & psx_irq_quiet_cadence()) != 0 ? 2 : 0;
    }
    // the quiet state has time running: frozen time, which ends the check
    // early, is tested only where the state is not quiet
    if (__builtin_expect(pending == 0 && psx_irq_quiet_now(ctx), 1))
        return 2;
    return g_psx_guest_time_frozen ? 1 : 0;
}

// The chain's part for ctx->pc after function prev returned, when all it
// would do is trace the PC quietly and start its row's function (want,
// for the step back, the one with hand): that part done (ctx->pc the row's resume value, the carried
// word handed over as the chain hands it: through the entry words, or with
// hand set to what it would have handed, the words left alone), and the
// row. Else null, and nothing done. quiet: the interrupt state is known
// quiet (entry_check_quiet's known). clean: the load-delay state is known
// clean, handed over with a quiet state (through the entry words only).
// named: the step back's guess at the row's number (the lookup's own where
// it is wrong). flushed: the batch is known empty.
inline __attribute__((always_inline)) const psx_game_dispatch_row* chain_step(CPUState* ctx, uintptr_t prev,
                                                                           uintptr_t want, int* hand, bool quiet,
                                                                           bool clean, uint32_t named, bool flushed)
{
    const InterpDirect& d = g_interp_direct;
    const uint32_t pc = ctx->pc;
    const uint32_t epoch_in = g_psx_service_epoch;
    // psx_dispatch_chain_next's own steps first and its route word; the
    // inputs that seldom change (the marker, the function check, the hooks,
    // the loop's table, the vsync shortcut, the span) through the armed
    // word. Every refusal comes before the first effect, so their order
    // does not matter. No route verdict is kept below 0x10000
    // (psx_dispatch_chain_ok), so the kept word refuses PC 0, the exception
    // sentinel and the low vector.
    if (__builtin_expect(pc == d.stop, 0))
        return nullptr;
    // the escape, the bail, the armed word and a counted site's row in one
    // test; the epoch's inputs are the armed word's too, so with it clear
    // the epoch is the one kept
    uint32_t epoch = g_dirty_ram_native_epoch_value;
    if (__builtin_expect((pc & 3u) != 0 || psx_attn_any(), 0)) {
        if (((pc & 3u) | g_rfe_escape_pending | g_psx_call_bail) != 0)
            return nullptr;
        if ((g_psx_chain_armed & PSX_CHAIN_ARMED) != 0) {
            if (armed_refuses(pc))
                return nullptr;
            epoch = dirty_ram_native_epoch_now();
        }
    }
    uint32_t number = 0;
    const psx_game_dispatch_row* const row =
        hand ? psx_game_row_named(pc, named, &number) : psx_game_row_at(pc, &number);
    if (__builtin_expect(!row || (hand && (uintptr_t)row->fn != want), 0))
        return nullptr;
    if (__builtin_expect(g_psx_game_both_kept[number] != epoch, 0))
        return nullptr;
    // the finish of the function before, the loop's top and the native
    // attempt: no pump, marker, span, function check, vsync shortcut or
    // interrupt check with work
    // the batch and the local accumulator, read once: nothing before the
    // trace's record writes them
    const uint32_t* acc = g_psx_cyc_local_acc;
    const uint64_t pending =
        (uint64_t)(flushed ? 0u : g_psx_cyc_batch) + (__builtin_expect(acc != nullptr, 0) ? *acc : 0u);
    // a body carried out left with the state quiet, and nothing since
    // could move it (the trace's rare parts below may clear the carry, so
    // the hand-over tests it again)
    const int check = entry_check_quiet(ctx, pc, pending, quiet || __builtin_expect(g_psx_body_carry == prev, 1));
    if (__builtin_expect(check == 0 || interp_exit_pump_due(g_interp_insns_run), 0))
        return nullptr;
    // the trace is the chain's first effect: tested and recorded in one
    if (__builtin_expect(!quiet_record(ctx, pc, psx_cycle_count + pending), 0))
        return nullptr;
    // only a table with a row at a counted site can have pc there
    if (__builtin_expect(g_psx_attn.site_watch != 0, 0))
        interp_site_note_dispatch(pc);
    g_dirty_interp_active = 1;
    g_exec_phase = PSX_EXEC_PHASE_COMPILED;
    if (__builtin_expect(check == 2, 1)) // the entry check's quiet end, as psx_irq_quiet counts it
        g_psx_irq_hot.fast_maintenance += 1;
    ctx->pc = row->resume;
    const bool carried = __builtin_expect(g_psx_body_carry == prev && g_psx_service_epoch == epoch_in, 1);
    if (hand) {
        *hand = carried ? check : 0;
    } else if (carried) {
        g_psx_body_entry = (uintptr_t)row->fn;
        // the quiet end read the whole interrupt state: the body need not,
        // nor the load-delay state where it is known clean
        g_psx_body_entry_quiet = __builtin_expect(check == 2, 1) ? (uintptr_t)row->fn + (clean ? 1u : 0u) : 0u;
    }
    return row;
}

} // namespace

extern "C" {

InterpDirect g_interp_direct;

uint32_t interp_direct_open(const psx_bios_dispatch_table* t, uint32_t stop)
{
    uint32_t gen = ++s_gen_count;
    if (gen == 0)
        gen = s_gen_count = 1;
    g_interp_direct = InterpDirect{t, stop, gen, 0};
    // the loop's table may be another than the route's (or either changed
    // in place): the armed word stands for that match, and every later
    // change of the route arms it
    if (t != g_psx_chain_route_table || t->rows != g_psx_chain_route_rows || t->row_count != g_psx_chain_route_count)
        psx_chain_arm();
    return gen;
}

} // extern "C"

namespace {

uint32_t no_again(CPUState*, PsxBody*, int, uintptr_t) { return PSX_BODY_AGAIN; }
const InterpDirectBodyRow kNoBodies = {no_again};

// The batch folded into the clock as a body's exit folds it (no device
// service here: the steps after test what is due).
inline __attribute__((always_inline)) void batch_into_clock()
{
    if (g_psx_cyc_batch) {
        psx_cycle_count += g_psx_cyc_batch;
        g_psx_cyc_batch = 0;
        g_psx_cyc_batch_limit = 0;
    }
}

// psx_body_call's steps, inline in the call site's own way to them too
inline __attribute__((always_inline)) uint32_t call_steps(CPUState* ctx, PsxBody* b, uint32_t pf, uintptr_t self,
                                                          uint32_t tk, uint32_t back)
{
    // the body's exit with its clock bit set, as every body makes it
    g_psx_irq_hot.fast_maintenance = b->fmr - tk;
    const uint32_t gen = b->cg;
    batch_into_clock();
    g_psx_body_carry = (pf & PSX_BODY_ALL) == PSX_BODY_ALL ? self : 0u;
    psx_cyc_bb_defer_leave();

    InterpDirect& d = g_interp_direct;
    const uint32_t depth = d.depth;
    if (gen == 0 || gen != d.gen || depth >= INTERP_DIRECT_MOST)
        return PSX_BODY_AGAIN;
    // the word's interrupt bit: the state quiet since the body's last call
    // out or service (its transfer's check trusts it too), and nothing here
    // moves it; its class, as exact as the next run's start takes it, is
    // the load-delay state's until the callee starts (nothing here moves
    // that either)
    const psx_game_dispatch_row* const row = chain_step(ctx, self, 0, nullptr, (pf & PSX_BODY_IRQ) != 0,
                                                        (pf & (PSX_BODY_LD_MASK | PSX_BODY_WALK)) == 0, 0, true);
    if (!row)
        return PSX_BODY_AGAIN;
    d.depth = depth + 1;
    g_psx_call_gen = gen;
    void (*const fn)(CPUState*) = row->fn;
    fn(ctx);
    g_psx_call_gen = 0;
    // a chain nested in the callee (a handler's) made the context its own
    if (d.gen != gen)
        return PSX_BODY_AGAIN;
    d.depth = depth;
    int hand = 0;
    if (!chain_step(ctx, (uintptr_t)fn, self, &hand, false, false, back, false))
        return PSX_BODY_AGAIN;
    // the usual hand (3: carried, the entry check's quiet end read the
    // whole interrupt state): the start made here
    if (__builtin_expect(hand == 2, 1)) {
        const uint32_t w = psx_body_again_clean(ctx, b);
        if (__builtin_expect(w != 0, 1))
            return w;
    }
    return PSX_BODY_AGAIN | (uint32_t)(1 + hand);
}

} // namespace

extern "C" {

const InterpDirectBodyRow* g_interp_direct_body = &kNoBodies;

void interp_direct_body_row_set(const InterpDirectBodyRow* row) { g_interp_direct_body = row ? row : &kNoBodies; }

uint32_t psx_body_call(CPUState* ctx, PsxBody* b, uint32_t pf, uintptr_t self, uint32_t tk, uint32_t back)
{
    return call_steps(ctx, b, pf, self, tk, back);
}

uint32_t psx_body_call_at(CPUState* ctx, PsxBody* b, uint32_t pf, uintptr_t self, uint32_t tk, uint64_t back)
{
    // the clock bit clear: the exit as the body's epilogue makes it
    // (psx_body_leave's steps)
    if (__builtin_expect((pf & PSX_BODY_CLOCK) == 0, 0)) {
        batch_into_clock();
        g_psx_irq_hot.fast_maintenance = b->fmr - tk;
        g_psx_body_carry = 0;
        psx_cyc_bb_defer_end();
        return PSX_BODY_AGAIN;
    }
    uint32_t w = call_steps(ctx, b, pf, self, tk, (uint32_t)back);
    if (__builtin_expect((w & PSX_BODY_AGAIN) != 0, 0)) {
        if (w == PSX_BODY_AGAIN)
            return w;
        w = g_interp_direct_body->again(ctx, b, (int)(w & 3u), self);
    }
    // back at the site's resume value with no slice to start there
    if (__builtin_expect(ctx->pc == (uint32_t)(back >> 32) && b->dl != 0, 1)) {
        ctx->pc = 0;
        return w;
    }
    return w | PSX_BODY_AGAIN;
}

} // extern "C"
