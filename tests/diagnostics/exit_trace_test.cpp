// The exit trace of a normal end: its exact head, the newest 128 calls of
// the dispatch trace with their absolute numbers, and 40 stack words read
// through the CPU's accessor from 64 bytes below the stack pointer.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <cstring>
#include <filesystem>
#include <string>

#include "diagnostics/diag_hooks.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

// Makes each word depend on its address, so a value read from the wrong place shows up. For
// example, 0x801FFEC0 gives 0x25BA5B65.
uint32_t word_at(uint32_t address) { return address ^ 0xA5A5A5A5u; }

class ExitTraceTest : public ::testing::Test {
protected:
    psxtest::TempDir dir{"psx_exit_trace"};
    std::filesystem::path before;
    CPUState cpu{};
    void SetUp() override
    {
        before = std::filesystem::current_path();
        std::filesystem::current_path(dir.path()); // the trace goes to the working folder
        cpu.pc = 0x80012340u;
        // Deliberately not word-aligned. The head must print it unchanged, while the dump starts
        // at 0x801FFF02 - 0x40 = 0x801FFEC2 rounded down to 0x801FFEC0.
        cpu.gpr[29] = 0x801FFF02u;
        cpu.gpr[31] = 0x80010008u;
        cpu.read_word = word_at;
    }
    // Runs before the fixture's members are destroyed, so the process has left the temporary
    // folder by the time dir goes away.
    void TearDown() override { std::filesystem::current_path(before); }
    std::string written() const { return psxtest::read_text_file(dir.path() / "psx_cps_exit_trace.json"); }
};

TEST_F(ExitTraceTest, HeadTailAndStack)
{
    // The counter is the number of calls recorded so far, so 2 makes ring slots 0 and 1 the whole
    // tail. It is global and outlives a test, which is why both tests set it.
    g_fntrace_seq = 2;
    g_fntrace_ring[0] = FntraceEntry{7, 0x80010000u, 0x80020000u, 1, 2, 0, 0, 0, 0x801FFF00u};
    g_fntrace_ring[1] = FntraceEntry{8, 0x80030000u, 0x80040000u, 3, 4, 0, 0, 0, 0x801FFE00u};
    ASSERT_EQ(psx_exit_trace_write(&cpu), 1);
    const std::string text = written();
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // check.
    EXPECT_EQ(text.rfind("{\n  \"final_pc\": \"0x80012340\",\n  \"final_ra\": \"0x80010008\",\n"
                         "  \"final_sp\": \"0x801FFF02\",\n  \"fntrace_seq\": 2,\n  \"tail\": [\n"
                         "    {\"seq\":0,\"frame\":7,\"target\":\"0x80010000\",\"ra\":\"0x80020000\",\"sp\":\"0x801FFF00\","
                         "\"a0\":\"0x00000001\",\"a1\":\"0x00000002\"},\n"
                         "    {\"seq\":1,\"frame\":8,\"target\":\"0x80030000\",\"ra\":\"0x80040000\",\"sp\":\"0x801FFE00\","
                         "\"a0\":\"0x00000003\",\"a1\":\"0x00000004\"}\n  ],\n  \"stack\": [\n"
                         "    {\"addr\":\"0x801FFEC0\",\"val\":\"0x25BA5B65\"},\n",
                         0),
              0u)
        << text.substr(0, 800);
    // Forty words of four bytes end at 0x801FFEC0 + 39 * 4 = 0x801FFF5C.
    EXPECT_NE(text.find("    {\"addr\":\"0x801FFF5C\",\"val\":\"0x25BA5AF9\"}\n  ]\n}\n"), std::string::npos)
        << "the 40th word ends the list and the file";
    const auto j = nlohmann::json::parse(text);
    EXPECT_EQ(j["stack"].size(), 40u);
}

TEST_F(ExitTraceTest, TailIsTheNewest128)
{
    // The sequence numbers come from the counter, not from the entries: 1000 - 128 = 872 is the
    // oldest kept and 999 the newest.
    g_fntrace_seq = 1000;
    ASSERT_EQ(psx_exit_trace_write(&cpu), 1);
    const auto j = nlohmann::json::parse(written());
    ASSERT_EQ(j["tail"].size(), 128u);
    EXPECT_EQ(j["tail"].front()["seq"], 872);
    EXPECT_EQ(j["tail"].back()["seq"], 999);
    EXPECT_EQ(psx_exit_trace_write(nullptr), 0);
}

} // namespace
