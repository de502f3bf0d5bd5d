#include "hle_test_machine.h"

#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/dma.h"
#include "core/interrupts.h"
#include "core/timers.h"
#include "platform/psx_paths.h"
#include "psx_guest_clock.h"
#include "psx_memory.h"
#include "psx_timing.h"

void hle_machine_reset(CPUState& ctx)
{
    // Test cases run as parallel processes: each writes its own ROM file.
    const std::string rom = psx_exe_relative("hle_rom_" + std::to_string(getpid()) + ".bin");
    FILE* f = fopen(rom.c_str(), "wb");
    if (f) {
        std::vector<char> zero(0x80000, 0);
        fwrite(zero.data(), 1, zero.size(), f);
        fclose(f);
    }
    memory_init(rom.c_str());
    remove(rom.c_str());
    psx_cycles_reset_for_boot();
    psx_icache_reset();
    interrupts_init();
    dma_init();
    timers_init();
    memset(&ctx, 0, sizeof ctx);
    ctx.read_word = psx_read_word;
    ctx.write_word = psx_write_word;
    ctx.read_half = psx_read_half;
    ctx.write_half = psx_write_half;
    ctx.read_byte = psx_read_byte;
    ctx.write_byte = psx_write_byte;
    ctx.pending_load_reg = PSX_CPU_NO_LOAD_REG;
    psx_irq_set_cause_ptr(&ctx.cop0[PSX_COP0_CAUSE]);
    memory_set_sr_ptr(&ctx.cop0[PSX_COP0_SR]);
}
