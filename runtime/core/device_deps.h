// Neighbour services used by the root counters and the DMA controller.
// Each group comes from its owner's header when that header exists; the
// declarations below only stand in while a header is still missing (they
// declare, never define, so a missing definition still fails the link).
#pragma once
#include <stddef.h>
#include <stdint.h>

#if __has_include("psx_guest_clock.h")
#include "psx_guest_clock.h"
#else
extern "C" {
extern uint64_t psx_cycle_count;
extern uint32_t psx_in_device_service;
extern uint32_t g_psx_guest_time_frozen;
extern uint32_t g_psx_render_pass_active;
uint64_t psx_get_cycle_count(void);
void psx_cyc_batch_flush(void);
void psx_advance_cycles(uint32_t n);
uint64_t psx_devices_service_to_now(void);
}
#endif

#if __has_include("psx_timing.h")
#include "psx_timing.h"
#else
extern "C" {
extern uint32_t g_psx_hblank_cycles;
extern uint32_t g_psx_lines_per_frame;
}
#endif

#if __has_include("core/interrupts.h")
#include "core/interrupts.h"
#else
extern "C" {
void psx_irq_raise(uint32_t line, uint32_t detail);
int psx_get_in_exception(void);
}
#endif

#if __has_include("psx_memory.h")
#include "psx_memory.h"
#else
extern "C" {
extern uint32_t g_psx_ram_mask;
extern uint32_t g_psx_ram_size;
extern uint8_t* const g_psx_ram;
extern uint32_t i_stat;
extern uint32_t g_debug_last_store_pc;
uint32_t psx_read_word(uint32_t address);
void psx_write_word(uint32_t address, uint32_t value);
uint32_t psx_mod_gpu_dma_resolve_address(uint32_t address);
}
#endif

#if __has_include("gpu/gpu_core.h")
#include "gpu/gpu_core.h"
#else
extern "C" {
void gpu_set_gp0_source(uint32_t address);
void gpu_write_gp0(uint32_t value);
uint32_t gpu_read_gpuread(void);
}
#endif

#include "gpu/gpu_ws_ll_hooks.h"

#if __has_include("devices/cdrom.h")
#include "devices/cdrom.h"
#else
extern "C" {
uint32_t cdrom_dma_sector_word_count(void);
int cdrom_dma_ready(void);
uint32_t cdrom_dma_read(void);
int32_t cdrom_get_setloc_lba(void);
}
#endif

#if __has_include("devices/spu.h")
#include "devices/spu.h"
#else
extern "C" {
void spu_dma_write(uint32_t word);
uint32_t spu_dma_read(void);
void audio_trace_event(uint32_t kind, uint32_t value, uint32_t address);
}
#endif

#if __has_include("devices/mdec.h")
#include "devices/mdec.h"
#else
extern "C" {
int mdec_dma_write_ready(void);
void mdec_dma_write_word(uint32_t word);
uint32_t mdec_dma_write_words(const uint32_t* words, uint32_t count);
int mdec_dma_read_ready(void);
uint32_t mdec_dma_read_word(void);
void mdec_debug_dma_in_start(uint32_t address);
void mdec_debug_dma_out_start(uint32_t address);
void mdec_debug_dma_in_end(uint32_t address, uint32_t words);
void mdec_debug_dma_out_end(uint32_t address, uint32_t words);
}
#endif

#if __has_include("overlay/overlay_capture.h") && __has_include("overlay/lockstep.h")
#include "overlay/lockstep.h"
#include "overlay/overlay_capture.h"
#else
extern "C" {
void overlay_capture_before_dma(uint32_t address, uint32_t bytes);
void overlay_capture_on_dma(uint32_t address, uint32_t bytes, const void* host_bytes);
extern int32_t g_ls_replay_active;
}
#endif

// Code-RAM tracking.
#if __has_include("core/dirty_ram.h")
#include "core/dirty_ram.h"
#else
extern "C" {
void dirty_ram_mark_executable_range(uint32_t address, uint32_t bytes);
}
#endif

// Dispatch loop.
#if __has_include("core/dispatch.h")
#include "core/dispatch.h"
#else
extern "C" {
extern uint32_t g_debug_current_func_addr;
}
#endif

#if __has_include("diagnostics/diag_hooks.h")
#include "diagnostics/diag_hooks.h"
#else
extern "C" {
extern uint64_t s_frame_count;
[[noreturn]] void psx_fatal_halt(const char* message);
int event_ring_record(uint32_t kind, uint32_t detail);
int event_ring_record_aux(uint32_t kind, uint32_t detail, uint32_t value);
void gpu_timeline_note(uint32_t kind, uint32_t a, uint32_t b);
}
#endif
