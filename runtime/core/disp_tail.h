/* The dispatch tail: the ring of the last guest calls the function-entry
   trace (diagnostics) keeps, with the trace's state its usual record reads,
   here so that the direct calls between translated functions
   (interp/interp_direct.cpp) can make that record in place without a call.
   g_disp_quiet_row is the diagnostics' row (core/diag_sink.h) while the
   trace's quiet record at a target is the tail's stores alone but for the
   per-call tests (stack domain, low vector, flattened bails, parity trace):
   no dispatch hook, no rare part of the trace's own. The trace's writers
   of those keep it; null sends every record through the row. */
#ifndef PSX_CORE_DISP_TAIL_H
#define PSX_CORE_DISP_TAIL_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct FntraceDispTail {
    uint64_t cycle; /* taken after the other fields are stored */
    uint32_t target, ra, sp;
} FntraceDispTail;
#define FNTRACE_DISP_TAIL_SIZE 128u
extern FntraceDispTail g_disp_tail[FNTRACE_DISP_TAIL_SIZE];
extern uint64_t g_disp_tail_seq;

/* The stack pointer of the stack domain last recorded (0: none yet). */
extern uint32_t g_disp_spdom_sp;
/* The count of flattened bails the trace last recorded. */
extern uint64_t g_disp_last_flat;
extern const void* g_disp_quiet_row;

#ifdef __cplusplus
}
#endif

#endif /* PSX_CORE_DISP_TAIL_H */
