// Runs of translated code that hold RAM loads and stores are timed where
// they end; accesses that leave RAM in the middle (a root counter read that
// sees the clock, the scratchpad, I/O and KSEG2 stores, watched pages, loads
// of mixed widths tested together off a base outside RAM or misaligned) must
// leave registers, RAM and the cycle count as the interpreter does, and so
// must stores right after the cache is isolated in the same block, a
// block looping on itself (its later passes without fetch checks, but not
// while the cache is isolated and its stores take its lines out), a
// store beside others off one base that patches code (run by the
// interpreter, or translated), a function whose first word is another
// one's delay slot (the slot runs with its transfer), and a switch whose
// table the program changed. Every store the bus takes sees the
// registers and the store PC as the interpreter has them then, and every
// I/O access and exception the store count and PC.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "cg_harness.h"
#include "core/diag_sink.h"
#include "interp/interp_exec.h"
#include "psx_memory.h"

namespace {

TEST(CodegenRuns, TranslatedAndInterpretedAgree)
{
    const CgHarnessRun nat = cg_harness_run_whole(CG_RUNS_EXE, true);
    const CgHarnessRun itp = cg_harness_run_whole(CG_RUNS_EXE, false);
    EXPECT_GT(itp.interpreted, 500u);
    EXPECT_EQ(nat.v0, itp.v0);
    for (int r = 1; r < 32; r++)
        EXPECT_EQ(nat.ctx.gpr[r], itp.ctx.gpr[r]) << "r" << r;
    EXPECT_EQ(nat.cycles, itp.cycles);
    // the counter as the leaf read it, then all of RAM
    auto word = [](const CgHarnessRun& run, uint32_t a) {
        return uint32_t(run.ram[a]) | uint32_t(run.ram[a + 1]) << 8 | uint32_t(run.ram[a + 2]) << 16 |
               uint32_t(run.ram[a + 3]) << 24;
    };
    EXPECT_GT(word(nat, 0x1F0114), 100u);
    EXPECT_EQ(word(nat, 0x1F0114), word(itp, 0x1F0114));
    EXPECT_EQ(word(nat, 0x1F0110), word(itp, 0x1F0110));
    // stores while the cache is isolated never reach RAM
    EXPECT_EQ(word(nat, 0x1F0150), 0x5A5A5A5Au);
    EXPECT_EQ(word(nat, 0x1F0154), 0x5A5A5A5Au);
    // the copied code and the program's last function ran patched the
    // second time
    EXPECT_EQ(itp.ctx.gpr[3], 4u);
    EXPECT_EQ(nat.ctx.gpr[3], 4u);
    // the switch takes the case its table's word holds when it runs
    for (const CgHarnessRun* run : {&nat, &itp}) {
        EXPECT_EQ(word(*run, 0x1F01F0), 11u);
        EXPECT_EQ(word(*run, 0x1F01F4), 13u);
    }
    EXPECT_TRUE(nat.ram == itp.ram);
}

// What a store accessor sees of the machine when the bus takes a store.
struct StoreSeen {
    uint32_t address, value, width, pc;
    std::array<uint32_t, 32> gpr;
};
CPUState* s_seen_ctx;
std::vector<StoreSeen> s_seen;

void seen(uint32_t a, uint32_t v, uint32_t w)
{
    StoreSeen s{a, v, w, g_debug_last_store_pc, {}};
    std::copy(s_seen_ctx->gpr, s_seen_ctx->gpr + 32, s.gpr.begin());
    s_seen.push_back(s);
}
void seen_word(uint32_t a, uint32_t v) { seen(a, v, 4), psx_write_word(a, v); }
void seen_half(uint32_t a, uint16_t v) { seen(a, v, 2), psx_write_half(a, v); }
void seen_byte(uint32_t a, uint8_t v) { seen(a, v, 1), psx_write_byte(a, v); }

// The whole program with the store accessors replaced: no store is one the
// bus would only land, so every store of a run leaves its fast path for
// the accessor, right after the register writes before it. Whatever the
// translated code keeps of the registers outside ctx must be back in ctx
// by then, and the store PC set.
std::vector<StoreSeen> stores_seen(bool native, uint64_t& interpreted)
{
    CPUState ctx;
    s_seen.clear();
    cg_harness_load(ctx, CG_RUNS_EXE, native);
    ctx.write_word = seen_word;
    ctx.write_half = seen_half;
    ctx.write_byte = seen_byte;
    s_seen_ctx = &ctx;
    const uint64_t i0 = g_interp_insns_run;
    cg_harness_run_program(ctx);
    interpreted = g_interp_insns_run - i0;
    return s_seen;
}

TEST(CodegenRuns, StoresOffTheFastPathSeeTheRegisters)
{
    uint64_t nat_interp = 0, itp_interp = 0;
    const std::vector<StoreSeen> nat = stores_seen(true, nat_interp);
    const std::vector<StoreSeen> itp = stores_seen(false, itp_interp);
    EXPECT_LT(nat_interp, itp_interp / 2); // the translated code ran
    ASSERT_GT(itp.size(), 200u);
    ASSERT_EQ(nat.size(), itp.size());
    for (size_t i = 0; i < itp.size(); i++) {
        SCOPED_TRACE(::testing::Message() << "store " << i << " at pc " << std::hex << itp[i].pc << " to "
                                          << itp[i].address);
        ASSERT_EQ(nat[i].address, itp[i].address);
        ASSERT_EQ(nat[i].value, itp[i].value);
        ASSERT_EQ(nat[i].width, itp[i].width);
        ASSERT_EQ(nat[i].pc, itp[i].pc);
        for (int r = 1; r < 32; r++)
            ASSERT_EQ(nat[i].gpr[r], itp[i].gpr[r]) << "r" << r;
    }
}

// What a reader outside the guest code sees at an I/O read ('r') or write
// ('w') through the bus's trace, and at an exception ('x', its Cause code):
// the stores counted since the program was loaded and the store PC.
struct ReaderSaw {
    char kind;
    uint32_t where, code;
    uint64_t stores;
    uint32_t pc;
};
std::vector<ReaderSaw> s_saw;
uint64_t s_stores0;
const PsxDiagHooks* s_diag;

void saw(char kind, uint32_t where, uint32_t code)
{
    s_saw.push_back({kind, where, code, g_guest_store_count - s_stores0, g_debug_last_store_pc});
}
void saw_read(uint32_t a, uint32_t v, int w) { saw('r', a, 0), s_diag->debug_server_trace_mmio_read(a, v, w); }
void saw_write(uint32_t a, uint32_t v, int w) { saw('w', a, 0), s_diag->debug_server_trace_mmio_write(a, v, w); }
void saw_exception(CPUState* ctx)
{
    saw('x', ctx->cop0[PSX_COP0_EPC], (ctx->cop0[PSX_COP0_CAUSE] >> 2) & 0x1Fu);
}

std::vector<ReaderSaw> readers_saw(bool native, uint64_t& stores)
{
    CPUState ctx;
    s_saw.clear();
    cg_harness_load(ctx, CG_RUNS_EXE, native);
    s_diag = g_psx_diag;
    PsxDiagHooks row = *s_diag;
    row.debug_server_trace_mmio_read = saw_read;
    row.debug_server_trace_mmio_write = saw_write;
    psx_diag_hooks_set(&row);
    g_cg_exception_hook = saw_exception;
    s_stores0 = g_guest_store_count;
    cg_harness_run_program(ctx);
    stores = g_guest_store_count - s_stores0;
    g_cg_exception_hook = nullptr;
    psx_diag_hooks_set(s_diag);
    return s_saw;
}

// Plain stores of a run may be counted together: whoever looks between
// them (an I/O access amid them, the address error of a store after them,
// an interrupt) sees the count and the store PC the interpreter leaves.
TEST(CodegenRuns, ReadersSeeTheStoreCountAndPc)
{
    uint64_t nat_stores = 0, itp_stores = 0;
    const std::vector<ReaderSaw> nat = readers_saw(true, nat_stores);
    const std::vector<ReaderSaw> itp = readers_saw(false, itp_stores);
    unsigned faults = 0, irqs = 0;
    for (const ReaderSaw& e : itp) {
        faults += e.kind == 'x' && e.code == 5u; // address error on a store
        irqs += e.kind == 'x' && e.code == 0u;
    }
    EXPECT_EQ(faults, 1u);
    EXPECT_GE(irqs, 1u);
    ASSERT_GT(itp.size(), 100u);
    ASSERT_EQ(nat.size(), itp.size());
    for (size_t i = 0; i < itp.size(); i++) {
        SCOPED_TRACE(::testing::Message() << "reader " << i << " '" << itp[i].kind << "' at " << std::hex
                                          << itp[i].where);
        ASSERT_EQ(nat[i].kind, itp[i].kind);
        ASSERT_EQ(nat[i].where, itp[i].where);
        ASSERT_EQ(nat[i].code, itp[i].code);
        ASSERT_EQ(nat[i].stores, itp[i].stores);
        ASSERT_EQ(nat[i].pc, itp[i].pc);
    }
    EXPECT_EQ(nat_stores, itp_stores);
}

} // namespace
