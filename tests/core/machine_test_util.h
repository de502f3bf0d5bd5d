// A test BIOS backend whose dispatch rows are host functions (lambdas keyed
// by table key), the windows of the translated OpenBIOS, and the fixture of
// the dispatch, trap, interrupt and scheduler tests.
#pragma once
#include <gtest/gtest.h>

#include "support/fresh_process.h"
#include <stdlib.h>

#include <functional>
#include <map>
#include <vector>

#include "core_fakes.h"
#include "psx_dispatch.h"
#include "psx_guest_clock.h"
#include "psx_timing.h"
#include "core/interrupts.h"
#include "core/psx_game_table.h"
#include "core/scheduler.h"
#include "mods/mod_guest_functions.h"
#include "interp/interp_calls.h"
#include "core/psx_idle_skip.h"
#include "interp/interp_dispatch.h"

namespace testbios {

using RowFn = std::function<void(CPUState*)>;

// Rows by key; every row runs through one trampoline that finds its lambda
// by the key the loop just dispatched.
std::map<uint32_t, RowFn>& rows();
void add(uint32_t key, RowFn fn);
void clear();
// Rebuilds the sorted table from rows(); call after changing rows.
void build();
const psx_bios_dispatch_table* table();
// The backend whose entries run the loop over table().
extern const PsxBiosBackend& backend;

} // namespace testbios

// The program's bundled backend: the test backend above.
extern "C" const PsxBiosBackend OpenBIOS_psx_bios_backend;

class MachineTest : public ::testing::Test {
protected:
    CPUState ctx;
    void SetUp() override
    {
        fake::reset();
        fake::install(ctx);
        testbios::clear();
        g_psx_icache_active = 0; // cycle counts below are instruction steps only
        g_psx_gcs_recip_q16 = 0x10000u;
        g_event_step_conservative = 0;
        g_ls_replay_active = 0;
        g_psx_guest_time_frozen = 0;
        g_psx_bios_hle_hook = nullptr;
        g_psx_func_override_hook = nullptr;
        g_psx_call_bail = 0;
        g_psx_bail_first = g_psx_bail_resolved = g_psx_bail_flattened = 0;
        g_async_rfe_resume_pc = 0;
        g_idle_skip_enabled = 0;
        mod_guest_functions_install(nullptr, 0);
        mod_guest_functions_init();
        psx_game_table_register(nullptr);
        psx_cycles_reset_for_boot();
        psx_irq_set_cause_ptr(&ctx.cop0[PSX_COP0_CAUSE]); // before init: it writes IP2 there
        interrupts_init();
        psx_bios_register(&testbios::backend);
        psx_bios_activate(&testbios::backend);
    }
    // Row that records its key and ends the guest's run (no next PC).
    static void add_end_row(uint32_t key)
    {
        testbios::add(key, [key](CPUState* c) {
            fake::record("row", key);
            c->pc = 0;
        });
    }
};


// Expects a trap: psx_fatal_halt reached with message, and the same line
// (plus a line feed) in "psx_crash.txt".
#define EXPECT_TRAP(statement, expected_line)                                                                   \
    do {                                                                                                  \
        std::string got_ = "<no trap>";                                                                  \
        try {                                                                                             \
            statement;                                                                                    \
        } catch (const fake::Fatal& f_) {                                                                 \
            got_ = f_.message;                                                                            \
        }                                                                                                 \
        EXPECT_EQ(got_, std::string(expected_line));                                                      \
        EXPECT_EQ(fake::read_crash_file(), std::string(expected_line) + "\n");                            \
    } while (0)

// MIPS encodings for guest words the tests place in RAM.
namespace mips {
inline uint32_t lui(uint32_t rt, uint32_t imm) { return (15u << 26) | (rt << 16) | (imm & 0xFFFFu); }
inline uint32_t addiu(uint32_t rt, uint32_t rs, int32_t imm)
{
    return (9u << 26) | (rs << 21) | (rt << 16) | ((uint32_t)imm & 0xFFFFu);
}
inline uint32_t ori(uint32_t rt, uint32_t rs, uint32_t imm) { return (13u << 26) | (rs << 21) | (rt << 16) | (imm & 0xFFFFu); }
inline uint32_t jr(uint32_t rs) { return (rs << 21) | 8u; }
inline uint32_t j(uint32_t target) { return (2u << 26) | ((target >> 2) & 0x3FFFFFFu); }
inline uint32_t sll(uint32_t rd, uint32_t rt, uint32_t sa) { return (rt << 16) | (rd << 11) | (sa << 6); }
inline uint32_t addu(uint32_t rd, uint32_t rs, uint32_t rt) { return (rs << 21) | (rt << 16) | (rd << 11) | 0x21u; }
inline uint32_t lw(uint32_t rt, int32_t off, uint32_t rs)
{
    return (0x23u << 26) | (rs << 21) | (rt << 16) | ((uint32_t)off & 0xFFFFu);
}
} // namespace mips
