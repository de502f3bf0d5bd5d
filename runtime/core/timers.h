// Root counters 0-2 (0x1F801100-0x1F80112F): counter state, clock sources,
// target/overflow interrupts (lines 4-6), register interface and snapshot.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

void timers_init(void);
/* The root counters' clock row (timers_init installs it too). */
void timers_install(void);
// Advance every counter by n CPU cycles (device service / slow clock path only).
void timers_advance(uint32_t cycles);
// CPU cycles until the next counter interrupt among the lines set in mask
// (bit 4 timer 0, bit 5 timer 1, bit 6 timer 2); 0xFFFFFFFF when none.
uint32_t timers_cycles_to_irq(uint32_t irq_mask);

uint32_t timers_read(uint32_t address);
void timers_write(uint32_t address, uint32_t value);
/* A register write arriving over the bus: the same, and a mode write holds
   the reset counter for the time the bus write takes to land. */
void timers_bus_write(uint32_t address, uint32_t value);
/* A register read over the bus: the same, and the access right behind a
   mode write sees the count one cycle before the clock. */
uint32_t timers_bus_read(uint32_t address);

void timers_get_snapshot(uint16_t counters[3], uint32_t modes[3], uint16_t targets[3],
                         uint32_t toggles[3], uint32_t fracs[3]);
void timers_set_snapshot(const uint16_t counters[3], const uint32_t modes[3],
                         const uint16_t targets[3], const uint32_t toggles[3],
                         const uint32_t fracs[3]);
// 1 when the modes hold only their 13 bits and each toggle is 0 or 1: what
// the counters can be left with.
int timers_snapshot_valid(const uint32_t modes[3], const uint32_t toggles[3]);

// Any output may be null; index above 2 does nothing.
void timers_get_debug(uint32_t index, uint16_t* counter, uint16_t* target, uint32_t* mode,
                      uint64_t* irq_count);
// Coarse advance kept for old callers; nothing in the runtime uses it.
void timers_tick(uint32_t n);


#ifdef __cplusplus
}
#endif
