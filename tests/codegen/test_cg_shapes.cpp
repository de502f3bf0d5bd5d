// Translated guest functions run against the stand-in runtime: the primitive
// sequence of the worked example, resumes, control-transfer edge cases,
// fall-through calls, second entries, traps and instruction semantics.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "cg_mock_runtime.h"

extern "C" {
// Counts the translated bodies now on the host stack: 1 inside one, 2 inside a fall-through
// callee, and back to 0 once the outermost has returned.
extern int32_t g_psx_cyc_bb_defer;
// Holds the guest address of the body last started from its top; resuming in the middle of a body
// leaves it alone.
extern uint32_t g_psx_last_fn_entry;
extern int32_t g_psx_precise_slice;
// Declared here so a test can call the body directly and look at the state after a single block,
// before any dispatch goes on to the callee.
void func_000121C4(CPUState*);
}

namespace {

// These addresses must match the layout of the guest program. kFtSecond is 4 bytes after kFtFirst,
// so the first function is one instruction that runs straight into the second; kAlSecond lies 0x10
// bytes inside kAlMain.
enum : uint32_t {
    kExample = 0x121C4, kExampleCallee = 0x16644, kBrDelay = 0x13000, kJrDelay = 0x13040,
    kFtFirst = 0x13080, kFtSecond = 0x13084, kAlMain = 0x130C0, kAlSecond = 0x130D0,
    kAlResume = 0x130E0, kTraps = 0x13140, kDiv = 0x13180, kDivu = 0x131C0, kMult = 0x13200,
    kLwl = 0x13240, kLwr = 0x13280, kSwl = 0x132C0, kSwr = 0x13300, kRfe = 0x13340,
    kLoads = 0x13380, kLink = 0x133C0, kSwitch = 0x13400,
};

struct CodegenShapes : ::testing::Test {
    CPUState ctx;
    void SetUp() override { cg_mock_reset(ctx, CG_SHAPES_EXE); }
    std::vector<std::string> names() const
    {
        std::vector<std::string> v;
        for (const CgEvent& e : g_cg_trace)
            v.push_back(e.what);
        return v;
    }
    size_t count(const std::string& what) const
    {
        size_t n = 0;
        for (const CgEvent& e : g_cg_trace)
            n += e.what == what;
        return n;
    }
};

TEST_F(CodegenShapes, WorkedExampleEntryBlockEmitsThePrimitiveSequence)
{
    g_psx_precise_slice = 1;
    // Taken before the call because the body lowers the register by 24, and the expected store
    // address is worked out from the old value.
    const uint32_t sp = ctx.gpr[29];
    // A recognisable return address: it must turn up in the traced store and then be replaced in
    // the register by the call's own link.
    ctx.gpr[31] = 0xABCD0;
    // The body reads pc as a resume point; 0 names none, so it starts at its top.
    ctx.pc = 0;
    func_000121C4(&ctx);

    struct Want { const char* what; uint32_t a, b; };
    // Four instructions from 0x121C4, the last being the delay slot at 0x121D0. Step masks have
    // one bit per register: 0xA0000000 is bits 31 and 29, the ra and sp of the store. Only slice
    // and write_word have their second value compared; the other zeros are fillers.
    const Want want[] = {
        {"slice", kExample, 4}, {"fetch", kExample, 0}, {"step", 0x20000000, 0}, {"step", 0xA0000000, 0},
        {"write_word", sp - 24 + 16, 0xABCD0}, {"step", 0x80000000, 0}, {"fetch", 0x121D0, 0},
        {"step", 0x1, 0}, {"flush", 0, 0}, {"check", kExampleCallee, 0}, {"epilogue", 0, 0},
    };
    ASSERT_EQ(g_cg_trace.size(), std::size(want)) << cg_trace_text();
    for (size_t i = 0; i < std::size(want); i++) {
        const CgEvent& e = g_cg_trace[i];
        EXPECT_EQ(e.what, want[i].what) << i;
        EXPECT_EQ(e.a, want[i].a) << i << " " << e.what;
        if (e.what == "slice" || e.what == "write_word")
            EXPECT_EQ(e.b, want[i].b) << i;
        EXPECT_EQ(e.last_fn_entry, kExample) << i;
        // The depth is already 1 at the first event and has dropped to 0 by the time the epilogue
        // is recorded.
        EXPECT_EQ(e.defer, i + 1 < std::size(want) ? 1 : 0) << i;
    }
    EXPECT_EQ(g_cg_trace[4].store_pc, 0x121C8u);
    EXPECT_EQ(g_cg_trace[6].ra, 0x121D4u); // link written before the delay slot
    EXPECT_EQ(ctx.pc, kExampleCallee);
    EXPECT_EQ(ctx.gpr[31], 0x121D4u);
    EXPECT_EQ(ctx.gpr[29], sp - 24);
}

TEST_F(CodegenShapes, ResumePointRunsOnlyFromThereAndKeepsTheEntryMarker)
{
    // Stands in for the entry block, which a resume skips: the rest of the body expects its
    // 24-byte frame to exist.
    ctx.gpr[29] -= 24;
    // Only the low byte is written, so the little-endian word reads 0x40 as long as the three
    // bytes above it are 0.
    cg_mock_ram()[(ctx.gpr[29] + 16) & 0x1FFFFF] = 0x40; // saved ra = 0x40
    // An arbitrary marker that no entry would write, so any change to it shows that the top of the
    // body ran.
    g_psx_last_fn_entry = 0x5555;
    ctx.pc = 0x121D4;
    func_000121C4(&ctx);
    EXPECT_EQ(g_cg_trace.front().what, "fetch");
    EXPECT_EQ(g_cg_trace.front().a, 0x121D4u);
    EXPECT_EQ(g_psx_last_fn_entry, 0x5555u);
    EXPECT_EQ(ctx.pc, 0x40u);
    EXPECT_EQ(g_psx_cyc_bb_defer, 0);
}

TEST_F(CodegenShapes, UnknownResumeValueStartsAtTheEntry)
{
    // Inside the function but not a return point, so the body has no label to resume at.
    ctx.pc = 0x121C8;
    func_000121C4(&ctx);
    EXPECT_EQ(g_psx_last_fn_entry, kExample);
    EXPECT_EQ(ctx.pc, kExampleCallee);
}

TEST_F(CodegenShapes, CallAndReturnThroughTheTableRows)
{
    ASSERT_TRUE(cg_mock_call(ctx, kExample)) << cg_trace_text();
    EXPECT_EQ(ctx.gpr[29], 0x1FFF00u);
    EXPECT_EQ(g_psx_cyc_bb_defer, 0);
    // the return from the callee came back through the return-point row
    const psx_game_dispatch_row* r = cg_mock_row(0x121D4);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->resume, 0x121D4u);
}

TEST_F(CodegenShapes, BranchAndJumpRegisterUseValuesReadBeforeTheDelaySlot)
{
    // Equal operands take the branch, although the delay slot then makes a0 6.
    ASSERT_TRUE(cg_mock_call(ctx, kBrDelay, 5, 5));
    EXPECT_EQ(ctx.gpr[2], 2u);
    EXPECT_EQ(ctx.gpr[4], 6u);
    ASSERT_TRUE(cg_mock_call(ctx, kBrDelay, 4, 5)); // equal only after the delay slot
    EXPECT_EQ(ctx.gpr[2], 1u);
    ASSERT_TRUE(cg_mock_call(ctx, kJrDelay)) << cg_trace_text();
    EXPECT_EQ(ctx.gpr[8], 0u);
}

TEST_F(CodegenShapes, FallThroughCallsTheNextFunctionOnlyWhileItIsNative)
{
    ASSERT_TRUE(cg_mock_call(ctx, kFtFirst));
    EXPECT_EQ(ctx.gpr[2], 8u);
    int32_t max_defer = 0;
    bool checked = false;
    for (const CgEvent& e : g_cg_trace) {
        max_defer = std::max(max_defer, e.defer);
        checked |= e.what == "check" && e.a == kFtSecond;
    }
    // The maximum is needed since the depth is balanced again by the end of the run.
    EXPECT_EQ(max_defer, 2); // nested host call
    EXPECT_FALSE(checked);   // no interrupt check on a fall-through
    EXPECT_EQ(g_psx_cyc_bb_defer, 0);

    g_cg_trace.clear();
    g_cg_native_ok = false;
    ctx.pc = 0;
    const psx_game_dispatch_row* r = cg_mock_row(kFtFirst);
    ASSERT_NE(r, nullptr);
    // Called without the dispatcher, which would otherwise carry on to the second function and
    // hide the pc left behind.
    r->fn(&ctx);
    EXPECT_EQ(ctx.pc, kFtSecond); // back to the dispatcher instead
    EXPECT_EQ(g_psx_last_fn_entry, kFtFirst);
}

TEST_F(CodegenShapes, SecondEntryRunsTheAliasBody)
{
    const psx_game_dispatch_row* main_row = cg_mock_row(kAlMain);
    const psx_game_dispatch_row* alias_row = cg_mock_row(kAlSecond);
    const psx_game_dispatch_row* resume_row = cg_mock_row(kAlResume);
    ASSERT_TRUE(main_row && alias_row && resume_row);
    const psx_game_table* t = cg_mock_table();
    // Both rows cover the same guest bytes, although each has its own body.
    EXPECT_EQ(t->ranges[main_row->first_range].start, t->ranges[alias_row->first_range].start);
    EXPECT_EQ(t->ranges[main_row->first_range].length, t->ranges[alias_row->first_range].length);
    EXPECT_EQ(resume_row->fn, alias_row->fn);
    EXPECT_EQ(resume_row->resume, kAlResume);

    ASSERT_TRUE(cg_mock_call(ctx, kAlMain, 1)) << cg_trace_text();
    EXPECT_EQ(ctx.gpr[2], 1101u);
    ASSERT_TRUE(cg_mock_call(ctx, kAlMain, 0));
    EXPECT_EQ(ctx.gpr[2], 1000u);

    ctx.gpr[2] = 5;
    ctx.gpr[31] = 0;
    ctx.pc = 0;
    // 5 becomes 6 before the body leaves for the leaf; running on from there adds 1000, giving
    // 1006.
    alias_row->fn(&ctx);
    EXPECT_EQ(g_psx_last_fn_entry, kAlSecond);
    EXPECT_EQ(ctx.gpr[2], 6u);
    EXPECT_EQ(ctx.pc, 0x13100u); // called leaf
    ASSERT_TRUE(cg_mock_run(ctx, ctx.pc));
    EXPECT_EQ(ctx.gpr[2], 1006u);
}

TEST_F(CodegenShapes, SyscallContinuesAndBreakEndsTheFunction)
{
    g_cg_syscall_result = 1; // the game form ignores the result
    ASSERT_TRUE(cg_mock_call(ctx, kTraps));
    EXPECT_EQ(ctx.gpr[2], 5u);
    ASSERT_EQ(count("syscall"), 1u);
    ASSERT_EQ(count("break"), 1u);
    for (const CgEvent& e : g_cg_trace) {
        if (e.what == "syscall")
            EXPECT_EQ(e.a, 0x123u);
        if (e.what == "break") {
            EXPECT_EQ(e.a, 0x45u << 10); // the assembler puts break's code in the upper ten bits
            EXPECT_EQ(e.b, kTraps + 8);
        }
    }
    EXPECT_EQ(g_psx_cyc_bb_defer, 0);
}

// v0 and v1 are the expected results; v1 is a filler where check_v1 is false. a2 supplies the old
// register value that lwl and lwr merge into.
struct SemCase {
    const char* name;
    uint32_t fn, a0, a1, a2;
    uint32_t v0, v1;
    bool check_v1;
};

TEST_F(CodegenShapes, InstructionSemantics)
{
    const uint32_t buf = 0x80000;
    // Memory at buf holds the word 0x44332211. lwr at byte 1 takes bytes 1 to 3 into the low end
    // and keeps 0xAA on top, giving 0xAA443322; swl at byte 0 stores only the top byte 0xA1.
    // Division by zero leaves the dividend as remainder, with quotient 1 for a negative dividend
    // and all ones otherwise. rfe copies bits 5 to 2 down over bits 3 to 0, so 0x3C becomes 0x3F.
    const SemCase cases[] = {
        {"div min by -1", kDiv, 0x80000000, 0xFFFFFFFF, 0, 0x80000000, 0, true},
        {"div -7 by -1", kDiv, uint32_t(-7), 0xFFFFFFFF, 0, 7, 0, true},
        {"div -5 by 0", kDiv, uint32_t(-5), 0, 0, 1, uint32_t(-5), true},
        {"div 7 by 0", kDiv, 7, 0, 0, 0xFFFFFFFF, 7, true},
        {"div -7 by 2", kDiv, uint32_t(-7), 2, 0, uint32_t(-3), uint32_t(-1), true},
        {"divu 7 by 0", kDivu, 7, 0, 0, 0xFFFFFFFF, 7, true},
        {"divu big", kDivu, 0xFFFFFFFE, 3, 0, 0x55555554, 2, true},
        {"mult signed", kMult, uint32_t(-3), 0x40000000, 0, 0x40000000, 0xFFFFFFFF, true},
        {"lwr k=1", kLwr, buf + 1, 0, 0xAABBCCDD, 0xAA443322, 0, false},
        {"lwl k=1", kLwl, buf + 1, 0, 0xAABBCCDD, 0x2211CCDD, 0, false},
        {"lwl k=3", kLwl, buf + 3, 0, 0xAABBCCDD, 0x44332211, 0, false},
        {"swl k=0", kSwl, buf, 0xA1B2C3D4, 0, 0x443322A1, 0, false},
        {"swr k=2", kSwr, buf + 2, 0xA1B2C3D4, 0, 0xC3D42211, 0, false},
        {"rfe 0x3C", kRfe, 0x3C, 0, 0, 0x3F, 0, false},
        {"loads sign", kLoads, buf + 4, 0, 0, 0xFFFFFF80, 0x80, true},
        {"bltzal not taken", kLink, 1, 0, 0, 1, 0, false},
        {"bltzal taken", kLink, uint32_t(-1), 0, 0, 2, 0, false},
    };
    for (const SemCase& c : cases) {
        // Each case needs a fresh machine, as the store cases change the bytes that others load.
        cg_mock_reset(ctx, CG_SHAPES_EXE);
        uint8_t* ram = cg_mock_ram();
        const uint8_t bytes[] = {0x11, 0x22, 0x33, 0x44, 0x80, 0xFF, 0, 0};
        std::memcpy(&ram[buf], bytes, sizeof bytes);
        ASSERT_TRUE(cg_mock_call(ctx, c.fn, c.a0, c.a1, c.a2)) << c.name;
        EXPECT_EQ(ctx.gpr[2], c.v0) << c.name;
        if (c.check_v1)
            EXPECT_EQ(ctx.gpr[3], c.v1) << c.name;
        if (c.fn == kLoads) { // lh / lhu of 0xFF80
            EXPECT_EQ(ctx.gpr[6], 0xFFFFFF80u);
            EXPECT_EQ(ctx.gpr[7], 0xFF80u);
        }
    }
}

TEST_F(CodegenShapes, JumpTableCasesContinueInsideTheFunction)
{
    for (uint32_t i = 0; i < 5; i++) {
        g_cg_trace.clear();
        // a case address has no row: leaving for the dispatcher there would fail the run
        ASSERT_TRUE(cg_mock_call(ctx, kSwitch, i)) << i;
        EXPECT_EQ(ctx.gpr[2], i < 4 ? 10 + i : 99u);
        if (i < 4) {
            // Each case body takes 8 bytes, two instructions, so case 2 starts at 0x13438. Index 4
            // is past the table and gets the default, 99.
            const uint32_t case_pc = kSwitch + 0x28 + 8 * i;
            bool checked = false;
            for (const CgEvent& e : g_cg_trace)
                checked |= e.what == "check" && e.a == case_pc;
            EXPECT_TRUE(checked) << i; // the matched case still gets its interrupt check
        }
    }
}

TEST_F(CodegenShapes, MultiplyChargesLatencyAndMfloStalls)
{
    ASSERT_TRUE(cg_mock_call(ctx, kMult, 2, 3));
    const auto n = names();
    auto set = std::find(n.begin(), n.end(), "muldiv_set");
    auto stall = std::find(n.begin(), n.end(), "muldiv_stall");
    ASSERT_NE(set, n.end());
    ASSERT_NE(stall, n.end());
    EXPECT_LT(set - n.begin(), stall - n.begin());
    // One stall for each half of the product read back, low into v0 and high into v1.
    EXPECT_EQ(count("muldiv_stall"), 2u);
}

TEST_F(CodegenShapes, EveryRowIsFoundThroughTheIndex)
{
    const psx_game_table* t = cg_mock_table();
    ASSERT_NE(t, nullptr);
    size_t entries = 0;
    for (uint32_t i = 0; i < t->row_count; i++) {
        EXPECT_EQ(cg_mock_row(t->rows[i].pc), &t->rows[i]);
        // A resume of 0 marks an entry row; a return-point row repeats its own pc there.
        EXPECT_TRUE(t->rows[i].resume == 0 || t->rows[i].resume == t->rows[i].pc);
        EXPECT_EQ(t->rows[i].range_count, 1u);
        entries += t->rows[i].resume == 0;
        // Strictly rising addresses also rule out duplicate rows.
        if (i)
            EXPECT_LT(t->rows[i - 1].pc, t->rows[i].pc);
    }
    // An index slot holds the row number plus one, leaving 0 to mean no row; slot w stands for
    // index_base + 4 * w.
    for (uint32_t w = 0; w < t->index_count; w++)
        if (t->index[w])
            EXPECT_EQ(t->rows[t->index[w] - 1].pc, t->index_base + 4 * w);
    EXPECT_EQ(entries, t->range_count);
    // Lookup takes the address as the table stores it: the same location with the 0x80000000
    // segment bit set is not found, nor is one off a word boundary.
    EXPECT_EQ(cg_mock_row(0x800121C4), nullptr);
    EXPECT_EQ(cg_mock_row(0x121C6), nullptr);
}

} // namespace
