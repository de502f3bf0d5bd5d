// VRAM dirty-row bitmap: one bit per VRAM row for save states and netplay
// digests. Tracking starts off; while it is off every query reports all
// 512 rows dirty and marks change nothing.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The tracking switch: only ever 0 or 1 (the packet draws index by it). */
extern int g_psx_vram_dirty_tracking;

void gpu_vram_dirty_set_tracking(int on);
int gpu_vram_dirty_tracking(void);
/* Sets the bit of row & 511 without looking at the tracking switch. */
void gpu_vram_dirty_mark_row_impl(int row);
void gpu_vram_dirty_mark_rows(int first, int count);
void gpu_vram_dirty_mark_rect(int x, int y, int w, int h);
void gpu_vram_dirty_mark_all(void);
/* Returns the tracking switch. */
int gpu_vram_dirty_clear(void);
int gpu_vram_dirty_any(void);
int gpu_vram_dirty_row_count(void);
/* Eight 64-bit words; bit (row & 63) of word (row >> 6). */
const uint64_t* gpu_vram_dirty_mask(void);
int gpu_vram_dirty_verify_enabled(void);

#ifdef __cplusplus
}
#endif
