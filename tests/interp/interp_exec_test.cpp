// Instruction semantics of the RAM interpreter on assembled MIPS snippets:
// arithmetic edge values, branches and delay slots, unaligned accesses,
// the kernel-area load delay, address errors, COP0 moves, SYSCALL, BREAK,
// reserved words and the coprocessors with nothing attached.
#include <stdio.h>
#include <string.h>

#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "interp_support.h"
#include "interp/interp_deps.h"
#include "overlay/overlay_services.h"
#include "platform/psx_paths.h"

namespace {

// Runs small assembled MIPS routines through the interpreter and checks the CPU state and guest
// RAM they leave behind. A test loads a snippet by name, puts operands in a0 and a1 (gpr 4 and 5),
// enters at a label and reads the results back from registers, COP0 or RAM. Routines that should
// return normally go through run(), while those expected to fault or be refused call
// interp_dispatch directly and inspect the pc and COP0 themselves. Interpreter state and RAM are
// global, so SetUp resets the interpreter, and loops call cpu_reset again before loading new
// operands.
class InterpExec : public ::testing::Test {
protected:
    void SetUp() override {
        interp_test_reset();
        cpu_reset(cpu);
    }
    // Runs a routine through the fallback dispatcher; it must return to kReturnPc.
    void run(const Snippet& s, const char* routine) {
        // A failed ASSERT leaves only this helper, not the calling test, so the caller's own
        // checks still run afterwards; the routine name tells such failures apart.
        ASSERT_EQ(interp_dispatch(&cpu, s.at(routine), 0), 1) << routine;
        EXPECT_EQ(cpu.pc, kReturnPc) << routine;
    }
    CPUState cpu;
};

// Word-aligned, so kData + off has off as its low two bits; the unaligned tests rely on that when
// they index their byte tables.
constexpr uint32_t kData = 0x80120000u;

// rs and rt go into a0 and a1; lo and hi are the expected quotient and remainder, or the low and
// high product words.
struct MulDivCase {
    const char* routine;
    uint32_t rs, rt, lo, hi;
};

// Pins results for operands where a plain host division would be undefined. Dividing by zero
// leaves the dividend in HI and puts -1 in LO, or 1 for a negative signed dividend: -5 / 0 gives
// LO 1, HI -5. The overflowing 0x80000000 / -1 gives back 0x80000000 with remainder 0. Otherwise
// signed division truncates toward zero, so -7 / 2 is -3 remainder -1.
TEST_F(InterpExec, MultiplyAndDivideEdgeValues) {
    const Snippet s = snippet_load("alu");
    const MulDivCase cases[] = {
        {"div_s", 7, 2, 3, 1},
        {"div_s", (uint32_t)-7, 2, (uint32_t)-3, (uint32_t)-1},
        {"div_s", 0x80000000u, 0xFFFFFFFFu, 0x80000000u, 0},
        {"div_s", 5, 0, 0xFFFFFFFFu, 5},
        {"div_s", (uint32_t)-5, 0, 1, (uint32_t)-5},
        {"div_s", 0, 0, 0xFFFFFFFFu, 0},
        {"divu_s", 7, 2, 3, 1},
        {"divu_s", 0xFFFFFFFFu, 2, 0x7FFFFFFFu, 1},
        {"divu_s", 0x80000000u, 0xFFFFFFFFu, 0, 0x80000000u},
        {"divu_s", 5, 0, 0xFFFFFFFFu, 5},
        {"mult_s", (uint32_t)-3, 4, (uint32_t)-12, 0xFFFFFFFFu},
        {"mult_s", 0x7FFFFFFFu, 0x7FFFFFFFu, 1, 0x3FFFFFFFu},
        {"mult_s", 0x80000000u, 0x80000000u, 0, 0x40000000u},
        {"multu_s", 0xFFFFFFFFu, 0xFFFFFFFFu, 1, 0xFFFFFFFEu},
        {"multu_s", 0x80000000u, 2, 0, 1},
    };
    for (const MulDivCase& c : cases) {
        cpu_reset(cpu);
        cpu.gpr[4] = c.rs;
        cpu.gpr[5] = c.rt;
        run(s, c.routine);
        EXPECT_EQ(cpu.gpr[2], c.lo) << c.routine << " " << c.rs << "," << c.rt;
        EXPECT_EQ(cpu.gpr[3], c.hi) << c.routine << " " << c.rs << "," << c.rt;
        // The routine also copies LO and HI into v0 and v1; checking the fields themselves
        // separates a wrong product or quotient from a wrong move.
        EXPECT_EQ(cpu.lo, c.lo);
        EXPECT_EQ(cpu.hi, c.hi);
    }
}

// The operands for a0 and a1 and the sum or difference expected in v0; addi_s takes its second
// operand from the instruction, so its a1 is 0.
struct AluCase {
    const char* routine;
    uint32_t a0, a1, v0;
};

// Signed overflow must give the result modulo 2^32 and leave Cause at zero: 0x7FFFFFFF + 1 becomes
// 0x80000000, and 0x80000000 - 1 becomes 0x7FFFFFFF. An exception would also show up in run(),
// since the routine would not get back to kReturnPc.
TEST_F(InterpExec, AddAndSubtractWrapWithoutTrapping) {
    const Snippet s = snippet_load("alu");
    const AluCase cases[] = {
        {"add_s", 0x7FFFFFFFu, 1, 0x80000000u},
        {"addu_s", 0xFFFFFFFFu, 2, 1},
        {"sub_s", 0x80000000u, 1, 0x7FFFFFFFu},
        {"addi_s", 0x7FFFFFFFu, 0, 0x80000000u},
    };
    for (const AluCase& c : cases) {
        cpu_reset(cpu);
        cpu.gpr[4] = c.a0;
        cpu.gpr[5] = c.a1;
        run(s, c.routine);
        EXPECT_EQ(cpu.gpr[2], c.v0) << c.routine;
        EXPECT_EQ(cpu.cop0[PSX_COP0_CAUSE], 0u) << c.routine << ": no exception";
    }
}

// The first three shift results use a fixed amount of 4, the next three the amount in a1, where 35
// & 31 = 3. Bit 31 of a0 is set so that logical and arithmetic right shifts differ: by 4 they give
// 0x08000001 and 0xF8000001.
TEST_F(InterpExec, ShiftsComparesLogicAndHiLoMoves) {
    const Snippet s = snippet_load("alu");
    cpu.gpr[4] = 0x80000011u;
    cpu.gpr[5] = 35; // shift amounts use the low 5 bits
    run(s, "shifts");
    EXPECT_EQ(cpu.gpr[2], 0x00000110u);
    EXPECT_EQ(cpu.gpr[3], 0x08000001u);
    EXPECT_EQ(cpu.gpr[8], 0xF8000001u);
    EXPECT_EQ(cpu.gpr[9], 0x00000088u);
    EXPECT_EQ(cpu.gpr[10], 0x10000002u);
    EXPECT_EQ(cpu.gpr[11], 0xF0000002u);

    // The immediate results fit a constant of -1, which SLTIU sign-extends before comparing
    // unsigned. Thus 1 is below 0xFFFFFFFF (sltiu 1) although it is not below -1 (slti 0), and -1
    // itself is below neither.
    const struct { uint32_t a0, a1, slt, sltu, slti, sltiu; } cmp[] = {
        {(uint32_t)-1, 1, 1, 0, 0, 0},
        {(uint32_t)-2, 1, 1, 0, 1, 1},
        {1, (uint32_t)-1, 0, 1, 0, 1},
    };
    for (const auto& c : cmp) {
        cpu_reset(cpu);
        cpu.gpr[4] = c.a0;
        cpu.gpr[5] = c.a1;
        run(s, "compares");
        EXPECT_EQ(cpu.gpr[2], c.slt) << c.a0;
        EXPECT_EQ(cpu.gpr[3], c.sltu) << c.a0;
        EXPECT_EQ(cpu.gpr[8], c.slti) << c.a0;
        EXPECT_EQ(cpu.gpr[9], c.sltiu) << c.a0;
    }

    cpu_reset(cpu);
    cpu.gpr[4] = 0x12345678u;
    cpu.gpr[5] = 0x0F0F0F0Fu;
    run(s, "logic");
    EXPECT_EQ(cpu.gpr[2], 0x02040608u);
    EXPECT_EQ(cpu.gpr[3], 0x1F3F5F7Fu);
    EXPECT_EQ(cpu.gpr[8], 0x1D3B5977u);
    EXPECT_EQ(cpu.gpr[9], ~0x1F3F5F7Fu);
    // The immediate forms that follow zero-extend their constant: ANDI clears the upper half,
    // while ORI and XORI leave the 0x1234 of a0 as it was. Sign extension would change those upper
    // halves.
    EXPECT_EQ(cpu.gpr[10], 0x00005070u);
    EXPECT_EQ(cpu.gpr[11], 0x1234D679u);
    EXPECT_EQ(cpu.gpr[12], 0x1234A987u);
    EXPECT_EQ(cpu.gpr[13], 0x87650000u);
    EXPECT_EQ(cpu.gpr[0], 0u) << "writes to r0 are discarded";

    cpu_reset(cpu);
    cpu.gpr[4] = 0xAAAA5555u;
    cpu.gpr[5] = 0x12121212u;
    run(s, "mflo_after_mult");
    EXPECT_EQ(cpu.gpr[2], 0xAAAA5555u);
    EXPECT_EQ(cpu.gpr[3], 0x12121212u);
}

// Covers both outcomes of a reserved word met in mid-run, with and without a guest handler, and
// then the same word as a dispatch target. The word 0x00851001 has r2 in its destination field, so
// the 0xDEAD placed in r2 shows whether anything was written.
TEST_F(InterpExec, ReservedWordsAndAbsentCoprocessorsRaiseTheirExceptions) {
    const Snippet s = snippet_load("alu");
    // The word at physical 0x80, the same RAM as the vector 0x80000080, decides whether an
    // exception can be delivered; zeroing it further down turns the same instruction into a fatal
    // trap.
    ram_set_word(0x80u, 0x3C1ABFC1u); // a handler is installed
    // an undefined SPECIAL function: Reserved Instruction at the word, no write
    cpu.gpr[2] = 0xDEAD;
    cpu.gpr[4] = 1;
    cpu.gpr[5] = 2;
    EXPECT_EQ(interp_dispatch(&cpu, s.at("undefined_special"), 0), 1);
    EXPECT_EQ(cpu.pc, 0x80000080u);
    EXPECT_EQ(cpu.cop0[PSX_COP0_EPC], s.at("undefined_special") + 4);
    // The mask keeps BD, BT and CE (bits 31 to 28) and the exception code (bits 6 to 2), so the
    // comparison also proves that no delay slot or coprocessor number is reported.
    EXPECT_EQ(cpu.cop0[PSX_COP0_CAUSE] & 0xF000007Cu, 10u << 2);
    EXPECT_EQ(cpu.cop0[PSX_COP0_SR] & 0x3Fu, 0u) << "KU/IE stack pushed";
    EXPECT_EQ(cpu.gpr[2], 0xDEADu);

    // COP1 with SR.CU1 clear: Coprocessor Unusable, CE = 1; set: nothing
    cpu_reset(cpu);
    EXPECT_EQ(interp_dispatch(&cpu, s.at("cop1_op"), 0), 1);
    EXPECT_EQ(cpu.pc, 0x80000080u);
    EXPECT_EQ(cpu.cop0[PSX_COP0_EPC], s.at("cop1_op") + 4);
    EXPECT_EQ(cpu.cop0[PSX_COP0_CAUSE] & 0xF000007Cu, (1u << 28) | (11u << 2));
    cpu_reset(cpu);
    // Bit 29 is CU1. With it set, the COP1 word passes without effect and the routine returns
    // normally.
    cpu.cop0[PSX_COP0_SR] = 0x20000000u;
    run(s, "cop1_op");

    // no handler installed: the run ends with a trap naming the word
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ram_set_word(0x80u, 0);
    cpu_reset(cpu);
    const std::string crash = psx_exe_relative("psx_crash.txt");
    // Removed first so that the line read below can only come from the run that is about to die.
    remove(crash.c_str());
    EXPECT_DEATH(interp_dispatch(&cpu, s.at("undefined_special"), 0), "");
    std::ifstream in(crash);
    std::string line;
    std::getline(in, line);
    char expect[96];
    snprintf(expect, sizeof expect, "RESERVED INSTRUCTION 0x00851001 @ PC=0x%08X with no exception handler",
             s.at("undefined_special") + 4);
    EXPECT_EQ(line, expect);
    // Closed before removal because Windows normally refuses to delete a file that is still open.
    in.close();
    remove(crash.c_str());

    // As the very first word of a dispatch a reserved one holds no code: the
    // target is not runnable, and nothing is raised.
    g_unsupported_seen = 0;
    cpu_reset(cpu);
    EXPECT_EQ(interp_dispatch(&cpu, s.at("undefined_special") + 4, 0), 0);
    EXPECT_EQ(cpu.cop0[PSX_COP0_CAUSE], 0u);
}

struct BranchCase {
    const char* routine;
    uint32_t a0, a1, v0; // v0: 1 fall-through, 2 taken
};

// Zero is the boundary value for the sign tests: BLEZ and BGEZ take it, BGTZ and BLTZ do not. The
// 7 in v1 is written by the delay slot, so it has to appear on both paths.
TEST_F(InterpExec, BranchesRunTheirDelaySlotTakenOrNot) {
    const Snippet s = snippet_load("branches");
    const BranchCase cases[] = {
        {"br_beq", 3, 3, 2},      {"br_beq", 3, 4, 1},       {"br_bne", 3, 4, 2},
        {"br_bne", 3, 3, 1},      {"br_blez", 0, 0, 2},      {"br_blez", (uint32_t)-1, 0, 2},
        {"br_blez", 1, 0, 1},     {"br_bgtz", 1, 0, 2},      {"br_bgtz", 0, 0, 1},
        {"br_bltz", (uint32_t)-1, 0, 2}, {"br_bltz", 0, 0, 1}, {"br_bgez", 0, 0, 2},
        {"br_bgez", (uint32_t)-1, 0, 1}, {"br_bltzal", (uint32_t)-5, 0, 2}, {"br_bltzal", 5, 0, 1},
        {"br_bgezal", 0, 0, 2},   {"br_bgezal", (uint32_t)-1, 0, 1}, {"br_j", 0, 0, 2},
    };
    for (const BranchCase& c : cases) {
        cpu_reset(cpu);
        cpu.gpr[4] = c.a0;
        cpu.gpr[5] = c.a1;
        run(s, c.routine);
        EXPECT_EQ(cpu.gpr[2], c.v0) << c.routine << " a0=" << (int32_t)c.a0;
        EXPECT_EQ(cpu.gpr[3], 7u) << c.routine << ": delay slot";
    }
    // The linking forms write r31 whether or not they branch.
    for (uint32_t a0 : {(uint32_t)-1, 1u}) {
        // The routine ends at kReturnPc with the link still in r31, so it has to keep its return
        // address somewhere other than r31. With -1 BLTZAL branches and BGEZAL does not, and with
        // 1 it is the other way round.
        cpu_reset(cpu);
        cpu.gpr[4] = a0;
        run(s, "br_bltzal");
        EXPECT_EQ(cpu.gpr[31], s.at("bltzal_link"));
        cpu_reset(cpu);
        cpu.gpr[4] = a0;
        run(s, "br_bgezal");
        EXPECT_EQ(cpu.gpr[31], s.at("bgezal_link"));
    }
}

TEST_F(InterpExec, RegisterJumpsAndJalrWithoutLink) {
    const Snippet s = snippet_load("branches");
    // JALR with r0 as its link register must act exactly like JR: the link is discarded and r31
    // keeps the return address that cpu_reset gave it.
    for (const char* routine : {"br_jr", "br_jalr_rd0"}) {
        cpu_reset(cpu);
        cpu.gpr[4] = s.at("jr_target");
        run(s, routine);
        EXPECT_EQ(cpu.gpr[2], 3u) << routine;
        EXPECT_EQ(cpu.gpr[3], 7u) << routine;
        EXPECT_EQ(cpu.gpr[31], kReturnPc) << routine << ": no link";
    }
}

TEST_F(InterpExec, BranchInADelaySlotIsRefused) {
    const Snippet s = snippet_load("branches");
    // Nothing has run yet when the very first instruction is the bad pair, so the dispatcher can
    // still decline the target by returning 0.
    EXPECT_EQ(interp_dispatch(&cpu, s.at("slot_branch_first"), 0), 0);
    EXPECT_STREQ(g_unsupported_reason, "control-transfer in delay slot");

    interp_test_reset();
    cpu_reset(cpu);
    // Here earlier instructions have already changed state (v0 is 5), so the call reports 1 as
    // handled and signals the stop with pc 0. The recorded address is that of the delay slot, 4
    // past the first branch.
    EXPECT_EQ(interp_dispatch(&cpu, s.at("slot_branch_mid"), 0), 1);
    EXPECT_EQ(cpu.pc, 0u);
    EXPECT_EQ(cpu.gpr[2], 5u);
    EXPECT_STREQ(g_interp.last_unsupported_reason, "control-transfer in delay slot");
    EXPECT_EQ(g_interp.last_unsupported_pc, s.at("slot_branch_mid_bad") + 4);
}

// Byte-level reference of the unaligned forms (little-endian).
uint32_t ref_lwl(uint32_t reg, const uint8_t* mem, uint32_t addr) {
    uint8_t r[4];
    memcpy(r, &reg, 4);
    // Fills the register from its top byte downwards with the bytes from addr back to the word
    // boundary. At offset 1, with memory 11 22 and register 0xAABBCCDD, r[3] = 0x22 and r[2] =
    // 0x11, giving 0x2211CCDD. mem must point at the aligned word.
    for (uint32_t k = 0; k <= (addr & 3u); ++k) r[3 - k] = mem[(addr & 3u) - k];
    memcpy(&reg, r, 4);
    return reg;
}
uint32_t ref_lwr(uint32_t reg, const uint8_t* mem, uint32_t addr) {
    uint8_t r[4];
    memcpy(r, &reg, 4);
    // The mirror image: bytes from addr up to the end of the word fill the register from the
    // bottom. At offset 1, with memory 11 22 33 44, the result is 0xAA443322 and only the top byte
    // survives.
    for (uint32_t k = 0; k <= 3 - (addr & 3u); ++k) r[k] = mem[(addr & 3u) + k];
    memcpy(&reg, r, 4);
    return reg;
}

// The pair must build the word at any offset: at +1 the bytes 22 33 44 55 give 0x55443322. Single
// LWL and LWR are compared with the references, starting from a register value whose bytes do not
// occur in memory, so that kept lanes can be recognised.
TEST_F(InterpExec, UnalignedLoadsMergeByteLanes) {
    const Snippet s = snippet_load("memory");
    const uint8_t bytes[8] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
    memcpy(g_psx_ram + (kData & g_psx_ram_mask), bytes, 8);
    for (uint32_t off = 0; off < 4; ++off) {
        const uint32_t addr = kData + off;
        cpu_reset(cpu);
        cpu.gpr[4] = addr;
        run(s, "lwl_lwr_pair");
        uint32_t expect;
        memcpy(&expect, bytes + off, 4);
        EXPECT_EQ(cpu.gpr[2], expect) << "unaligned word at +" << off;

        cpu_reset(cpu);
        cpu.gpr[4] = addr;
        cpu.gpr[5] = 0xAABBCCDDu;
        run(s, "lwl_only");
        EXPECT_EQ(cpu.gpr[2], ref_lwl(0xAABBCCDDu, bytes, addr)) << "LWL +" << off;

        cpu_reset(cpu);
        cpu.gpr[4] = addr;
        cpu.gpr[5] = 0xAABBCCDDu;
        run(s, "lwr_only");
        EXPECT_EQ(cpu.gpr[2], ref_lwr(0xAABBCCDDu, bytes, addr)) << "LWR +" << off;
    }
}

TEST_F(InterpExec, UnalignedStoresMergeByteLanes) {
    const Snippet s = snippet_load("memory");
    const uint8_t fill[8] = {0xE0, 0xE1, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7};
    const uint32_t value = 0x44332211u;
    uint8_t* ram = g_psx_ram + (kData & g_psx_ram_mask);
    for (uint32_t off = 0; off < 4; ++off) {
        // lanes_from selects how the expected bytes are built: 0 for the pair, 1 for SWL alone, 2
        // for SWR alone.
        const struct { const char* routine; int lanes_from; } forms[] = {{"swl_swr_pair", 0}, {"swl_only", 1}, {"swr_only", 2}};
        for (const auto& f : forms) {
            memcpy(ram, fill, 8);
            cpu_reset(cpu);
            cpu.gpr[4] = kData + off;
            cpu.gpr[5] = value;
            run(s, f.routine);
            uint8_t expect[8];
            memcpy(expect, fill, 8);
            uint8_t v[4];
            memcpy(v, &value, 4);
            if (f.lanes_from == 0) memcpy(expect + off, v, 4);
            // SWL stores the top register bytes downwards from the address: at offset 1, byte 1
            // becomes 0x44 and byte 0 becomes 0x33.
            if (f.lanes_from == 1)
                for (uint32_t k = 0; k <= off; ++k) expect[off - k] = v[3 - k];
            // SWR stores the low register bytes upwards to the word's end: at offset 1, bytes 1 to
            // 3 become 0x11, 0x22 and 0x33.
            if (f.lanes_from == 2)
                for (uint32_t k = 0; k <= 3 - off; ++k) expect[off + k] = v[k];
            // Comparing all eight bytes also catches a store that spills outside its lanes.
            EXPECT_EQ(memcmp(ram, expect, 8), 0) << f.routine << " +" << off;
        }
    }
}

TEST_F(InterpExec, SizedLoadsExtendAndSizedStoresWriteTheirWidth) {
    const Snippet s = snippet_load("memory");
    // The low byte 0x80 and the upper half 0x8001 both have their sign bit set, so sign-extending
    // and zero-extending loads give different results.
    ram_set_word(kData, 0x8001FF80u);
    ram_set_word(kData + 4, 0xCAFEF00Du);
    cpu.gpr[4] = kData;
    run(s, "sized_loads");
    EXPECT_EQ(cpu.gpr[2], 0xFFFFFF80u);
    EXPECT_EQ(cpu.gpr[3], 0x80u);
    EXPECT_EQ(cpu.gpr[8], 0xFFFF8001u);
    EXPECT_EQ(cpu.gpr[9], 0x8001u);
    EXPECT_EQ(cpu.gpr[10], 0xCAFEF00Du);

    ram_set_word(kData, 0);
    ram_set_word(kData + 4, 0);
    cpu_reset(cpu);
    cpu.gpr[4] = kData;
    cpu.gpr[5] = 0x12345678u;
    run(s, "sized_stores");
    // The byte 0x78 lands at +0 and the half 0x5678 at +2; byte 1 stays 0, which shows that the
    // byte store wrote no more than its width.
    EXPECT_EQ(ram_word(kData), 0x56780078u);
    EXPECT_EQ(ram_word(kData + 4), 0x12345678u);
    // Names the last store that ran, the third instruction of the routine.
    EXPECT_EQ(g_debug_last_store_pc, s.at("sized_stores") + 8);
}

// Steps kernel routines instruction by instruction up to the shared label kl_end instead of
// dispatching them to a return, so a test sees the registers as they stand there.
class InterpLoadDelay : public InterpExec {
protected:
    static constexpr uint32_t kKData = 0x9000u;
    uint32_t run_kernel(const Snippet& s, const char* routine) {
        return step_until(cpu, s.at(routine), s.at("kl_end"));
    }
};

TEST_F(InterpLoadDelay, KernelLoadArrivesOneInstructionLate) {
    const Snippet k = snippet_load("kernel_loads");
    ram_set_word(kKData, 0x2222);
    cpu.gpr[4] = kKData;
    cpu.gpr[8] = 0x1111;
    EXPECT_EQ(run_kernel(k, "kl_delay"), k.at("kl_end"));
    EXPECT_EQ(cpu.gpr[2], 0x1111u) << "the delay slot sees the old value";
    EXPECT_EQ(cpu.gpr[3], 0x2222u) << "the next instruction sees the new one";

    // The same load in game RAM takes effect at once.
    const Snippet g = snippet_load("game_loads");
    cpu_reset(cpu);
    ram_set_word(kData, 0x2222);
    cpu.gpr[4] = kData;
    cpu.gpr[8] = 0x1111;
    run(g, "gl_delay");
    EXPECT_EQ(cpu.gpr[2], 0x2222u);
    EXPECT_EQ(cpu.gpr[3], 0x2222u);
}

// The LWL must merge into the value still on its way from the preceding load, not into the old
// register. Its bytes 0x77 0x88 join the low half 0x3344 of the loaded word; merging with the old
// value would give 0x7788AAAA.
TEST_F(InterpLoadDelay, LwlInTheDelaySlotMergesTheLoadedValue) {
    const Snippet k = snippet_load("kernel_loads");
    ram_set_word(kKData, 0x11223344u);
    ram_set_word(kKData + 4, 0x55667788u);
    cpu.gpr[4] = kKData;
    cpu.gpr[8] = 0xAAAAAAAAu;
    run_kernel(k, "kl_lwl_slot");
    EXPECT_EQ(cpu.gpr[2], 0x77883344u);
}

// A load that would not change its register leaves no pending record, while a different value
// does. Single steps are used so that the record can be read before the next instruction consumes
// it.
TEST_F(InterpLoadDelay, LoadOfTheValueAlreadyHeldArmsNothing) {
    const Snippet k = snippet_load("kernel_loads");
    ram_set_word(kKData, 0x5A5A);
    cpu.gpr[4] = kKData;
    cpu.gpr[8] = 0x5A5A;
    uint32_t next = 0;
    exec_one_fetched(&cpu, k.at("kl_same"), ram_word(k.at("kl_same")), &next);
    // Filled with 9 so that a save which writes nothing cannot pass for an empty record.
    uint32_t rec[4] = {9, 9, 9, 9};
    interp_ld_delay_save(rec);
    EXPECT_EQ(rec[3], 0u);

    ram_set_word(kKData, 0x6B6B);
    exec_one_fetched(&cpu, k.at("kl_same"), ram_word(k.at("kl_same")), &next);
    interp_ld_delay_save(rec);
    // The record holds the register number in rec[0], the loaded value in rec[1] and the pending
    // flag in rec[3]. Saving does not consume it, since the flush below still finds it, writes r8
    // and returns that register's number.
    EXPECT_EQ(rec[0], 8u);
    EXPECT_EQ(rec[1], 0x6B6Bu);
    EXPECT_EQ(rec[2], 0u);
    EXPECT_EQ(rec[3], 1u);
    EXPECT_EQ(interp_ld_delay_flush(cpu.gpr), 8u);
    EXPECT_EQ(cpu.gpr[8], 0x6B6Bu);
}

// A second load into another register lets the first one complete, so the sum reads 0x10 from t0
// and the old 2 from t1. A second load into the same register replaces the first, and its slot
// still sees the original 1.
TEST_F(InterpLoadDelay, ConsecutiveLoadsCommitOrReplace) {
    const Snippet k = snippet_load("kernel_loads");
    ram_set_word(kKData, 0x10);
    ram_set_word(kKData + 4, 0x20);
    cpu.gpr[4] = kKData;
    cpu.gpr[8] = 1;
    cpu.gpr[9] = 2;
    run_kernel(k, "kl_two_diff");
    EXPECT_EQ(cpu.gpr[2], 0x10u + 2u) << "t0 committed, t1 still old in its delay slot";
    EXPECT_EQ(cpu.gpr[3], 0x20u);

    // This clears any pending load between the two halves but must leave RAM alone, as neither the
    // snippet nor the two data words are written again.
    interp_test_reset();
    cpu_reset(cpu);
    cpu.gpr[4] = kKData;
    cpu.gpr[8] = 1;
    run_kernel(k, "kl_two_same");
    EXPECT_EQ(cpu.gpr[2], 1u) << "the first load of the same register is dropped";
    EXPECT_EQ(cpu.gpr[3], 0x20u);
}

struct AddressErrorCase {
    const char* routine;
    uint32_t offset; // BadVaddr - a0
    uint32_t code;   // 4 AdEL, 5 AdES
};

// Each fault is taken with BEV clear and set, which changes only the vector and the BEV bit kept
// in SR. The faulting instruction must have no other effect, hence the known values in v0 and in
// the target word.
TEST_F(InterpExec, MisalignedAccessesRaiseAddressErrors) {
    const Snippet s = snippet_load("exceptions");
    const AddressErrorCase cases[] = {
        {"ex_lw", 1, 4}, {"ex_lh", 1, 4}, {"ex_lhu", 3, 4}, {"ex_sw", 2, 5}, {"ex_sh", 1, 5},
    };
    for (const AddressErrorCase& c : cases) {
        for (bool bev : {false, true}) {
            cpu_reset(cpu);
            ram_set_word(kData, 0x13579BDFu);
            cpu.gpr[2] = 0xD00D;
            cpu.gpr[4] = kData;
            cpu.gpr[5] = 0xFFFFFFFFu;
            // IEc and IM2 are set. Taking the exception shifts the mode stack left by two, so bit
            // 0 moves to bit 2 and 0x401 becomes 0x404.
            cpu.cop0[PSX_COP0_SR] = 0x401u | (bev ? 1u << 22 : 0);
            cpu.cop0[PSX_COP0_CAUSE] = 0x80000070u; // stale BD and code
            EXPECT_EQ(interp_dispatch(&cpu, s.at(c.routine), 0), 1);
            EXPECT_EQ(cpu.pc, bev ? 0xBFC00180u : 0x80000080u) << c.routine;
            EXPECT_EQ(cpu.cop0[8], kData + c.offset) << c.routine;
            EXPECT_EQ(cpu.cop0[PSX_COP0_EPC], s.at(c.routine)) << c.routine;
            EXPECT_EQ(cpu.cop0[PSX_COP0_CAUSE], c.code << 2) << c.routine;
            EXPECT_EQ(cpu.cop0[PSX_COP0_SR], 0x404u | (bev ? 1u << 22 : 0)) << c.routine;
            EXPECT_EQ(cpu.gpr[2], 0xD00Du) << c.routine << ": no load result";
            EXPECT_EQ(ram_word(kData), 0x13579BDFu) << c.routine << ": no store";
        }
    }
}

TEST_F(InterpExec, MisalignedJumpTargetFaultsOnTheFetchAfterItsDelaySlot) {
    // the processor writes the link and runs the delay slot; fetching the
    // target raises AdEL with EPC and BadVaddr both the target
    const Snippet s = snippet_load("exceptions");
    for (const char* routine : {"ex_jr", "ex_jalr"}) {
        cpu_reset(cpu);
        // Aligned to two bytes but not four, which makes the instruction fetch fault.
        cpu.gpr[4] = 0x80100002u;
        EXPECT_EQ(interp_dispatch(&cpu, s.at(routine), 0), 1);
        EXPECT_EQ(cpu.pc, 0x80000080u) << routine;
        EXPECT_EQ(cpu.cop0[8], 0x80100002u) << routine;
        EXPECT_EQ(cpu.cop0[PSX_COP0_EPC], 0x80100002u) << routine;
        // The whole Cause is compared, so BD must be clear: by now the jump and its slot are
        // complete and the fault belongs to the target.
        EXPECT_EQ(cpu.cop0[PSX_COP0_CAUSE], 4u << 2) << routine;
        EXPECT_EQ(cpu.gpr[3], 7u) << routine << ": the delay slot runs";
        const bool link = std::string(routine) == "ex_jalr";
        // The link points past the jump and its delay slot; JR leaves r31 alone.
        EXPECT_EQ(cpu.gpr[31], link ? s.at(routine) + 8 : kReturnPc) << routine;
    }
}

TEST_F(InterpExec, AddressErrorInADelaySlotNamesTheBranch) {
    const Snippet s = snippet_load("exceptions");
    cpu.gpr[4] = kData;
    EXPECT_EQ(interp_dispatch(&cpu, s.at("ex_slot_branch"), 0), 1);
    EXPECT_EQ(cpu.pc, 0x80000080u) << "the vector, not the branch target";
    // The fault occurs 4 bytes later, in the slot, but returning there would lose the branch, so
    // EPC names the branch itself.
    EXPECT_EQ(cpu.cop0[PSX_COP0_EPC], s.at("ex_slot_branch"));
    // BD with BT: the branch was taken; TAR is its target
    EXPECT_EQ(cpu.cop0[PSX_COP0_CAUSE], 0xC0000000u | (4u << 2));
    EXPECT_EQ(cpu.cop0[6], s.at("ex_slot_branch") + 12);
    EXPECT_EQ(cpu.cop0[8], kData + 1);
}

TEST_F(InterpExec, Cop0MovesAndRfe) {
    const Snippet s = snippet_load("exceptions");
    cpu.cop0[PSX_COP0_EPC] = 0x80012345u;
    cpu.cop0[PSX_COP0_CAUSE] = 0x0000007Cu;
    // With IEc and the mask bits clear, the software interrupt bits that the Cause write sets stay
    // pending without being taken.
    cpu.gpr[4] = 0x00000010u;             // SR, interrupts off
    cpu.gpr[5] = 0xFFFFFFFFu;             // Cause: only bits 8 and 9 take it
    run(s, "cop0_moves");
    EXPECT_EQ(cpu.gpr[2], 0x10u);
    // The earlier code bits 0x7C survive and the write adds only 0x300.
    EXPECT_EQ(cpu.gpr[3], 0x0000037Cu);
    EXPECT_EQ(cpu.cop0[PSX_COP0_CAUSE], 0x0000037Cu);
    EXPECT_EQ(cpu.gpr[8], 0x80012345u);

    cpu_reset(cpu);
    // RFE copies bits 5 to 2 into bits 3 to 0 and keeps bits 5 and 4: 0x3C becomes 0x3F, with the
    // mask bits above unchanged.
    cpu.cop0[PSX_COP0_SR] = 0x0000FF3Cu; // KUo/IEo/KUp/IEp set, current clear
    run(s, "cop0_rfe");
    EXPECT_EQ(cpu.cop0[PSX_COP0_SR], 0x0000FF3Fu);
}

// The 9 in v1 is written after the SYSCALL, so execution must resume 4 bytes past it; resuming at
// the SYSCALL would only repeat it.
TEST_F(InterpExec, SyscallCriticalSectionsContinueAfterTheInstruction) {
    const Snippet s = snippet_load("exceptions");
    cpu.cop0[PSX_COP0_SR] = 0x401u;
    cpu.gpr[4] = 1; // enter critical section
    run(s, "ex_syscall");
    EXPECT_EQ(cpu.gpr[2], 1u) << "old IEc";
    EXPECT_EQ(cpu.cop0[PSX_COP0_SR] & 1u, 0u);
    EXPECT_EQ(cpu.gpr[3], 9u) << "continued after the SYSCALL";

    cpu_reset(cpu);
    cpu.gpr[4] = 2; // exit critical section
    run(s, "ex_syscall");
    EXPECT_EQ(cpu.cop0[PSX_COP0_SR] & 0x401u, 0x401u);
    EXPECT_EQ(cpu.gpr[3], 9u);
}

TEST_F(InterpExec, BreakIsFatalAndReportsItsPcAndCode) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const Snippet s = snippet_load("exceptions");
    const std::string crash = psx_exe_relative("psx_crash.txt");
    // An old report would otherwise be read as the result of this run. The fatal call happens in a
    // child process, so the file is how its message reaches the parent.
    remove(crash.c_str());
    EXPECT_DEATH(interp_dispatch(&cpu, s.at("ex_break"), 0), "");
    std::ifstream in(crash);
    std::string line;
    std::getline(in, line);
    char expect[64];
    snprintf(expect, sizeof expect, "BREAK @ PC=0x%08X, code=0x01400", s.at("ex_break")); // "break 5": code field 5 << 10
    EXPECT_EQ(line, expect);
}

} // namespace
