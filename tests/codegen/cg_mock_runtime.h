// A small stand-in runtime for translated code: 2 MiB of RAM behind the
// accessors, every primitive and service call recorded in a trace, and a
// minimal dispatch loop over the registered game table.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "psx_cpu_state.h"
#include "psx_dispatch.h"

struct CgEvent {
    std::string what;
    uint32_t a = 0, b = 0;
    uint32_t last_fn_entry = 0; // g_psx_last_fn_entry at the call
    int32_t defer = 0;          // g_psx_cyc_bb_defer at the call
    uint32_t ra = 0, pc = 0, store_pc = 0;
};

extern std::vector<CgEvent> g_cg_trace;
extern bool g_cg_native_ok;       // verdict of psx_game_text_native_ok for rows
extern uint32_t g_cg_syscall_result;

uint8_t* cg_mock_ram();
// Clears RAM and the trace, loads the PS-X EXE image, installs the accessors.
void cg_mock_reset(CPUState& ctx, const std::string& exe_path);
const psx_game_table* cg_mock_table();
const psx_game_dispatch_row* cg_mock_row(uint32_t pc);
// Dispatches from pc until the guest leaves pc = 0; false when a PC has no
// row or the step limit is hit.
bool cg_mock_run(CPUState& ctx, uint32_t pc, unsigned max_dispatches = 10000);
// Calls the function at pc like the dispatcher would and then runs to pc 0.
bool cg_mock_call(CPUState& ctx, uint32_t pc, uint32_t a0 = 0, uint32_t a1 = 0, uint32_t a2 = 0);
std::string cg_trace_text(); // one line per event, for failure messages
