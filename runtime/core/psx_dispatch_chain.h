/* Chained fallback dispatch: while the dispatch loop calls the fallback
   dispatcher it publishes its table, so the fallback, at a branch to a PC
   that the loop would only hand straight back to it, can do the loop's own
   part for that PC and go on without the round trip. Plain C. */
#ifndef PSX_CORE_DISPATCH_CHAIN_H
#define PSX_CORE_DISPATCH_CHAIN_H

#include <stdint.h>

#include "core/diag_sink.h"
#include "core/interrupts.h"
#include "core/mod_hooks.h"
#include "core/psx_game_table_fast.h"
#include "psx_cpu_state.h"
#include "psx_dispatch.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Set by the loop around its fallback call, null elsewhere. */
extern const psx_bios_dispatch_table* g_psx_dispatch_fallback_table;

/* The loop's table for this fallback call, or null when the caller is not
   the loop; cleared so nothing called from here sees it. */
static inline const psx_bios_dispatch_table* psx_dispatch_take_fallback_table(void)
{
    const psx_bios_dispatch_table* t = g_psx_dispatch_fallback_table;
    g_psx_dispatch_fallback_table = 0;
    return t;
}

/* 1: the loop, handed pc (an aligned RAM address of the game text on a
   clean page), would offer it to no stage that can take it and call the
   fallback dispatcher again. Changes nothing. */
int psx_dispatch_chain_ok(const psx_bios_dispatch_table* t, uint32_t pc);

/* 1: psx_dispatch_chain_ok holds for every aligned RAM address of the 4 KiB
   page (masked physical >> 12, above the low 64 KiB) while the stages,
   overrides and tables stay as they are now. Changes nothing. */
int psx_dispatch_chain_page_ok(const psx_bios_dispatch_table* t, uint32_t page);

/* What the loop does for pc after it decided to go on there: the function
   trace and no next PC yet. The trace may run hooks that change what the
   stages take, so the verdict is taken again after it: 1 when the caller
   may go on at pc; 0 when the loop's stages, tables and fallback were given
   pc here as the loop would have (ctx->pc then holds the next PC). */
int psx_dispatch_chain_record(const psx_bios_dispatch_table* t, CPUState* ctx, uint32_t pc, uint32_t stop);

/* The loop's part for one PC after its function trace (the stages, the
   tables, the fallback dispatcher, the unknown-target trap), for a chained
   branch: the fallback called here does not chain. */
void psx_dispatch_offer(const psx_bios_dispatch_table* t, CPUState* ctx, uint32_t pc, uint32_t stop);

/* A game row looked up for a PC: the table registered then, the row (null
   when the PC has none) and its number. */
typedef struct PsxChainRow {
    const psx_game_table* table;
    const psx_game_dispatch_row* row;
    uint32_t number;
    uint32_t epoch; /* the tracker's epoch after the PC's trace */
} PsxChainRow;

/* The loop's table for which the game rows' route words (the verdict of
   psx_dispatch_chain_next at an epoch) were kept; another table forgets
   them. Written by psx_dispatch_chain.cpp only. */
extern const psx_bios_dispatch_table* g_psx_chain_route_table;
extern const psx_bios_dispatch_row* g_psx_chain_route_rows;
extern uint32_t g_psx_chain_route_count;

/* psx_dispatch_chain_next past its route word: the check itself (kept in
   the word when it passes for a game row, number + 1 in row_plus; 0 none),
   or the PC offered. */
uint32_t psx_dispatch_chain_settle(const psx_bios_dispatch_table* t, CPUState* ctx, uint32_t stop, uint32_t pc,
                                   uint32_t row_plus, uint32_t epoch);

/* After a translated function that the fallback ran for the loop: the
   loop's round trip for the next PC (ctx->pc) while the loop would only
   hand that PC straight back to the fallback (game text on a clean page
   that no stage or table row can take). Returns that PC when the caller,
   as the loop's fallback for it, may go on there (traced, ctx->pc = 0;
   *at its game row and the epoch then); 0 when the loop takes over:
   nothing was done for the PC (no next PC, the stop, a bail, an escape or
   a misaligned PC), or it was traced and offered here as the loop would
   have. The verdict is kept per game row while nothing it reads changed:
   the tracker's epoch (the dirty set, the bounds and switches), the loop's
   table and no stage hook (rows belong to the registered table). */
static inline uint32_t psx_dispatch_chain_next(const psx_bios_dispatch_table* t, CPUState* ctx, uint32_t stop,
                                               PsxChainRow* at)
{
    const uint32_t pc = ctx->pc;
    /* the loop's own steps come first for these */
    if (__builtin_expect(!t || pc == 0 || pc == stop || ((pc & 3u) | g_rfe_escape_pending | g_psx_call_bail) != 0, 0))
        return 0;
    g_psx_diag->fntrace_record(ctx, pc);
    ctx->pc = 0;
    uint32_t number = 0;
    const psx_game_dispatch_row* row = psx_game_row_at(pc, &number);
    at->table = g_psx_game_table_now;
    at->row = row;
    at->number = number;
    const uint32_t epoch = dirty_ram_native_epoch_now();
    at->epoch = epoch;
    const int plain = ((uintptr_t)g_psx_bios_hle_hook | (uintptr_t)g_psx_func_override_hook |
                       (uintptr_t)g_psx_mod_guest_functions) == 0;
    if (row && plain) {
        if (t == g_psx_chain_route_table && t->rows == g_psx_chain_route_rows && t->row_count == g_psx_chain_route_count &&
            g_psx_game_route_kept[number] == epoch)
            return pc;
        return psx_dispatch_chain_settle(t, ctx, stop, pc, number + 1, epoch);
    }
    return psx_dispatch_chain_settle(t, ctx, stop, pc, 0, epoch);
}

/* What the loop does when the fallback refuses a chained pc. */
void psx_dispatch_chain_refused(const psx_bios_dispatch_table* t, CPUState* ctx, uint32_t pc);

#ifdef __cplusplus
}
#endif

#endif /* PSX_CORE_DISPATCH_CHAIN_H */
