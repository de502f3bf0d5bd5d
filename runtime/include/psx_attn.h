/* The flags a direct call between translated functions refuses on that
   writers all over the runtime set (an exception's escape pending, a
   guest call bailing out, the direct calls' armed word), kept side by side
   in one record so that each step of a call tests them all in one read.
   Each keeps its own name and type: the writers, and the overlays through
   the callback table's pointer, still write the same word. The last word
   is nonzero while the game table has a row at a dispatch site the
   interpreter counts. Plain C. */
#ifndef PSX_ATTN_H
#define PSX_ATTN_H

#include <stdint.h>
#include <string.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct PsxAttn {
    uint32_t rfe_escape_pending;
    uint32_t call_bail;
    uint32_t chain_armed;
    uint32_t site_watch;
} __attribute__((aligned(16))) PsxAttn;
extern PsxAttn g_psx_attn;

#define g_rfe_escape_pending (g_psx_attn.rfe_escape_pending)
#define g_psx_call_bail (g_psx_attn.call_bail)
#define g_psx_chain_armed (g_psx_attn.chain_armed)

/* The direct calls' armed word (core/chain_armed.h): the inputs are to be
   tested again; one of the trace's is not quiet. */
#define PSX_CHAIN_ARMED 1u
#define PSX_CHAIN_TRACE_LOUD 2u

/* After a write to one of the armed word's inputs. */
static inline void psx_chain_arm(void) { g_psx_chain_armed = PSX_CHAIN_ARMED; }

/* The dispatch sites the interpreter counts (physical; interp_diag.h). */
#define PSX_ATTN_SITE_A 0x0001A954u
#define PSX_ATTN_SITE_B 0x00046264u

/* Any of the record's words set, in two loads and one test. */
static inline int psx_attn_any(void)
{
    uint64_t w[2];
    memcpy(w, &g_psx_attn, sizeof w);
    return (w[0] | w[1]) != 0;
}

#ifdef __cplusplus
}
#endif

#endif /* PSX_ATTN_H */
