/* Direct calls between translated functions under the chained fallback
   dispatch: a body about to leave for a guest call runs the callee itself
   on the host stack, and goes on at its own return point when the callee
   comes back to it, doing for both PCs exactly what the chain would have
   done between the two functions. Where the chain would do anything more
   (a hook, a trace part, a pump, an interrupt, a route not known, the
   stop, a bail) nothing is done and the body leaves as it would have.
   Plain C. */
#ifndef PSX_INTERP_DIRECT_H
#define PSX_INTERP_DIRECT_H

#include <stdint.h>

#include "psx_body.h"
#include "psx_cpu_state.h"
#include "psx_dispatch.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The chain call that direct calls nest under: the loop's table and stop
   of the chain that made it, its number (never 0) and how many direct
   calls are nested on the host stack under it now. */
typedef struct InterpDirect {
    const psx_bios_dispatch_table* table;
    uint32_t stop;
    uint32_t gen;
    uint32_t depth;
} InterpDirect;
extern InterpDirect g_interp_direct;

/* Direct calls nested on the host stack under one chain call, at most. */
#define INTERP_DIRECT_MOST 48u

/* A new chain call of the chain with table t and stop: its number. */
uint32_t interp_direct_open(const psx_bios_dispatch_table* t, uint32_t stop);

/* The translated body's side, psx_body_call and psx_body_call_at
   (psx_body.h), is defined with these: all of it is the chain's part. */

/* What a direct call asks of the translated bodies' area above it: the
   start again after an unusual hand-over, as psx_body_again (psx_body.h).
   That area installs its row; the neutral row is a machine with no bodies
   to start again: PSX_BODY_AGAIN, the body returns. */
typedef struct InterpDirectBodyRow {
    uint32_t (*again)(CPUState* ctx, PsxBody* b, int hand, uintptr_t self);
} InterpDirectBodyRow;

/* Never null. */
extern const InterpDirectBodyRow* g_interp_direct_body;
/* Installs a complete row; null puts the neutral row back. */
void interp_direct_body_row_set(const InterpDirectBodyRow* row);

#ifdef __cplusplus
}
#endif

#endif /* PSX_INTERP_DIRECT_H */
