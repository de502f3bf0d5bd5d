/* The state area's one safe-point action in the core: while a slot request,
   a rewind capture or load, or a self-check snapshot or load waits, the
   core runs it at every interrupt check outside exceptions, and it serves
   them in that order. Each owner calls state_safe_point_update when what it
   waits for changes. Plain C. */
#ifndef PSX_STATE_SAFE_POINT_H
#define PSX_STATE_SAFE_POINT_H

#include <stdint.h>

#include "psx_cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

void state_safe_point_update(void);
/* Serves whatever waits; a load among them does not return. */
void state_safe_point(CPUState* cpu, uint32_t resume_hint);

#ifdef __cplusplus
}
#endif

#endif
