// Neighbour services used by the root counters and the DMA controller, from
// their owners' headers. Where an owner has not published a header yet, the
// declarations below stand in (they declare, never define, so a missing
// definition still fails the link).
#pragma once
#include <stddef.h>
#include <stdint.h>

#if __has_include("psx_guest_clock.h")
#include "psx_guest_clock.h"
#else
extern "C" {
extern uint64_t psx_cycle_count;
extern uint64_t psx_next_service_cycle;
extern uint64_t g_psx_cycle_fast_limit;
extern uint32_t psx_in_device_service;
extern uint32_t g_psx_guest_time_frozen;
extern uint32_t g_psx_hblank_cycles;
extern uint32_t g_psx_lines_per_frame;
uint64_t psx_get_cycle_count(void);
void psx_cyc_batch_flush(void);
void psx_advance_cycles(uint32_t n);
uint64_t psx_devices_service_to_now(void);
}
#endif

#if __has_include("psx_timing.h")
#include "psx_timing.h"
#endif

#if __has_include("core/interrupts.h")
#include "core/interrupts.h"
#else
extern "C" {
void psx_irq_raise(uint32_t line, uint32_t detail);
int psx_get_in_exception(void);
}
#endif

#include "psx_memory.h"

#include "gpu/gpu_core.h"
#include "gpu/gpu_ws_ll_hooks.h"
#include "gpu/render_pass.h"
#include "devices/cdrom.h"
#include "devices/spu.h"
#include "devices/mdec.h"
#include "overlay/lockstep.h"
#include "overlay/overlay_capture.h"

// Code-RAM tracking.
#include "core/dirty_ram.h"

// Dispatch loop.
#if __has_include("psx_dispatch.h")
#include "psx_dispatch.h"
#else
extern "C" {
extern uint32_t g_debug_current_func_addr;
}
#endif

#include "diagnostics/diag_hooks.h"
