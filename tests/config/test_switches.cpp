// The switch table: each parsing rule on the texts that tell them apart,
// one read of the environment per process, and the test hook.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "config/psx_switches.h"
#include "support/fresh_process.h"

namespace {

constexpr const char* kUnset = nullptr;

struct ParseCase {
    PsxSwitchId id;
    const char* text;
    int64_t want;
};

TEST(Switches, EachRuleKeepsItsSwitchMeaning)
{
    const ParseCase cases[] = {
        // flag, off by default: empty is unset
        {PSX_SW_FORCE_INTERP, kUnset, 0}, {PSX_SW_FORCE_INTERP, "", 0}, {PSX_SW_FORCE_INTERP, "0", 0},
        {PSX_SW_FORCE_INTERP, "07", 0}, {PSX_SW_FORCE_INTERP, "1", 1}, {PSX_SW_FORCE_INTERP, "yes", 1},
        // flag, on by default: only a leading '0' turns it off
        {PSX_SW_ICACHE, kUnset, 1}, {PSX_SW_ICACHE, "", 1}, {PSX_SW_ICACHE, "0", 0}, {PSX_SW_ICACHE, "no", 1},
        // flag the caller decides while unset; empty also leaves it to the caller
        {PSX_SW_HLE_SCHEDULER, kUnset, -1}, {PSX_SW_HLE_SCHEDULER, "", -1}, {PSX_SW_HLE_SCHEDULER, "0", 0},
        {PSX_SW_HLE_SCHEDULER, "x", 1},
        // ... or where empty means off
        {PSX_SW_BIOS_HLE, kUnset, -1}, {PSX_SW_BIOS_HLE, "", 0}, {PSX_SW_BIOS_HLE, "00", 0},
        {PSX_SW_BIOS_HLE, "yes", 1},
        // on only with a leading '1'
        {PSX_SW_IDLE_SKIP, kUnset, 0}, {PSX_SW_IDLE_SKIP, "1", 1}, {PSX_SW_IDLE_SKIP, "10", 1},
        {PSX_SW_IDLE_SKIP, "yes", 0}, {PSX_SW_IDLE_SKIP, "2", 0}, {PSX_SW_IDLE_SKIP, "", 0},
        // off only for exactly "0"
        {PSX_SW_SPU_SAMPLE_EVENTS, kUnset, 1}, {PSX_SW_SPU_SAMPLE_EVENTS, "", 1},
        {PSX_SW_SPU_SAMPLE_EVENTS, "0", 0}, {PSX_SW_SPU_SAMPLE_EVENTS, "00", 1},
        // numbers: clamped, empty is unset
        {PSX_SW_RECURSION_LIMIT, kUnset, 256}, {PSX_SW_RECURSION_LIMIT, "", 256},
        {PSX_SW_RECURSION_LIMIT, "10", 32}, {PSX_SW_RECURSION_LIMIT, "1000", 1000},
        {PSX_SW_RECURSION_LIMIT, "99999999999999999999", 0x7FFFFFFF}, {PSX_SW_RECURSION_LIMIT, "abc", 32},
        {PSX_SW_FIBER_STACK_KB, "100", 256}, {PSX_SW_FIBER_STACK_KB, "2048", 2048},
        {PSX_SW_FIBER_STACK_KB, "9999999", 1024 * 1024}, {PSX_SW_POLL_PROOF, "-3", 0},
        // automatic base
        {PSX_SW_GCP_PERIOD, "0x100", 256}, {PSX_SW_GCP_PERIOD, "010", 8}, {PSX_SW_GCP_PERIOD, "", 4096},
        {PSX_SW_GCP_PERIOD, "0xFFFFFFFFF", 0xFFFFFFFFll},
        // empty reads as 0 where the switch always did
        {PSX_SW_EXC_CLEAR_RESUME_LATCH, kUnset, 1}, {PSX_SW_EXC_CLEAR_RESUME_LATCH, "", 0},
        {PSX_SW_EXC_CLEAR_RESUME_LATCH, "2", 2},
        // out of range falls back instead of clamping
        {PSX_SW_SAME_THREAD_RESTORE, kUnset, -1}, {PSX_SW_SAME_THREAD_RESTORE, "", 0},
        {PSX_SW_SAME_THREAD_RESTORE, "3", 3}, {PSX_SW_SAME_THREAD_RESTORE, "4", -1},
        {PSX_SW_SAME_THREAD_RESTORE, "-2", -1},
        // text: set or not
        {PSX_SW_FNTRACE_ARM, kUnset, 0}, {PSX_SW_FNTRACE_ARM, "", 1},
        // the in-game menu stays unless the text starts with '0'
        {PSX_SW_OVERLAY, kUnset, 1}, {PSX_SW_OVERLAY, "", 1}, {PSX_SW_OVERLAY, "0", 0}, {PSX_SW_OVERLAY, "off", 1},
        // the frame report interval: non-positive is off, at most an hour
        {PSX_SW_FRAME_REPORT_MS, kUnset, 0}, {PSX_SW_FRAME_REPORT_MS, "-3", 0},
        {PSX_SW_FRAME_REPORT_MS, "250", 250}, {PSX_SW_FRAME_REPORT_MS, "99999999", 3600000},
        // start-up flags: empty or a leading '0' is off
        {PSX_SW_NETPLAY, "", 0}, {PSX_SW_NETPLAY, "0", 0}, {PSX_SW_NETPLAY, "1", 1},
        {PSX_SW_EXIT_HALT, "", 0}, {PSX_SW_EXIT_HALT, "yes", 1}, {PSX_SW_PARITY_TRACE, "0", 0},
        // the launcher is skipped whenever the variable is there, "0" too
        {PSX_SW_NO_LAUNCHER, kUnset, 0}, {PSX_SW_NO_LAUNCHER, "0", 1},
    };
    for (const ParseCase& c : cases) {
        const PsxSwitchRow* row = psx_switch_row(c.id);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(psx_switch_parse(row, c.text), c.want) << row->name << " = " << (c.text ? c.text : "(unset)");
    }
}

TEST(Switches, EveryRowIsFoundByItsName)
{
    for (int id = 0; id < PSX_SWITCH_COUNT; id++) {
        const PsxSwitchRow* row = psx_switch_row(static_cast<PsxSwitchId>(id));
        ASSERT_NE(row, nullptr) << id;
        EXPECT_EQ(psx_switch_find(row->name), id) << row->name;
    }
    EXPECT_EQ(psx_switch_find("PSX_NO_SUCH_SWITCH"), -1);
    EXPECT_EQ(psx_switch_find(nullptr), -1);
    EXPECT_EQ(psx_switch_row(PSX_SWITCH_COUNT), nullptr);
}

TEST(Switches, TheEnvironmentIsReadOnce)
{
    EXPECT_IN_FRESH_PROCESS({
        setenv("PSX_RECURSION_LIMIT", "64", 1);
        setenv("PSX_FNTRACE_ARM", "all", 1);
        unsetenv("PSX_FORCE_INTERP");
        EXPECT_EQ(psx_switch(PSX_SW_RECURSION_LIMIT), 64) << "the first query loads the table";
        EXPECT_STREQ(psx_switch_text(PSX_SW_FNTRACE_ARM), "all");
        EXPECT_EQ(psx_switch_present(PSX_SW_FORCE_INTERP), 0);
        setenv("PSX_RECURSION_LIMIT", "128", 1);
        setenv("PSX_FORCE_INTERP", "1", 1);
        EXPECT_EQ(psx_switch(PSX_SW_RECURSION_LIMIT), 64) << "later changes are not seen";
        EXPECT_EQ(psx_switch(PSX_SW_FORCE_INTERP), 0);
        psx_switches_load();
        EXPECT_EQ(psx_switch(PSX_SW_RECURSION_LIMIT), 128) << "until the table is loaded again";
        EXPECT_EQ(psx_switch(PSX_SW_FORCE_INTERP), 1);
    });
}

TEST(Switches, TestHookSetsOneSwitchAsTheEnvironmentWould)
{
    EXPECT_IN_FRESH_PROCESS({
        setenv("PSX_MIXED_STACK_KB", "900", 1);
        psx_switch_set(PSX_SW_RECURSION_LIMIT, "40");
        EXPECT_EQ(psx_switch(PSX_SW_RECURSION_LIMIT), 40);
        EXPECT_EQ(psx_switch(PSX_SW_MIXED_STACK_KB), 900) << "the others come from the environment";
        psx_switch_set(PSX_SW_RECURSION_LIMIT, nullptr);
        EXPECT_EQ(psx_switch(PSX_SW_RECURSION_LIMIT), 256);
        EXPECT_EQ(psx_switch_text(PSX_SW_RECURSION_LIMIT), nullptr);
        psx_switch_set(PSX_SWITCH_COUNT, "1"); // out of the table: ignored
    });
}

} // namespace
