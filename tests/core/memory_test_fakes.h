// Recording stand-ins for the neighbours of the memory bus (devices, DMA,
// timers, interrupts, clock, diagnostics, interpreter hooks, BIOS registry),
// so bus tests can see every routed call and steer every input.
#pragma once
#include "support/fresh_process.h"
#include <stdint.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"

struct FakeCall {
    std::string what;  // e.g. "dma_read", "sio_write"
    uint32_t addr;
    uint32_t value;
    uint32_t extra;
};

namespace fake {
extern std::vector<FakeCall> calls;
extern uint64_t mmio_syncs;
extern uint64_t irq_refreshes;
extern uint64_t isc_stores;
extern uint64_t ls_reads, ls_writes, ds_reads, ds_writes, ds_dma_writes;
extern uint64_t overlay_code_writes, overlay_write_checks, overlay_resyncs;
extern uint64_t parity_notes, card_checks, ram_watch_reads;
extern uint32_t ls_replay_value;
extern int in_exception;

// The value a fake device register read returns: distinct per device and
// address, with four distinct bytes so lanes can be told apart.
uint32_t reg_value(const char* dev, uint32_t addr);

void reset();
// Calls named what, in order.
std::vector<FakeCall> calls_of(const char* what);
// Sets up a retail-BIOS identity so the PC guards and the GP0 rule apply.
void set_bios_crc(uint32_t crc);
void set_kernel(uint32_t lo, uint32_t hi, uint32_t rom_off, const void* bodies, uint32_t body_count,
                const void* patch_ranges, uint32_t patch_count);
}  // namespace fake

// Test helpers around the bus.
// Writes a 512 KiB BIOS file into dir whose word at offset i is fill(i);
// returns its path.
std::string fake_write_bios_file(const psxtest::TempDir& dir, const char* name, uint32_t (*fill)(uint32_t offset));
// Boots the bus (memory_init) from a patterned ROM file that is gone again
// afterwards, then resets the stand-ins.
void fake_boot(bool ram_8mb = false);

