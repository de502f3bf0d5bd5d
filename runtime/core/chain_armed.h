/* One word for the direct calls between translated functions
   (interp/interp_direct.h): nonzero once any input they refuse on that
   changes seldom may have moved off its quiet value (the game-start
   marker, the function lockstep, the dispatch hooks and mod functions,
   the loop's table and the chain's kept routes, the vsync query function,
   the interpreted span, the code tracker's epoch inputs but the switches'
   count), so the usual call tests that word alone. Every writer of those
   inputs arms it; the direct-call path clears it again once it has found
   them all quiet. Plain C. */
#ifndef PSX_CORE_CHAIN_ARMED_H
#define PSX_CORE_CHAIN_ARMED_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

extern uint32_t g_psx_chain_armed;

/* After a write to one of the inputs. */
static inline void psx_chain_arm(void) { g_psx_chain_armed = 1; }

#ifdef __cplusplus
}
#endif

#endif /* PSX_CORE_CHAIN_ARMED_H */
