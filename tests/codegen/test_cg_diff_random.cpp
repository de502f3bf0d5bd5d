// Random MIPS I functions, straight-line and branchy, run translated and
// interpreted from the same start state: registers, HI/LO, the buffer they
// write and the cycle count must agree.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "cg_harness.h"
#include "cg_random_fns.h"
#include "interp/interp_exec.h"
#include "psx_timing.h"

namespace {

constexpr uint32_t kBuf = 0x80000;

struct Snapshot {
    CPUState ctx;
    uint8_t buf[1024];
    uint64_t cycles;
    uint64_t interpreted;
};

// Clock modes the runs are made in: translated code then takes the paths
// other than its plain one (every charge through the slow rules, scaled
// time, no cache model).
enum class Mode { Plain, Conservative, Scaled, NoCache };

void set_mode(Mode m)
{
    g_event_step_conservative = m == Mode::Conservative;
    g_psx_gcs_recip_q16 = m == Mode::Scaled ? 0x8000u : 0x10000u;
    g_psx_gcs_frac = 0;
    g_psx_icache_active = m == Mode::NoCache ? 0 : 1;
}

Snapshot run(uint32_t fn, unsigned seed, bool native, Mode mode = Mode::Plain)
{
    Snapshot s{};
    cg_harness_load(s.ctx, CG_RANDOM_EXE, native);
    set_mode(mode);
    std::mt19937 rng(seed);
    for (int r = 1; r < 32; r++)
        s.ctx.gpr[r] = rng();
    s.ctx.gpr[4] = kBuf;
    s.ctx.gpr[29] = 0x801FFF00u;
    s.ctx.hi = rng();
    s.ctx.lo = rng();
    uint8_t* ram = cg_harness_ram();
    for (unsigned i = 0; i < 1024; i++)
        ram[kBuf + i] = uint8_t(rng());
    const uint64_t c0 = cg_harness_cycles(), i0 = g_interp_insns_run;
    cg_harness_call(s.ctx, fn);
    s.cycles = cg_harness_cycles() - c0;
    s.interpreted = g_interp_insns_run - i0;
    std::memcpy(s.buf, ram + kBuf, sizeof s.buf);
    set_mode(Mode::Plain);
    return s;
}

void compare(uint32_t fn, unsigned seed, Mode mode = Mode::Plain)
{
    const Snapshot a = run(fn, seed, true, mode), b = run(fn, seed, false, mode);
    SCOPED_TRACE(testing::Message() << "function 0x" << std::hex << fn << " mode " << int(mode));
    EXPECT_EQ(a.interpreted, 0u);
    EXPECT_GT(b.interpreted, 0u);
    for (int r = 1; r < 32; r++)
        EXPECT_EQ(a.ctx.gpr[r], b.ctx.gpr[r]) << "r" << r;
    EXPECT_EQ(a.ctx.hi, b.ctx.hi);
    EXPECT_EQ(a.ctx.lo, b.ctx.lo);
    EXPECT_EQ(std::memcmp(a.buf, b.buf, sizeof a.buf), 0);
    EXPECT_EQ(a.cycles, b.cycles);
}

TEST(CodegenDifferential, StraightLineSequences)
{
    for (uint32_t i = 0; i < k_cg_random_straight; i++)
        compare(k_cg_random_fns[i], 1000 + i);
}

TEST(CodegenDifferential, BranchySequences)
{
    for (uint32_t i = k_cg_random_straight; i < std::size(k_cg_random_fns); i++)
        compare(k_cg_random_fns[i], 1000 + i);
}

TEST(CodegenDifferential, SequencesInOtherClockModes)
{
    for (Mode m : {Mode::Conservative, Mode::Scaled, Mode::NoCache})
        for (uint32_t i = 0; i < std::size(k_cg_random_fns); i += 3)
            compare(k_cg_random_fns[i], 2000 + i, m);
}

} // namespace
