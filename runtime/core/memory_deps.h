// Neighbour services that the memory bus and code-RAM tracking call, in one
// place. Each group comes from its owner's header.
#pragma once
#include <stdint.h>

#include "psx_memory.h"
#include "core/dma.h"
#include "core/timers.h"
#include "diagnostics/diag_hooks.h"
#include "gpu/gpu_core.h"
#include "gpu/render_pass.h"
#include "devices/cdrom.h"
#include "devices/mdec.h"
#include "devices/pgxp_memory.h"
#include "devices/sio.h"
#include "devices/spu.h"

#if __has_include("overlay/overlay_services.h")
#include "overlay/overlay_services.h"
#else
// Interpreter and overlays not built yet: nothing records, nothing is watched.
static const int32_t g_ls_mode = 0;
static const int32_t g_ls_suppress_record = 0;
static const int32_t g_ds_recording = 0;
static const int32_t g_shadow_mmio_watch = 0;
static uint64_t g_shadow_mmio_hits = 0;
static void (*const g_overlay_flush_pending_cycles)(void) = nullptr;
static inline uint32_t ls_read_hook(uint32_t, uint32_t, uint32_t v) { return v; }
static inline void ls_write_hook(uint32_t, uint32_t, uint32_t) {}
static inline void ls_shadow_record_unreplayable(void) {}
static inline void ds_note_read(uint32_t, uint32_t) {}
static inline void ds_note_write(uint32_t, uint32_t) {}
static inline void ds_note_dma_write(void) {}
static inline void overlay_loader_note_code_write(void) {}
static inline void overlay_loader_active_write_check(uint32_t, uint32_t) {}
static inline void overlay_loader_resync_validation_after_restore(void) {}
static uint32_t g_dirty_ram_exec_page_bitmap[64];
static uint32_t g_dirty_ram_exec_pc_bitmap[65536];
static uint32_t g_dirty_ram_dispatch_pc_bitmap[65536];
static uint32_t g_dirty_ram_dispatch_seg_bitmap[3 * 65536];
static uint32_t g_text_image_lo = 0x10000;
static uint32_t g_overlay_region_floor = 0x98000;
#endif

// Machine core: interrupt controller, clock, instruction cache, dispatch
// loop and BIOS registry. Declared here while their headers are unpublished.
#if __has_include("core/interrupts.h")
#include "core/interrupts.h"
#else
extern "C" {
int psx_get_in_exception(void);
void psx_irq_refresh_cause_ip2(void);
}
#endif

#if __has_include("psx_guest_clock.h")
#include "psx_guest_clock.h"
#else
extern "C" void psx_devices_mmio_sync(void);
#endif

#if __has_include("psx_timing.h")
#include "psx_timing.h"
#else
extern "C" void psx_icache_isc_store(uint32_t cache_ctrl, uint32_t address, uint32_t value);
#endif

#if __has_include("psx_dispatch.h")
#include "psx_dispatch.h"
#else
extern "C" {
extern uint32_t g_debug_current_func_addr;
// Leading fields of the active backend's image descriptor and its tables.
typedef struct PsxBiosImage {
    uint32_t kbless_ram_lo, kbless_ram_hi, kbless_rom_off, shell_entry_phys, deliver_event_ret, size, crc32;
} PsxBiosImage;
typedef struct psx_bios_kernel_body {
    uint32_t pc, body_lo, body_hi;
} psx_bios_kernel_body;
typedef struct psx_bios_patch_range {
    uint32_t lo, hi;
} psx_bios_patch_range;
extern PsxBiosImage psx_bios_image;
extern const psx_bios_kernel_body* psx_bios_kernel_bodies;
extern uint32_t psx_bios_kernel_body_count;
extern const psx_bios_patch_range* psx_bios_kernel_patch_ranges;
extern uint32_t psx_bios_kernel_patch_range_count;
}
#endif
