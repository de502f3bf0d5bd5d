// GPU register file: GPUSTAT with the ready flags of an idle GPU, the GP1
// reset and display-enable state, the GPUREAD latch, the GP0 source note and
// the VBlank field toggle with the host frame callback.
#include "gpu/gpu_core.h"

namespace {

constexpr uint32_t kStatReset = 0x14802000u;  // display off, ready for commands and DMA
constexpr uint32_t kStatReady = 0x1C000000u;  // command, VRAM-send and DMA-block ready
constexpr uint32_t kStatDisplayOff = 1u << 23;
constexpr uint32_t kStatOddField = 1u << 31;

uint32_t s_stat = kStatReset;
uint32_t s_gpuread_latch;
uint32_t s_gp0_source = 0x1F801810u;
uint32_t s_deferred_present;
gpu_vblank_callback_fn s_vblank_cb;

}  // namespace

extern "C" {

uint64_t g_gpu_gp0_words;

uint32_t gpu_read_gpustat(void) { return s_stat | kStatReady; }
uint32_t gpu_read_gpuread(void) { return s_gpuread_latch; }

void gpu_write_gp0(uint32_t value) {
    (void)value;
    ++g_gpu_gp0_words;
}

void gpu_write_gp1(uint32_t value) {
    const uint32_t cmd = value >> 24;
    switch (cmd) {
    case 0x00:  // reset
        s_stat = kStatReset;
        s_gpuread_latch = 0;
        break;
    case 0x03:  // display enable (bit 0 set = off)
        s_stat = (s_stat & ~kStatDisplayOff) | ((value & 1u) ? kStatDisplayOff : 0u);
        break;
    case 0x04:  // DMA direction, GPUSTAT bits 29-30
        s_stat = (s_stat & ~(3u << 29)) | ((value & 3u) << 29);
        break;
    default:
        if (cmd >= 0x10 && cmd <= 0x1F) s_gpuread_latch = 0;  // info requests: nothing to report yet
        break;
    }
}

void gpu_set_gp0_source(uint32_t address) { s_gp0_source = address; }
uint32_t gpu_get_gp0_source(void) { return s_gp0_source; }

void gpu_vblank_tick(void) {
    s_stat ^= kStatOddField;
    if (s_vblank_cb) s_vblank_cb();
}

void gpu_vblank_flush_present(void) { s_deferred_present = 0; }
void gpu_vblank_clear_deferred_present(void) { s_deferred_present = 0; }
void gpu_set_vblank_callback(gpu_vblank_callback_fn callback) { s_vblank_cb = callback; }

}  // extern "C"
