// The dispatch loop every BIOS backend runs on: each guest PC is offered in
// a fixed order to mod replacements, BIOS high-level emulation, the
// kernel-call vectors, guest-function overrides, the RAM dispatcher and the
// backend's own sorted table; a nested host-to-guest call ends when the
// guest returns to its stop address, and the bail protocol unwinds calls
// whose guest code left without returning. Handlers may leave by longjmp,
// so nothing here has a destructor.
#include "psx_dispatch.h"
#include "core/boot_phase.h"
#include "core/chain_armed.h"
#include "psx_memory.h"
#include "psx_timing.h"
#include "core/dirty_ram.h"
#include "core/dirty_ram_fast.h"
#include "core/interrupts.h"
#include "core/psx_dispatch_chain.h"
#include "core/psx_game_table.h"
#include "core/scheduler.h"
#include "core/traps.h"
#include "core/diag_sink.h"
#include "core/mod_hooks.h"
#include "core/exec_state.h"
#include "core/overlay_hooks.h"

extern "C" {
int32_t g_psx_dispatch_depth;
uint64_t g_dispatch_static_hits;
uint32_t g_debug_current_func_addr;
uint64_t g_psx_bail_first;
uint64_t g_psx_bail_resolved;
uint64_t g_psx_bail_flattened;
uint64_t g_psx_bail_anomaly;
psx_dispatch_stage_fn g_psx_bios_hle_hook;
psx_dispatch_stage_fn g_psx_func_override_hook;
uint32_t g_psx_cps_mode;
uint32_t g_psx_last_fn_entry;
const psx_bios_dispatch_table* g_psx_dispatch_fallback_table;
}

namespace {

// The table the loop last ran on: the active backend's.
const psx_bios_dispatch_table* s_loop_table;

constexpr uint32_t kJrT0 = 0x01000008u;

bool in_scratchpad(uint32_t a) { return a >= 0x1F800000u && a <= 0x1F8003FFu; }

// The kernel-call vectors 0xA0/0xB0/0xC0 hold one of two jump stubs to the
// kernel's call tables; they are emulated with the timing translated code
// would charge for them.
int vector_emulate(CPUState* ctx, uint32_t phys)
{
    const uint32_t w0 = ctx->read_word(phys);
    const uint32_t w1 = ctx->read_word(phys + 4);
    const uint32_t w2 = ctx->read_word(phys + 8);
    const uint32_t w3 = ctx->read_word(phys + 12);
    uint32_t target;
    if ((w0 >> 16) == 0x3C08u && (w1 >> 16) == 0x2508u && w2 == kJrT0 && w3 == 0) {
        // lui t0, hi / addiu t0, t0, lo / jr t0 / nop
        target = ((w0 & 0xFFFFu) << 16) + (uint32_t)(int32_t)(int16_t)(w1 & 0xFFFFu);
        static const uint32_t masks[4] = {0x100u, 0x100u, 0x101u, 0x1u};
        for (uint32_t i = 0; i < 4; i++) {
            psx_icache_fetch(ctx, phys + 4 * i);
            psx_cyc_step(ctx, masks[i]);
        }
    } else if ((w0 >> 16) == 0x2408u && w1 == kJrT0 && w2 == 0 && w3 == 0) {
        // addiu t0, zero, imm / jr t0 / nop
        target = (uint32_t)(int32_t)(int16_t)(w0 & 0xFFFFu);
        static const uint32_t masks[3] = {0x100u, 0x100u, 0x1u};
        for (uint32_t i = 0; i < 3; i++) {
            psx_icache_fetch(ctx, phys + 4 * i);
            psx_cyc_step(ctx, masks[i]);
        }
    } else {
        return 0;
    }
    ctx->gpr[8] = target;
    ctx->pc = target;
    return 1;
}

uint32_t shell_len(const psx_bios_dispatch_table* t) { return t->shell_ram_hi - t->shell_ram_lo; }
uint32_t kernel_len(const psx_bios_dispatch_table* t) { return t->kernel_ram_hi - t->kernel_ram_lo; }

bool in_shell_window(const psx_bios_dispatch_table* t, uint32_t phys)
{
    return phys >= t->shell_ram_lo && phys < t->shell_ram_hi;
}

// Canonical table key of a PC: kernel rows by their RAM address, shell rows
// by their ROM address, other ROM rows by their physical address.
__attribute__((always_inline)) inline uint32_t table_key(const psx_bios_dispatch_table* t, uint32_t pc, uint32_t phys)
{
    if ((pc & 0x1F800000u) == 0) {
        uint32_t key = phys & g_psx_ram_mask;
        if (in_shell_window(t, key))
            key = key - t->shell_ram_lo + t->shell_rom_lo;
        return key;
    }
    if (phys >= t->kernel_rom_lo && phys - t->kernel_rom_lo < kernel_len(t))
        return phys - t->kernel_rom_lo + t->kernel_ram_lo;
    return phys;
}

__attribute__((always_inline)) inline const psx_bios_dispatch_row* table_find(const psx_bios_dispatch_table* t,
                                                                           uint32_t key)
{
    if (t->row_count == 0)
        return nullptr;
    uint32_t lo = 0, hi = t->row_count - 1;
    while (lo <= hi) {
        const uint32_t mid = (lo + hi) / 2;
        const uint32_t k = t->rows[mid].key;
        if (k == key)
            return &t->rows[mid];
        if (k < key) {
            lo = mid + 1;
        } else {
            if (mid == 0)
                break;
            hi = mid - 1;
        }
    }
    return nullptr;
}

// Runs a found row; 0 when the row may not be used (a kernel body whose RAM
// changed and was not re-blessed).
int run_table_row(const psx_bios_dispatch_table* t, CPUState* ctx, uint32_t pc, uint32_t key,
                  const psx_bios_dispatch_row* row)
{
    uint32_t canonical = 0;
    int has_canonical = 0;
    if (key >= t->kernel_ram_lo && key < t->kernel_ram_hi) {
        if (!psx_kernel_bless_dispatchable(key))
            return 0;
        canonical = key;
        has_canonical = 1;
    } else if (key >= t->shell_rom_lo && key - t->shell_rom_lo < shell_len(t)) {
        canonical = 0x80000000u + t->shell_ram_lo + (key - t->shell_rom_lo);
        has_canonical = 1;
    } else if (key >= 0x1FC00000u && key <= 0x1FC7FFFFu) {
        canonical = key | 0xA0000000u;
        has_canonical = 1;
    }
    g_debug_current_func_addr = key;
    g_psx_diag->debug_server_trace_dispatch(key);
    if (has_canonical && (pc ^ canonical) > 0x1FFFFFFFu)
        g_psx_diag->psx_segment_miss_record_kind(pc, canonical, ctx->gpr[31], ctx->gpr[29], (uint32_t)s_frame_count, 1);
    row->fn(ctx);
    g_dispatch_static_hits++;
    return 1;
}

// The fallback dispatcher, told this loop's table so it may chain (not
// when called from a chained branch, so that such calls never nest deeper).
template <bool Chain>
int32_t fallback(const psx_bios_dispatch_table* t, CPUState* ctx, uint32_t pc, uint32_t stop)
{
    g_psx_dispatch_fallback_table = Chain ? t : nullptr;
    const int32_t handled = g_psx_overlay->interp_dispatch(ctx, pc, stop);
    g_psx_dispatch_fallback_table = nullptr;
    return handled;
}

// Offers pc to the stages in their order, then to the tables and the
// fallback dispatcher: the loop's part for one PC after its function trace.
template <bool Chain>
inline void offer(const psx_bios_dispatch_table* t, CPUState* ctx, uint32_t pc, uint32_t stop)
{
    const uint32_t phys = pc & 0x1FFFFFFFu;
    const bool in_shell = in_shell_window(t, phys);
    int handled = 0;

    if (g_psx_mod_guest_functions && g_psx_mod_hooks->dispatch_guest_function(ctx, pc)) {
        handled = 1;
    } else if (g_psx_bios_hle_hook && g_psx_bios_hle_hook(ctx, phys)) {
        handled = 1;
        ctx->pc = ctx->gpr[31];
    } else if ((phys == 0xA0u || phys == 0xB0u || phys == 0xC0u) && vector_emulate(ctx, phys)) {
        handled = 1;
    } else if (g_psx_func_override_hook && g_psx_func_override_hook(ctx, phys)) {
        handled = 1;
        ctx->pc = ctx->gpr[31];
    }

    if (handled) {
        if (in_shell && psx_game_in_text(pc))
            (void)dirty_ram_text_native_ok(phys);
    } else {
        const int game_text = psx_game_in_text(pc);
        // whether the game started matters in the shell window only
        const int started = in_shell && psx_game_started();
        if (started) {
            if (game_text)
                (void)dirty_ram_text_native_ok(phys);
            handled = fallback<Chain>(t, ctx, pc, stop);
        } else if (in_shell && game_text && dirty_ram_text_native_ok(phys)) {
            handled = fallback<Chain>(t, ctx, pc, stop);
        } else if (game_text && dirty_ram_is_dirty_inline(phys)) {
            handled = fallback<Chain>(t, ctx, pc, stop);
        }
        if (!handled) {
            const uint32_t key = table_key(t, pc, phys);
            const psx_bios_dispatch_row* row = table_find(t, key);
            if (!row || !run_table_row(t, ctx, pc, key, row)) {
                if (!fallback<Chain>(t, ctx, pc, stop))
                    psx_unknown_dispatch(ctx, pc, key);
            }
        }
    }
}

} // namespace

extern "C" void psx_dispatch_offer(const psx_bios_dispatch_table* t, CPUState* ctx, uint32_t pc, uint32_t stop)
{
    offer<false>(t, ctx, pc, stop);
}

extern "C" void psx_dispatch_run(const psx_bios_dispatch_table* t, CPUState* ctx, uint32_t pc, uint32_t stop)
{
    const int32_t depth = g_psx_dispatch_depth++;
    const uint32_t entry_sp = ctx->gpr[29];
    s_loop_table = t;

    for (;;) {
        if (__builtin_expect((pc & 3u) != 0, 0)) {
            // a jump to a misaligned target faults when the target is fetched
            const uint32_t vector = psx_fetch_address_error(ctx, pc);
            if (vector)
                pc = vector;
        }
        g_psx_diag->fntrace_record(ctx, pc);
        ctx->pc = 0;
        offer<true>(t, ctx, pc, stop);

        if (g_rfe_escape_pending) // the check's own first test
            psx_rfe_escape_check(ctx);

        uint32_t next = ctx->pc;
        if (g_psx_call_bail) {
            if (stop) {
                next = stop;
                ctx->gpr[29] = entry_sp;
                g_psx_call_bail = 0;
                g_psx_bail_resolved++;
                goto returned;
            }
            if (depth > 0) {
                g_psx_dispatch_depth--;
                return;
            }
            g_psx_call_bail = 0;
            g_psx_bail_flattened++;
            psx_chain_arm();
        }
        if (next != 0) {
            if (stop && next == stop) {
                const uint32_t sp = ctx->gpr[29];
                if (sp == entry_sp)
                    goto returned;
                if (in_scratchpad(entry_sp) != in_scratchpad(sp) && ctx->gpr[31] == stop)
                    goto returned;
            }
            pc = next;
            continue;
        }
        if (stop == 0) {
            g_psx_dispatch_depth--;
            if (depth == 0)
                psx_check_interrupts(ctx);
            return;
        }
        if (ctx->gpr[31] == stop && ctx->gpr[29] == entry_sp)
            goto returned;
        // The callee left without returning to stop: unwind every enclosing
        // call until one whose stop matches, or flatten at the outermost.
        ctx->pc = ctx->gpr[31];
        g_psx_call_bail = 1;
        g_psx_bail_first++;
        if (depth > 0) {
            g_psx_dispatch_depth--;
            return;
        }
        g_psx_call_bail = 0;
        g_psx_bail_flattened++;
        psx_chain_arm();
        pc = ctx->gpr[31];
        continue;

    returned:
        g_psx_dispatch_depth--;
        ctx->pc = 0;
        if (depth == 0) {
            psx_check_interrupts_at(ctx, stop);
            if (ctx->pc == stop)
                ctx->pc = 0;
        }
        return;
    }
}

extern "C" int psx_dispatch_resumable(uint32_t pc)
{
    if (pc == 0 || (pc & 3u) != 0)
        return 0;
    // RAM runs through the interpreter from any word
    if ((pc & 0x1F800000u) == 0)
        return 1;
    // elsewhere only where the translated BIOS has a row: its entries and
    // the points after its calls, not a block inside a body
    const psx_bios_dispatch_table* t = s_loop_table;
    return t && table_find(t, table_key(t, pc, pc & 0x1FFFFFFFu)) ? 1 : 0;
}
