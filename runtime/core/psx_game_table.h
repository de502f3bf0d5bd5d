/* Lookups over the registered game dispatch table: is a PC game text, is it
   an entry of the table, may its translated function still run (its code
   ranges match RAM), and running it. Plain C. */
#ifndef PSX_CORE_GAME_TABLE_H
#define PSX_CORE_GAME_TABLE_H

#include <stdint.h>

#include "psx_cpu_state.h"
#include "psx_dispatch.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The registered table, or null (a build without generated game code). */
const psx_game_table* psx_game_table_get(void);
/* Counts registrations (starts at 1), so caches keyed by the table's rows
   can tell a new or re-registered table. */
uint32_t psx_game_table_generation(void);
int psx_game_address_in_text(uint32_t pc);
/* The registered table's physical text window [lo, hi), both 0 without a
   table, and psx_game_address_in_text inline for the dispatch path. */
extern uint32_t g_psx_game_text_lo, g_psx_game_text_hi;
static inline int psx_game_in_text(uint32_t pc)
{
    const uint32_t phys = pc & 0x1FFFFFFFu;
    return phys >= g_psx_game_text_lo && phys < g_psx_game_text_hi;
}
int psx_game_is_function_entry(uint32_t pc);
int psx_game_text_native_ok(uint32_t pc);
int psx_dispatch_game_compiled(CPUState* ctx, uint32_t pc);
/* The row of pc when psx_game_text_native_ok(pc) holds, else null; and
   psx_dispatch_game_compiled for such a row, for callers that asked first
   and changed nothing the verdict reads since. */
const psx_game_dispatch_row* psx_game_native_row(uint32_t pc);
int psx_dispatch_game_row(CPUState* ctx, uint32_t pc, const psx_game_dispatch_row* row);
/* psx_game_native_row when the row's verdict is kept from an earlier check
   that the code-RAM tracker has not invalidated since, else null (also when
   a check would pass): answers without checking anything, changes nothing. */
const psx_game_dispatch_row* psx_game_kept_native_row(uint32_t pc);
/* psx_game_native_row's verdict for a row psx_game_row_at gave with its
   number (of the table registered now): 1 when the row may run. */
int psx_game_row_native_ok(const psx_game_dispatch_row* row, uint32_t number);
/* 1 when row's ranges pass without a RAM compare now, so that
   psx_game_row_native_ok would keep its verdict at the tracker's epoch.
   Changes nothing, counts nothing. */
int psx_game_row_native_clean(const psx_game_dispatch_row* row);
/* Row number's native verdict kept at the tracker's epoch now, as
   psx_game_row_native_ok keeps it, for a row psx_game_row_native_clean
   passed at that epoch. */
void psx_game_row_native_keep(uint32_t number);

#ifdef __cplusplus
}
#endif

#endif /* PSX_CORE_GAME_TABLE_H */
