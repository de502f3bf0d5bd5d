/* VSync-query acceleration: the game's vertical-sync query called with -1
   (return the VBlank counter) is run by a host routine with the same
   guest-visible work and cycle charges as its translated -1 path, but with
   the GPU-status and timer-1 reads reduced to their timing. While a CD-ROM
   load runs, calls from listed return addresses may jump the clock to the
   next device event. Plain C. */
#ifndef PSX_CORE_LOAD_ACCEL_H
#define PSX_CORE_LOAD_ACCEL_H

#include <stddef.h>
#include <stdint.h>

#include "psx_cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

#define PSX_VSYNC_QUERY_MAX_SITES 48u

void psx_vsync_query_hle_configure(uint32_t func, uint32_t counter_addr, uint32_t gpustat_ptr_addr,
                                   uint32_t timer1_ptr_addr, uint32_t timer1_cache_addr);
int psx_vsync_query_hle_try(CPUState* ctx, uint32_t pc);
/* The configured query function (0: none), so that the dispatch path asks
   psx_vsync_query_hle_try only at that function. Written by configure. */
extern uint32_t g_psx_vsync_query_func;
static inline int psx_vsync_query_hle_try_inline(CPUState* ctx, uint32_t pc)
{
    return g_psx_vsync_query_func != 0 && pc == g_psx_vsync_query_func && psx_vsync_query_hle_try(ctx, pc);
}
int psx_vsync_query_hle_enter(CPUState* ctx, uint32_t func, uint32_t counter, uint32_t gpustat_ptr,
                              uint32_t timer1_ptr, uint32_t timer1_cache);
/* Back to power-on: no function, switches on, no sites, counters zero. */
void psx_vsync_query_hle_reset(void);
int psx_vsync_query_hle_set_enabled(int on);
int psx_vsync_query_hle_set_horizon_enabled(int on);
int psx_vsync_query_hle_set_extra_horizon_enabled(int on);
int psx_vsync_query_hle_set_horizon_any(int on);
void psx_vsync_query_hle_add_event_horizon_site(uint32_t return_address);
void psx_vsync_query_hle_add_extra_event_horizon_site(uint32_t return_address);
int psx_vsync_query_hle_stats_json(char* buffer, size_t size);
void psx_vsync_query_hle_horizon_totals(uint64_t* hits, uint64_t* cycles);

#ifdef __cplusplus
}
#endif

#endif /* PSX_CORE_LOAD_ACCEL_H */
