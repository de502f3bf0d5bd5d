// Test stand-ins for what the recorders read from the rest of the machine:
// a guest clock, a small guest RAM, the core's debug words and a log of the
// notifications the recorders send out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "psx_cpu_state.h"

struct DiagFakes {
    uint64_t cycle = 0, committed_cycle = 0;
    uint32_t current_func = 0, last_store_pc = 0, istat = 0, imask = 0;
    uint64_t bail_flattened = 0;
    struct Bail {
        uint32_t site, sp, pc, ra;
    };
    std::vector<Bail> bails;
    int in_exception = 0;
    uint32_t last_block = 0, last_fn = 0, phase = 0;
    void (*sampler)(uint64_t, uint32_t, uint64_t) = nullptr;
    uint32_t sampler_period = 0;
    int text_image = 0, in_text = 0, native_ok = 0;
    uint32_t overlay_inprogress = 0, overlay_native = 0;
    int interp_active = 0;
    uint64_t mod_dispatches = 0, xlate_dispatches = 0;
    uint32_t last_mod_target = 0;
    std::vector<std::string> effects; // marking effects in call order
};

extern DiagFakes g_fake;
constexpr uint32_t kFakeRamSize = 0x200000;
void fake_ram_write(uint32_t address, uint32_t value);
uint32_t fake_read_word(uint32_t address);
void fake_reset();
// A CPU whose read accessor reads the fake RAM.
CPUState fake_cpu(uint32_t sp, uint32_t ra);
