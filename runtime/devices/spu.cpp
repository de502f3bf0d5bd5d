// SPU register file: 512 halfword registers, SPUSTAT mirroring the SPUCNT
// mode bits, the sound-RAM transfer address (in 8-byte units) and 512 KiB of
// sound RAM for manual and DMA transfers.
#include "devices/spu.h"

namespace {

constexpr uint32_t kRegCtrl = 0x1AA / 2;     // SPUCNT
constexpr uint32_t kRegStat = 0x1AE / 2;     // SPUSTAT
constexpr uint32_t kRegXferAddr = 0x1A6 / 2; // transfer start address / 8
constexpr uint32_t kRegXferFifo = 0x1A8 / 2; // manual transfer data
constexpr uint32_t kSoundRamBytes = 512 * 1024;

uint16_t s_regs[512];
uint8_t s_sound_ram[kSoundRamBytes];
uint32_t s_xfer;  // current transfer address in bytes

void ram_put16(uint16_t v) {
    s_sound_ram[s_xfer] = (uint8_t)v;
    s_sound_ram[s_xfer + 1] = (uint8_t)(v >> 8);
    s_xfer = (s_xfer + 2) & (kSoundRamBytes - 1);
}
uint16_t ram_get16() {
    const uint16_t v = (uint16_t)(s_sound_ram[s_xfer] | (s_sound_ram[s_xfer + 1] << 8));
    s_xfer = (s_xfer + 2) & (kSoundRamBytes - 1);
    return v;
}

}  // namespace

extern "C" {

uint64_t g_audio_trace_events;

uint32_t spu_read(uint32_t address) {
    const uint32_t r = (address & 0x3FEu) >> 1;
    if (r == kRegStat) return (uint32_t)(s_regs[kRegCtrl] & 0x3Fu);
    return s_regs[r];
}

void spu_write(uint32_t address, uint32_t value) {
    const uint32_t r = (address & 0x3FEu) >> 1;
    const uint16_t v = (uint16_t)value;
    if (r == kRegStat) return;  // read-only
    s_regs[r] = v;
    if (r == kRegXferAddr) s_xfer = ((uint32_t)v * 8u) & (kSoundRamBytes - 1);
    else if (r == kRegXferFifo) ram_put16(v);
}

uint32_t spu_ctrl_read(void) { return s_regs[kRegCtrl]; }

void spu_dma_write(uint32_t word) {
    ram_put16((uint16_t)word);
    ram_put16((uint16_t)(word >> 16));
}

uint32_t spu_dma_read(void) {
    const uint32_t lo = ram_get16();
    return lo | ((uint32_t)ram_get16() << 16);
}

void audio_trace_event(uint32_t kind, uint32_t value, uint32_t address) {
    (void)kind;
    (void)value;
    (void)address;
    ++g_audio_trace_events;
}

}  // extern "C"
