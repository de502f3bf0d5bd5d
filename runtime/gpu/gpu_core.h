// The GPU's register interface seen by the bus, DMA and the interrupt
// service: GP0/GP1 ports, GPUSTAT, GPUREAD, the GP0 source note and the
// VBlank tick. The register file here answers like an idle GPU; command
// execution and VRAM belong to the rasteriser side.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

uint32_t gpu_read_gpustat(void);
uint32_t gpu_read_gpuread(void);
void gpu_write_gp0(uint32_t value);
void gpu_write_gp1(uint32_t value);
/* Guest address the next GP0 word comes from (0x1F801810 for CPU stores). */
void gpu_set_gp0_source(uint32_t address);
uint32_t gpu_get_gp0_source(void);
/* Once per VBlank period, after the VBlank line was raised: toggles the
   field and runs the host frame callback. */
void gpu_vblank_tick(void);
void gpu_vblank_flush_present(void);
void gpu_vblank_clear_deferred_present(void);

typedef void (*gpu_vblank_callback_fn)(void);
void gpu_set_vblank_callback(gpu_vblank_callback_fn callback);

/* GP0 words received since start-up (diagnostics). */
extern uint64_t g_gpu_gp0_words;

#ifdef __cplusplus
}
#endif
