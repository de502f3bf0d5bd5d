/* The code-RAM tracker's dirty-page test and native epoch inline for the
   per-call path, over the state the tracker keeps for them. Included by the
   dispatch path only, so that changes here rebuild no translated code.
   Plain C. */
#ifndef PSX_CORE_DIRTY_RAM_FAST_H
#define PSX_CORE_DIRTY_RAM_FAST_H

#include <stdint.h>

#include "config/psx_switches.h"
#include "core/dirty_ram.h"
#include "psx_memory.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The dirty pages, one bit per 4 KiB page. */
extern uint32_t g_dirty_ram_dirty_bitmap[DIRTY_RAM_BITMAP_WORDS];

/* dirty_ram_is_dirty. */
static inline int dirty_ram_is_dirty_inline(uint32_t addr)
{
    uint32_t p = addr & 0x1FFFFFFFu;
    if ((addr & 0x1F800000u) == 0)
        p &= g_psx_ram_mask;
    if (p >= g_psx_ram_size)
        return 0;
    if (p > 0xFFFFu && psx_switch(PSX_SW_FORCE_INTERP))
        return 1;
    if (p >= 0x30000u && p <= 0x5AFFFu && psx_switch(PSX_SW_SHELLWIN_INTERP))
        return 1;
    if (p >= g_overlay_region_floor)
        return 1;
    if (p >= 0x10000u && p < g_text_image_lo)
        return 1;
    const uint32_t page = p >> DIRTY_RAM_PAGE_SHIFT;
    return (int)((g_dirty_ram_dirty_bitmap[page >> 5] >> (page & 31u)) & 1u);
}

/* What a range or page verdict without a compare reads besides the
   tracker's bitmaps. */
typedef struct DirtyRamNativeInputs {
    uint32_t code_gen, text_gen, image_lo, region_floor, ram_size, ram_mask;
    uint32_t switch_gen; /* the force and shell-window switches */
} DirtyRamNativeInputs;

/* The inputs when the epoch last moved, the epoch itself (never 0) and the
   text image's generation (the modified set grew, or the image or its
   bitmaps were replaced). Written by the tracker only. */
extern DirtyRamNativeInputs g_dirty_ram_native_seen;
extern uint32_t g_dirty_ram_native_epoch_value;
extern uint32_t g_dirty_ram_text_gen;

/* Nonzero when an input differs from the record (or the switches are not
   loaded yet): the epoch must be asked out of line. */
static inline uint32_t dirty_ram_native_inputs_changed(void)
{
    const DirtyRamNativeInputs* s = &g_dirty_ram_native_seen;
    return (g_dirty_ram_code_gen ^ s->code_gen) | (g_dirty_ram_text_gen ^ s->text_gen) |
           (g_text_image_lo ^ s->image_lo) | (g_overlay_region_floor ^ s->region_floor) |
           (g_psx_ram_size ^ s->ram_size) | (g_psx_ram_mask ^ s->ram_mask) | (g_psx_switch_gen ^ s->switch_gen) |
           (uint32_t)(g_psx_switches_loaded == 0);
}

/* dirty_ram_native_epoch(), inline while nothing changed. */
static inline uint32_t dirty_ram_native_epoch_now(void)
{
    if (__builtin_expect(dirty_ram_native_inputs_changed() != 0, 0))
        return dirty_ram_native_epoch();
    return g_dirty_ram_native_epoch_value;
}

#ifdef __cplusplus
}
#endif

#endif /* PSX_CORE_DIRTY_RAM_FAST_H */
