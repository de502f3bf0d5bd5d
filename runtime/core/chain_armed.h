/* One word for the direct calls between translated functions
   (interp/interp_direct.h): nonzero once any input they refuse on that
   changes seldom may have moved off its quiet value (the game-start
   marker, the function lockstep, the dispatch hooks and mod functions,
   the loop's table and the chain's kept routes, the vsync query function,
   the interpreted span, the code tracker's epoch inputs, the switches'
   count), so the usual call tests that word alone. Every writer of those
   inputs arms it; the direct-call path clears it again once it has found
   them all quiet. The trace's inputs to its quiet record (the diagnostics'
   row and the one it says is quiet, the parity trace, the bails flattened
   and the last one recorded) are inputs too, but they refuse no call: the
   path keeps their verdict in the word's PSX_CHAIN_TRACE_LOUD bit, which
   is exact wherever PSX_CHAIN_ARMED is clear, and while it is set the calls
   record through the trace's own row. Plain C. */
#ifndef PSX_CORE_CHAIN_ARMED_H
#define PSX_CORE_CHAIN_ARMED_H

#include <stdint.h>

/* the word itself, PSX_CHAIN_ARMED, PSX_CHAIN_TRACE_LOUD and psx_chain_arm */
#include "psx_attn.h"

#endif /* PSX_CORE_CHAIN_ARMED_H */
