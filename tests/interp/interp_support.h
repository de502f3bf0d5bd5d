// Test support for the interpreter: MIPS snippets assembled at build time,
// loaded into guest RAM, and a CPU state wired to the guest memory bus.
#pragma once
#include <stdint.h>

#include <map>
#include <string>
#include <vector>

#include "psx_cpu_state.h"

struct Snippet {
    uint32_t base = 0;
    std::vector<uint8_t> bytes;
    std::map<std::string, uint32_t> symbols;
    uint32_t at(const std::string& name) const; // fails the test for a missing symbol
};

// Reads <name>.bin / <name>.sym from the build tree and copies the code into
// guest RAM at its link address.
Snippet snippet_load(const char* name);

// Return address used by every snippet run: the first 64 KiB end
// interpreted runs, so a run that returns lands here with cpu.pc set to it.
constexpr uint32_t kReturnPc = 0x80000F00u;

void cpu_reset(CPUState& cpu);
uint32_t ram_word(uint32_t address);
void ram_set_word(uint32_t address, uint32_t value);

// Interprets from pc instruction by instruction (no dispatcher) until end
// is reached, the latch is set or max instructions ran; returns the PC.
uint32_t step_until(CPUState& cpu, uint32_t pc, uint32_t end, int max = 10000);

// Clears the interpreter's cross-test state: its record back to power-on,
// the latch, the load slot, the bail and the dispatch depth.
void interp_test_reset();
