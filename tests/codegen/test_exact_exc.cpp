// Exceptions the guest's handler takes, translated and interpreted alike:
// reserved instructions (ExcCode 10), the coprocessors with nothing attached
// (unusable: ExcCode 11 with Cause.CE; usable: nothing happens), and Cause.BD,
// BT and TAR for an exception in a branch delay slot, and the address
// errors of misaligned loads and stores. Expected values are the R3000A's
// documented behaviour.
#include <gtest/gtest.h>

#include "cg_harness.h"

namespace {

constexpr uint32_t kBD = 0x80000000u, kBT = 0x40000000u;

struct Record {
    uint32_t cause, epc, tar, want_epc, want_tar, ran_past, badvaddr, s3;
};

Record record(unsigned n)
{
    const uint32_t a = 0x1F0200u + 32u * n;
    return {cg_harness_ram_word(a),      cg_harness_ram_word(a + 4),  cg_harness_ram_word(a + 8),
            cg_harness_ram_word(a + 12), cg_harness_ram_word(a + 16), cg_harness_ram_word(a + 20),
            cg_harness_ram_word(a + 24), cg_harness_ram_word(a + 28)};
}

class ExactExc : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        cg_harness_load(ctx, EXACT_EXC_EXE, GetParam());
        cg_harness_run_program(ctx);
    }
    CPUState ctx;
};

} // namespace

TEST_P(ExactExc, ReservedInstructionsRaiseTheirException)
{
    const char* words[] = {"wsbh", "SPECIAL 0x01", "cfc0", "tlbr", "COP2 rs 1", "opcode 0x3F"};
    for (unsigned n = 0; n < 6; ++n) {
        SCOPED_TRACE(words[n]);
        const Record r = record(n);
        EXPECT_EQ(r.cause & 0xF000007Cu, 10u << 2);
        EXPECT_EQ(r.epc, r.want_epc);
        EXPECT_EQ(r.ran_past, 0u);
    }
}

TEST_P(ExactExc, ADelaySlotExceptionTellsOfItsBranch)
{
    // BD with EPC the branch; BT when it was taken; TAR where it goes on
    const struct Case {
        unsigned n;
        const char* what;
        uint32_t bits, code;
    } cases[] = {
        {6, "taken branch", kBD | kBT, 10},
        {7, "branch not taken", kBD, 10},
        {8, "j", kBD | kBT, 10},
        {9, "jr", kBD | kBT, 10},
        {11, "syscall in a taken branch's slot", kBD | kBT, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Record r = record(c.n);
        EXPECT_EQ(r.cause & 0xF000007Cu, c.bits | (c.code << 2));
        EXPECT_EQ(r.epc, r.want_epc);
        EXPECT_EQ(r.tar, r.want_tar);
    }
    EXPECT_EQ(record(11).ran_past, 1u) << "the branch went on past the system call";
    // outside a slot right after one: BD and BT clear, TAR left as it was
    const Record after = record(10);
    EXPECT_EQ(after.cause & 0xF000007Cu, 10u << 2);
    EXPECT_EQ(after.epc, after.want_epc);
    EXPECT_EQ(after.tar, record(9).want_tar);
}

TEST_P(ExactExc, AbsentCoprocessorsAreUnusableOrDoNothing)
{
    const Record cop1 = record(12), lwc3 = record(13);
    EXPECT_EQ(cop1.cause & 0xF000007Cu, (1u << 28) | (11u << 2)) << "COP1: CpU, CE = 1";
    EXPECT_EQ(cop1.epc, cop1.want_epc);
    EXPECT_EQ(cop1.ran_past, 0u);
    EXPECT_EQ(lwc3.cause & 0xF000007Cu, (3u << 28) | (11u << 2)) << "LWC3: CpU, CE = 3";
    EXPECT_EQ(lwc3.epc, lwc3.want_epc);
    EXPECT_EQ(record(14).ran_past, 1u) << "SR.CU1 set: COP1 and SWC1 do nothing";
    EXPECT_EQ(ctx.gpr[29], 0x801FFF00u) << "the program went on and returned through its frame";
}

TEST_P(ExactExc, MisalignedAccessesRaiseAddressErrors)
{
    // AdEL 4 / AdES 5, BadVaddr the address; a load writes nothing, a store
    // stores nothing (the words around its target stay 0)
    const struct Case {
        unsigned n;
        const char* what;
        uint32_t bits, code, badvaddr;
        bool slot;
    } cases[] = {
        {15, "lw from RAM", 0, 4, 0x001F0101u, false},
        {16, "lhu from the scratchpad", 0, 4, 0x1F800041u, false},
        {17, "sw to RAM", 0, 5, 0x001F0102u, false},
        {18, "sh to RAM", 0, 5, 0x001F0109u, false},
        {19, "lw in a taken branch's slot", kBD | kBT, 4, 1u, true},
        {20, "sh in a jr's slot", kBD | kBT, 5, 0x001F010Fu, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Record r = record(c.n);
        EXPECT_EQ(r.cause & 0xF000007Cu, c.bits | (c.code << 2));
        EXPECT_EQ(r.epc, r.want_epc);
        EXPECT_EQ(r.badvaddr, c.badvaddr);
        EXPECT_EQ(r.ran_past, 0u);
        EXPECT_EQ(r.s3, 0x5A5A5A5Au) << "the faulting load wrote its register";
        if (c.slot)
            EXPECT_EQ(r.tar, r.want_tar);
    }
    for (uint32_t a = 0x1F0100u; a < 0x1F0110u; a += 4)
        EXPECT_EQ(cg_harness_ram_word(a), 0u) << "a faulting store wrote at " << std::hex << a;
}

INSTANTIATE_TEST_SUITE_P(Runs, ExactExc, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "translated" : "interpreted"; });

TEST(ExactExcClock, TheProbesTakeAsLongTranslatedAsInterpreted)
{
    // each exception path charges what the interpreter's does, up to the
    // handler and back
    const CgHarnessRun t = cg_harness_run_whole(EXACT_EXC_EXE, true), i = cg_harness_run_whole(EXACT_EXC_EXE, false);
    EXPECT_EQ(t.cycles, i.cycles);
    EXPECT_EQ(t.ram, i.ram);
}
