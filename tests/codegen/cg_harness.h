// End-to-end harness for translated guest programs without any BIOS image:
// a hand-written test BIOS backend (reset row and exception-handler row as
// host functions) registered and activated through the registry, the EXE
// loaded into guest RAM with its text image registered for code-RAM
// tracking, and the game entered through the scheduler.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "psx_cpu_state.h"

// Handler host row: counts deliveries and the EPC of the last one, and
// logs each delivery's EPC and guest cycle (the clock with the batch).
extern unsigned g_cg_handler_calls;
extern uint32_t g_cg_handler_epc;
struct CgDelivery {
    uint32_t epc;
    uint64_t cycle;
    bool operator==(const CgDelivery& o) const { return epc == o.epc && cycle == o.cycle; }
};
extern std::vector<CgDelivery> g_cg_handler_log;
// Called by the handler row at each interrupt before it counts it (null: nothing).
extern void (*g_cg_handler_hook)(CPUState* ctx);
// Called by the handler row first at every exception (null: nothing).
extern void (*g_cg_exception_hook)(CPUState* ctx);

// Fresh machine on the real runtime: blank BIOS ROM, bus, clock, cold
// instruction cache, interrupts, DMA and timers; ctx zeroed with the bus
// accessors installed. No backend is registered.
void cg_harness_reset_machine(CPUState& ctx);
// Fresh machine with the EXE in RAM. native = false registers a reference
// image that never matches RAM, so every PC goes to the interpreter.
void cg_harness_load(CPUState& ctx, const std::string& exe_path, bool native);
// Reset row -> EXE entry with ra = 0 -> scheduler; returns the guest's v0.
uint32_t cg_harness_run_program(CPUState& ctx);
// Runs the guest function at pc until it returns to 0 (regs as set by the caller).
void cg_harness_call(CPUState& ctx, uint32_t pc);
uint32_t cg_harness_ram_word(uint32_t address);
uint8_t* cg_harness_ram();
uint64_t cg_harness_cycles(); // clock including the batch

// One whole run of a program (load, then run to its end): the registers,
// v0, the clock, the instructions the interpreter ran and guest RAM.
struct CgHarnessRun {
    CPUState ctx;
    uint32_t v0 = 0;
    uint64_t cycles = 0, interpreted = 0;
    std::vector<uint8_t> ram;
};
CgHarnessRun cg_harness_run_whole(const std::string& exe_path, bool native);
// The best wall-clock time in ms of `reps` runs, with the last run's v0 and
// interpreted instruction count.
double cg_harness_best_run_ms(const std::string& exe_path, bool native, int reps, uint32_t& v0,
                              uint64_t& interpreted);
