/* The game table's row lookup and kept native verdict inline for the
   per-call path, over the state psx_game_table.cpp keeps for them. Included
   by the dispatch path only, so that changes here rebuild no translated
   code. Plain C. */
#ifndef PSX_CORE_GAME_TABLE_FAST_H
#define PSX_CORE_GAME_TABLE_FAST_H

#include <stdint.h>

#include "core/body_carry.h"
#include "core/dirty_ram_fast.h"
#include "core/interrupts.h"
#include "core/load_accel.h"
#include "psx_dispatch.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The registered table (null without one) and, per row, the tracker's
   epoch at which the row's ranges last passed without a RAM compare (0 =
   not known) and the epoch at which the dispatch loop's stages last let
   the row's pc through to the fallback (0 = not known). The third array
   holds an epoch at which both held, written by the writer of each word
   where the other word already holds that epoch (while an epoch is the
   tracker's now, each word is written with it alone, and an epoch never
   comes back), and zeroed with the second. All are zeroed whenever a table
   is registered. Written by psx_game_table.cpp, except the second and the
   third arrays, written by the dispatch chain too. */
extern const psx_game_table* g_psx_game_table_now;
extern uint32_t* g_psx_game_native_kept;
extern uint32_t* g_psx_game_route_kept;
extern uint32_t* g_psx_game_both_kept;

/* The registered table's rows and index as the row lookup reads them,
   copied from the (const) table where it is registered, so that a lookup
   reads no table pointer before them. All zero without a table: no slot
   lies below an index count of 0. Written by psx_game_table.cpp alone. */
typedef struct PsxGameRowIndex {
    const psx_game_dispatch_row* rows;
    const uint16_t* index;
    uint32_t row_count, index_count, index_base;
    /* row_count where every row is the one the lookup finds at its own pc
       (so a row whose pc is pc is pc's row), else 0 */
    uint32_t named_count;
} PsxGameRowIndex;
extern PsxGameRowIndex g_psx_game_row_index;

/* The row of exactly pc (all 32 bits) and its number, or null. */
static inline const psx_game_dispatch_row* psx_game_row_at(uint32_t pc, uint32_t* number)
{
    const PsxGameRowIndex* t = &g_psx_game_row_index;
    if ((pc & 3u) != 0)
        return 0;
    /* below the base the difference wraps to a slot past any index that
       lies in the physical space (2^27 words), as every table's does */
    const uint32_t slot = ((pc & 0x1FFFFFFFu) - t->index_base) / 4;
    if (slot >= t->index_count)
        return 0;
    /* no row (0) wraps past the count too */
    const uint32_t n = (uint32_t)t->index[slot] - 1u;
    if (n >= t->row_count)
        return 0;
    const psx_game_dispatch_row* row = &t->rows[n];
    *number = n;
    return row->pc == pc ? row : 0;
}

/* psx_game_row_at where n, a guess at pc's row number, is right: that row
   with no index read; else the lookup. */
static inline const psx_game_dispatch_row* psx_game_row_named(uint32_t pc, uint32_t n, uint32_t* number)
{
    const PsxGameRowIndex* t = &g_psx_game_row_index;
    if (__builtin_expect(n < t->named_count, 1)) {
        const psx_game_dispatch_row* row = &t->rows[n];
        if (__builtin_expect(row->pc == pc, 1)) {
            *number = n;
            return row;
        }
    }
    return psx_game_row_at(pc, number);
}

/* Row number's kept native verdict holds at epoch (dirty_ram_native_epoch_now,
   never 0, so a row not known never matches). */
static inline int psx_game_row_kept_at(uint32_t number, uint32_t epoch)
{
    return g_psx_game_native_kept[number] == epoch;
}

/* psx_game_kept_native_row. */
static inline const psx_game_dispatch_row* psx_game_kept_native_row_inline(uint32_t pc)
{
    uint32_t number;
    const psx_game_dispatch_row* row = psx_game_row_at(pc, &number);
    return row && psx_game_row_kept_at(number, dirty_ram_native_epoch_now()) ? row : 0;
}

/* psx_check_interrupts_dispatch_entry inline up to its quiet end, in the
   call's order: checked at pc in this cycle, frozen time, flush, quiet.
   Always inline: as a call it cost the per-call path a frame. */
__attribute__((always_inline)) static inline void psx_check_interrupts_entry_inline(CPUState* ctx, uint32_t pc)
{
    /* the latch's PC first: it is seldom this one, and then the cycle's
       words need not be read */
    if (((g_psx_irq_hot.last_check_pc ^ pc) & 0x1FFFFFFFu) == 0 && psx_irq_checked_now(pc))
        return;
    if (psx_irq_check_needs_call(ctx)) {
        psx_check_interrupts_flushed_at(ctx, pc);
        g_psx_body_carry = 0;
    }
}

/* psx_dispatch_game_row: the interrupt check at the entry, then the
   function (unless answered at high level). */
__attribute__((always_inline)) static inline int psx_dispatch_game_row_inline(CPUState* ctx, uint32_t pc,
                                                                           const psx_game_dispatch_row* row)
{
    psx_check_interrupts_entry_inline(ctx, pc);
    ctx->pc = row->resume;
    if (!psx_vsync_query_hle_try_inline(ctx, pc))
        row->fn(ctx);
    return 1;
}

/* What the chain keeps of the function it called last: its address (or
   PSX_CHAIN_NO_FN) and the devices' service epoch as it returned. */
#define PSX_CHAIN_NO_FN (~(uintptr_t)0)
typedef struct PsxChainCarry {
    uintptr_t fn;
    uint32_t epoch;
} PsxChainCarry;

/* psx_dispatch_game_row for the chain: the row's function starts from the
   word the last one carried out while that one left it whole, the epoch
   has not moved since and no function check is armed. gen: handed to
   the function in g_psx_call_gen. */
__attribute__((always_inline)) static inline void psx_dispatch_game_row_chained(CPUState* ctx, uint32_t pc,
                                                                             const psx_game_dispatch_row* row,
                                                                             PsxChainCarry* c, int checked,
                                                                             uint32_t gen)
{
    psx_check_interrupts_entry_inline(ctx, pc);
    ctx->pc = row->resume;
    if (__builtin_expect(g_psx_vsync_query_func != 0 && pc == g_psx_vsync_query_func, 0)) {
        g_psx_body_carry = 0;
        if (psx_vsync_query_hle_try(ctx, pc)) {
            c->fn = PSX_CHAIN_NO_FN;
            return;
        }
    }
    const uintptr_t fn = (uintptr_t)row->fn;
    if (((g_psx_body_carry ^ c->fn) | (uintptr_t)(g_psx_service_epoch ^ c->epoch) | (uintptr_t)checked) == 0) {
        g_psx_body_entry = fn;
        g_psx_body_entry_quiet = 0;
    }
    g_psx_call_gen = gen;
    row->fn(ctx);
    g_psx_call_gen = 0;
    c->fn = fn;
    c->epoch = g_psx_service_epoch;
}

#ifdef __cplusplus
}
#endif

#endif /* PSX_CORE_GAME_TABLE_FAST_H */
