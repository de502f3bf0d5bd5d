// The machine reset a boot from the reset vector starts with, for tests and
// fuzz targets that boot the BIOS without the program's start-up.
#pragma once

#include "core/dirty_ram.h"
#include "core/interrupts.h"
#include "devices/cdrom/cdrom.h"
#include "psx_guest_clock.h"
#include "psx_memory.h"
#include "psx_timing.h"

namespace psxtest {

// CPU state, memory with `bios_rom`, the drive (`disc` a path; "" for an
// empty drive), clocks, instruction cache, interrupts and the RAM
// tracking, in the order the interrupt and SR pointers need.
inline void reset_for_boot(CPUState& ctx, const char* bios_rom, const char* disc)
{
    psx_cpu_state_reset(&ctx);
    memory_init(bios_rom);
    cdrom_init(disc);
    psx_cycles_reset_for_boot();
    psx_icache_reset();
    psx_irq_set_cause_ptr(&ctx.cop0[PSX_COP0_CAUSE]); // before init: it writes IP2 there
    interrupts_init();
    memory_set_sr_ptr(&ctx.cop0[PSX_COP0_SR]);
    dirty_ram_reset_for_boot();
    psx_kernel_bless_reset_for_boot();
}

} // namespace psxtest
