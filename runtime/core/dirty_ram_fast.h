/* The code-RAM tracker's native epoch (dirty_ram_native_epoch) inline for
   the per-call path: the record of the inputs at the last look, which the
   tracker keeps, compared with the inputs now in one test. Included by the
   dispatch path only, so that changes here rebuild no translated code.
   Plain C. */
#ifndef PSX_CORE_DIRTY_RAM_EPOCH_H
#define PSX_CORE_DIRTY_RAM_EPOCH_H

#include <stdint.h>

#include "config/psx_switches.h"
#include "core/dirty_ram.h"
#include "psx_memory.h"

#ifdef __cplusplus
extern "C" {
#endif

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

#endif /* PSX_CORE_DIRTY_RAM_EPOCH_H */
