/* A translated body's word (PSX_BODY_*) handed across a chained dispatch,
   so that the next body need not read it again. A body that leaves with
   its word whole proves that nothing it reads changed while it ran; the
   chain hands it on only while its own path between the two did nothing
   that could change it either. Plain C. */
#ifndef PSX_CORE_BODY_CARRY_H
#define PSX_CORE_BODY_CARRY_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Written at every translated body's exit: the body's own address when it
   left with its word whole and the interrupt state quiet (PSX_BODY_ALL,
   which a direct call's step back takes without reading the state), else
   0; by a direct call the same way for the calling body. Cleared by the slow
   parts of the chained path (the pump, the entry check's call, the trace's
   hooks and rare parts, the chain's settling, the high-level answer). */
extern uintptr_t g_psx_body_carry;

/* Set by the chain right before it calls a body whose predecessor's word
   holds: that body's address. Read and cleared by a body as it starts; a
   body finding its own address starts from PSX_BODY_FAST. */
extern uintptr_t g_psx_body_entry;

/* Set with g_psx_body_entry by a direct call that found the interrupt
   state quiet right before it starts that body (nothing between can
   change it): the same address, one past it where the caller's word also
   knew the load-delay state clean, else 0. Read and cleared by every body
   as it starts; a carried body finding it equal to g_psx_body_entry takes
   the state as quiet without reading it again, one past it the load-delay
   state as clean too. */
extern uintptr_t g_psx_body_entry_quiet;

/* Set by the chain (and by a translated body's direct call) right before
   it calls a body: the number of the chain's call that body runs under
   (interp/interp_direct.h), 0 for none. Read and cleared by a body as it
   starts, so a body started by anything else reads 0. */
extern uint32_t g_psx_call_gen;

/* The running translated body's record: set by each body as it starts
   (psx_body_enter, the one before kept in the record) and put back by its
   exits, so that it nests with direct calls; put back too where a frame
   with bodies on it is left without their exits (the exception frame's
   return, the scheduler's escape) and kept per fiber. The taken misses'
   entries read it in place of an argument. */
struct PsxBody;
extern struct PsxBody* g_psx_body_cur;

#ifdef __cplusplus
}
#endif

#endif /* PSX_CORE_BODY_CARRY_H */
