// Chained fallback dispatch: which PCs the dispatch loop would only hand
// back to the fallback dispatcher (no mod function, BIOS high-level call,
// kernel vector, override, shell window or table row can take them), and
// the loop's own part for such a PC.
#include "core/psx_dispatch_chain.h"

#include "core/body_carry.h"
#include "core/chain_armed.h"

#include "psx_memory.h"
#include "core/bios_hle.h"
#include "core/dirty_ram_fast.h"
#include "core/diag_sink.h"
#include "core/func_override.h"
#include "core/interrupts.h"
#include "core/mod_hooks.h"
#include "core/psx_game_table.h"
#include "core/psx_game_table_fast.h"
#include "core/traps.h"

namespace {

constexpr uint32_t kPages = 2048; // 8 MiB of 4 KiB pages

// RAM pages holding a key of the cached table's rows.
const psx_bios_dispatch_table* s_rows_table;
const psx_bios_dispatch_row* s_rows_rows;
uint32_t s_rows_count;
uint32_t s_row_pages[kPages / 32];

const uint32_t* row_pages(const psx_bios_dispatch_table* t)
{
    if (t != s_rows_table || t->rows != s_rows_rows || t->row_count != s_rows_count) {
        for (uint32_t& w : s_row_pages)
            w = 0;
        for (uint32_t i = 0; i < t->row_count; ++i) {
            const uint32_t page = t->rows[i].key >> 12;
            if (page < kPages)
                s_row_pages[page >> 5] |= 1u << (page & 31u);
        }
        s_rows_table = t;
        s_rows_rows = t->rows;
        s_rows_count = t->row_count;
    }
    return s_row_pages;
}

void route_keep(const psx_bios_dispatch_table* t, uint32_t number, uint32_t epoch)
{
    if (t != g_psx_chain_route_table || t->rows != g_psx_chain_route_rows || t->row_count != g_psx_chain_route_count) {
        if (const psx_game_table* g = g_psx_game_table_now)
            for (uint32_t i = 0; i < g->row_count; ++i)
                g_psx_game_route_kept[i] = g_psx_game_both_kept[i] = 0;
        g_psx_chain_route_table = t;
        g_psx_chain_route_rows = t->rows;
        g_psx_chain_route_count = t->row_count;
        psx_chain_arm();
    }
    g_psx_game_route_kept[number] = epoch;
    if (g_psx_game_native_kept[number] == epoch)
        g_psx_game_both_kept[number] = epoch;
}

// A row's native verdict clean at the epoch, taken once for consecutive
// rows that share its ranges (a function's return points share its own).
struct CleanRanges {
    uint32_t first = 0, count = 0;
    int clean = -1; // not taken yet
    bool of(const psx_game_dispatch_row* row)
    {
        if (clean < 0 || row->first_range != first || row->range_count != count) {
            first = row->first_range;
            count = row->range_count;
            clean = psx_game_row_native_clean(row);
        }
        return clean != 0;
    }
};

// psx_dispatch_chain_ok, its page's verdict taken once for the rows of a
// page (where it holds, it holds for every aligned RAM address there)
struct ChainOk {
    const psx_bios_dispatch_table* t;
    uint32_t page = ~0u;
    bool whole = false;
    bool of(uint32_t pc)
    {
        const uint32_t phys = pc & 0x1FFFFFFFu;
        if ((pc & 3u) == 0 && (pc & 0x1F800000u) == 0 && phys >= 0x10000u) {
            const uint32_t key_page = (phys & g_psx_ram_mask) >> 12;
            if (key_page != page) {
                page = key_page;
                whole = psx_dispatch_chain_page_ok(t, key_page) != 0;
            }
            if (whole)
                return true;
        }
        return psx_dispatch_chain_ok(t, pc) != 0;
    }
};

// settle's verdict for row n of the table now at epoch (the tracker's
// now), kept where it passes with the row's native verdict clean: both
// words, as the chain keeps them. Nothing done otherwise.
void prime(ChainOk& chain, const psx_game_dispatch_row* row, uint32_t n, uint32_t epoch, CleanRanges& ranges)
{
    if (g_psx_game_both_kept[n] == epoch)
        return;
    const uint32_t pc = row->pc;
    if (!chain.of(pc) || !psx_game_in_text(pc) || dirty_ram_is_dirty_inline(pc))
        return;
    if (g_psx_game_native_kept[n] != epoch) {
        if (!ranges.of(row))
            return;
        psx_game_row_native_keep(n);
    }
    g_psx_game_route_kept[n] = epoch;
    g_psx_game_both_kept[n] = epoch;
}

// After row number's route verdict was kept: the rows around it in the
// table (sorted by pc) on its page or of its function (a function's return
// points lie beside its entry), as the chain would keep them at this epoch,
// so that a first call or return to one goes on directly rather than
// through the loop. A row kept stays kept for the epoch, so the work follows
// the pages the run reaches.
void prime_around(const psx_bios_dispatch_table* t, uint32_t number, uint32_t epoch)
{
    const psx_game_table* g = g_psx_game_table_now;
    if (!g || epoch != dirty_ram_native_epoch_now())
        return;
    const psx_game_dispatch_row* const rows = g->rows;
    const uint32_t page = rows[number].pc >> 12;
    const psx_game_fn fn = rows[number].fn;
    auto beside = [&](uint32_t n) { return (rows[n].pc >> 12) == page || rows[n].fn == fn; };
    CleanRanges ranges;
    ChainOk chain{t};
    for (uint32_t n = number + 1; n < g->row_count && beside(n); ++n)
        prime(chain, &rows[n], n, epoch, ranges);
    for (uint32_t n = number; n-- > 0 && beside(n);)
        prime(chain, &rows[n], n, epoch, ranges);
}

} // namespace

extern "C" {

const psx_bios_dispatch_table* g_psx_chain_route_table;
const psx_bios_dispatch_row* g_psx_chain_route_rows;
uint32_t g_psx_chain_route_count;

int psx_dispatch_chain_ok(const psx_bios_dispatch_table* t, uint32_t pc)
{
    const uint32_t phys = pc & 0x1FFFFFFFu;
    if (!t || (pc & 3u) != 0 || (pc & 0x1F800000u) != 0 || phys < 0x10000u)
        return 0;
    if (g_psx_mod_guest_functions)
        return 0;
    if (g_psx_bios_hle_hook && (g_psx_bios_hle_hook != bios_hle_dispatch || psx_bios_hle_may_take(phys)))
        return 0;
    if (g_psx_func_override_hook &&
        (g_psx_func_override_hook != func_override_dispatch || func_override_may_take(phys)))
        return 0;
    const uint32_t key = phys & g_psx_ram_mask;
    if (key >= t->shell_ram_lo && key < t->shell_ram_hi)
        return 0;
    const uint32_t page = key >> 12;
    return ((row_pages(t)[page >> 5] >> (page & 31u)) & 1u) ? 0 : 1;
}

int psx_dispatch_chain_page_ok(const psx_bios_dispatch_table* t, uint32_t page)
{
    if (!t || page < 16u || page >= kPages || g_psx_mod_guest_functions)
        return 0;
    if (g_psx_bios_hle_hook && (g_psx_bios_hle_hook != bios_hle_dispatch || psx_bios_hle_may_take_page(page)))
        return 0;
    if (g_psx_func_override_hook &&
        (g_psx_func_override_hook != func_override_dispatch || func_override_may_take_page(page)))
        return 0;
    const uint32_t lo = page << 12;
    if (lo < t->shell_ram_hi && t->shell_ram_lo < lo + 0x1000u)
        return 0;
    return ((row_pages(t)[page >> 5] >> (page & 31u)) & 1u) ? 0 : 1;
}

int psx_dispatch_chain_record(const psx_bios_dispatch_table* t, CPUState* ctx, uint32_t pc, uint32_t stop)
{
    g_psx_diag->fntrace_record(ctx, pc);
    ctx->pc = 0;
    if (psx_dispatch_chain_ok(t, pc))
        return 1;
    psx_dispatch_offer(t, ctx, pc, stop);
    return 0;
}

uint32_t psx_dispatch_chain_settle(const psx_bios_dispatch_table* t, CPUState* ctx, uint32_t stop, uint32_t pc,
                                   uint32_t row_plus, uint32_t epoch)
{
    // clean game text: the loop would not look at the page first, and a
    // refusal goes straight to the unknown-target trap
    if (psx_dispatch_chain_ok(t, pc) && psx_game_in_text(pc) && !dirty_ram_is_dirty_inline(pc)) {
        if (row_plus) {
            route_keep(t, row_plus - 1, epoch);
            prime_around(t, row_plus - 1, epoch);
        }
        g_psx_body_carry = 0; // the stages were asked
        return pc;
    }
    psx_dispatch_offer(t, ctx, pc, stop);
    return 0;
}

void psx_dispatch_chain_refused(const psx_bios_dispatch_table* t, CPUState* ctx, uint32_t pc)
{
    (void)t; // chained PCs are never in the shell window: the key is the RAM offset
    psx_unknown_dispatch(ctx, pc, (pc & 0x1FFFFFFFu) & g_psx_ram_mask);
}

} // extern "C"
