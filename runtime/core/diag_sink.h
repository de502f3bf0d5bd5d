/* What the machine core shares with the diagnostics: the guest frame
   counter, the CPU state registered for inspection and the RAM read-watch
   switch. The diagnostics set them; the core and the devices read them. */
#ifndef PSX_CORE_DIAG_SINK_H
#define PSX_CORE_DIAG_SINK_H

#include <stdint.h>

#include "psx_cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Guest frame counter; the frame loop adds 1 at the start of each frame. */
extern uint64_t s_frame_count;
/* The guest CPU registered for diagnostics; null until then. */
extern CPUState* debug_cpu_ptr;
/* The bus reports 32-bit RAM reads to the inspection server while set. */
extern int g_ram_read_watch_active;

#ifdef __cplusplus
}
#endif

#endif /* PSX_CORE_DIAG_SINK_H */
