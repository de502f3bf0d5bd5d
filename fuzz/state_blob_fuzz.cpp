// State blob loader on a whole machine (no BIOS, no disc): a refused blob
// must leave every part of the running machine as it was; an accepted one
// is undone before the next input.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <vector>

#include "core/dma.h"
#include "core/interrupts.h"
#include "core/psx_idle_skip.h"
#include "core/timers.h"
#include "devices/cdrom/cdrom.h"
#include "devices/mdec/mdec.h"
#include "devices/sio/sio.h"
#include "devices/spu/spu.h"
#include "gpu/gpu_core.h"
#include "host/startup/psx_runtime.h"
#include "psx_guest_clock.h"
#include "psx_memory.h"
#include "state/boot_state.h"

namespace {

constexpr uint32_t kBios = 0xB105u, kEntry = 0x80010000u;

CPUState s_cpu;
std::vector<uint8_t> s_base;

// Uncompressed, with VRAM read back whole: the bytes are the machine.
std::vector<uint8_t> snapshot()
{
    uint8_t* data = nullptr;
    size_t len = 0;
    if (!boot_state_save_buffer_raw(&s_cpu, kBios, kEntry, &data, &len)) {
        fprintf(stderr, "state_blob: the running machine cannot be saved\n");
        abort();
    }
    std::vector<uint8_t> out(data, data + len);
    free(data);
    return out;
}

void set_up()
{
    psx_runtime_install(); // every device in place, as the program has them
    psx_cpu_state_reset(&s_cpu);
    psx_irq_set_cause_ptr(&s_cpu.cop0[PSX_COP0_CAUSE]);
    memory_set_sr_ptr(&s_cpu.cop0[PSX_COP0_SR]);
    psx_cycles_reset_for_boot();
    interrupts_init();
    dma_init();
    timers_init();
    gpu_init();
    spu_init();
    cdrom_init(nullptr);
    sio_init();
    mdec_init();
    // Something in each region, so a partial apply would show.
    s_cpu.pc = 0x80010000u;
    s_cpu.gpr[29] = 0x801FFF00u;
    memory_get_ram_ptr()[0x1234] = 0x56;
    memory_get_scratchpad_ptr()[8] = 0x9A;
    gpu_get_vram()[4321] = 0x7FFF;
    spu_get_ram_ptr()[0x2000] = 0x11;
    // Settled: a load leaves the CPU fields in the form it stores them.
    s_base = snapshot();
    boot_state_load_buffer(s_base.data(), s_base.size(), kBios, kEntry, &s_cpu);
    s_base = snapshot();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = (set_up(), true);
    (void)ready;
    // Blobs name this build; the header check is not what is fuzzed.
    std::vector<uint8_t> blob(data, data + size);
    const int accepted = boot_state_load_buffer(blob.data(), blob.size(), kBios, kEntry, &s_cpu);
    const std::vector<uint8_t> after = snapshot();
    if (!accepted) {
        if (after != s_base) {
            fprintf(stderr, "state_blob: a refused blob changed the machine\n");
            abort();
        }
        return 0;
    }
    if (!boot_state_load_buffer(s_base.data(), s_base.size(), kBios, kEntry, &s_cpu) || snapshot() != s_base) {
        fprintf(stderr, "state_blob: the machine cannot be put back after an accepted blob\n");
        abort();
    }
    return 0;
}
