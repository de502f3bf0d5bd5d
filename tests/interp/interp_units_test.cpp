// Shared decoder tables, the lock-step load/store trace and the saved form
// of the interpreter's load-delay slot.
#include <gtest/gtest.h>

#include "overlay/overlay_services.h"
#include "psx_mips_decoder.h"

namespace {

// Bit n of mask stands for general register n.
struct MaskCase {
    uint32_t word;
    uint32_t mask;
    const char* what;
};

// Traced for 0x00221821: rs = 1, rt = 2 and rd = 3, so the mask is 0xE. Bit 0 never appears,
// because r0 cannot change. A load counts its base only and leaves out the register it fills,
// while a store counts both registers.
TEST(MipsDecoder, StepMasksFollowTheRoleTables) {
    const MaskCase cases[] = {
        {0x00221821u, (1u << 1) | (1u << 2) | (1u << 3), "addu v1,at,v0: rs+rt+rd"},
        {0x00041080u, (1u << 4) | (1u << 2), "sll v0,a0,2: rt+rd"},
        {0x03E00008u, 1u << 31, "jr ra: rs (rd = 0 dropped)"},
        {0x0320F809u, (1u << 25) | (1u << 31), "jalr t9: rs+rd"},
        {0x00001010u, 1u << 2, "mfhi v0: rd"},
        {0x00850018u, (1u << 4) | (1u << 5), "mult a0,a1: rs+rt"},
        {0x0C000000u, 1u << 31, "jal: writes r31"},
        {0x04910000u, (1u << 4) | (1u << 31), "bgezal a0: rs + r31"},
        {0x04800000u, 1u << 4, "bltz a0: rs"},
        {0x3C081234u, 1u << 8, "lui t0: rt"},
        {0x8C880004u, 1u << 4, "lw t0,4(a0): base only"},
        {0xAC880004u, (1u << 4) | (1u << 8), "sw t0,4(a0): rs+rt"},
        {0x24000001u, 0, "addiu zero,zero,1: bit 0 cleared"},
        {0x4802F800u, 0, "mfc2: coprocessor forms use none"},
        {0x0000000Cu, 0, "syscall: none"},
        {0x01408008u, 1u << 10, "jr t2 with rd = 16: rs only"},
    };
    for (const MaskCase& c : cases) EXPECT_EQ(mips_step_mask(c.word), c.mask) << c.what;
}

// The register a word writes is what a load in flight to it loses to: only
// fields the instruction really writes count, never an unused one.
TEST(MipsDecoder, OnlyWrittenFieldsAreDestinations) {
    // A dest of 0 covers both an instruction that writes no register and one that names r0. The
    // first and third words differ only in the function field: both carry 16 in rd, but jr (8)
    // ignores it and jalr (9) writes it.
    struct Case {
        uint32_t word, dest;
        const char* what;
    } cases[] = {
        {0x01408008u, 0, "jr t2 with rd = 16"},
        {0x0140F809u, 31, "jalr t2 (rd = ra)"},
        {0x01408009u, 16, "jalr s0, t2"},
        {0x19100003u, 0, "blez t0 with rt = 16"},
        {0x1D100003u, 0, "bgtz t0 with rt = 16"},
        {0x3E101234u, 16, "lui s0 with rs = 16"},
        {0x0000800Cu, 0, "syscall with code bits in rd"},
        {0x0000800Du, 0, "break with code bits in rd"},
        {0x01008011u, 0, "mthi t0 with rd = 16"},
        {0x01108018u, 0, "mult t0, s0 with rd = 16"},
        {0xAE100000u, 0, "sw s0"},
        {0x40107000u, 16, "mfc0 s0, epc"},
        {0x40906000u, 0, "mtc0 s0, sr"},
        {0xCA100000u, 0, "lwc2 with rt = 16"},
        {0x8E100000u, 16, "lw s0"},
        {0x00108000u, 16, "sll s0, s0, 0"},
    };
    for (const Case& c : cases) EXPECT_EQ(mips_gpr_dest(c.word), c.dest) << c.what;
}

// Works from both sides: the number of accepted functions equals the list's 28 entries, and each
// entry is accepted, so no function outside the list can be.
TEST(MipsDecoder, CheapDecodabilityAcceptsOnlyListedForms) {
    const uint32_t special_ok[] = {0, 2, 3, 4, 6, 7, 8, 9, 12, 13, 16, 17, 18, 19, 24, 25, 26, 27,
                                   32, 33, 34, 35, 36, 37, 38, 39, 42, 43};
    int accepted = 0;
    // A bare f below 64 is a complete SPECIAL word, since the opcode in the top six bits is 0 and
    // the function is the low six bits.
    for (uint32_t f = 0; f < 64; ++f) accepted += mips_cheap_decodable(f);
    EXPECT_EQ(accepted, (int)(sizeof special_ok / sizeof special_ok[0]));
    for (uint32_t f : special_ok) EXPECT_TRUE(mips_cheap_decodable(f)) << f;
    // This check is narrower than mips_classify, which takes each of the 32 rt values as a branch.
    // Here only the four architected forms, rt = 0, 1, 16 and 17, pass.
    for (uint32_t rt = 0; rt < 32; ++rt)
        EXPECT_EQ(mips_cheap_decodable(0x04000000u | (rt << 16)), rt == 0 || rt == 1 || rt == 16 || rt == 17) << rt;
    EXPECT_TRUE(mips_cheap_decodable(0x48000000u));  // COP2
    EXPECT_TRUE(mips_cheap_decodable(0xE8000000u));  // SWC2
    EXPECT_FALSE(mips_cheap_decodable(0x44000000u)); // COP1
    EXPECT_FALSE(mips_cheap_decodable(0xFFFFFFFFu));
    EXPECT_FALSE(mips_cheap_decodable(0x9C000000u)); // 0x27
}

// Encodings the R3000A lacks raise the Reserved Instruction exception
// (INVALID); those of coprocessors with nothing attached depend on SR.CUn.
TEST(MipsDecoder, UnusedEncodingsAreReservedOrAbsentCoprocessors) {
    // Several pairs differ in one field only, which shows what decides the class: 0x42000010 and
    // 0x42000001 are both COP0 commands, yet function 0x10 is rfe and function 1 is refused.
    const struct Case {
        uint32_t word;
        MipsClass cls;
        const char* what;
    } cases[] = {
        {0x00000001u, MIPS_CLASS_INVALID, "SPECIAL function 0x01"},
        {0x0000003Fu, MIPS_CLASS_INVALID, "SPECIAL function 0x3F"},
        {0x7C0410A0u, MIPS_CLASS_INVALID, "wsbh v0, a0 (SPECIAL3, MIPS32r2)"},
        {0x50000000u, MIPS_CLASS_INVALID, "opcode 0x14 (beql, MIPS II)"},
        {0x9C000000u, MIPS_CLASS_INVALID, "opcode 0x27"},
        {0xBC000000u, MIPS_CLASS_INVALID, "opcode 0x2F (cache)"},
        {0xD0000000u, MIPS_CLASS_INVALID, "opcode 0x34"},
        {0xFFFFFFFFu, MIPS_CLASS_INVALID, "opcode 0x3F"},
        {0x40027000u, MIPS_CLASS_COP0, "mfc0 v0, epc"},
        {0x42000010u, MIPS_CLASS_COP0, "rfe"},
        {0x40420000u, MIPS_CLASS_INVALID, "cfc0: no control registers"},
        {0x40C20000u, MIPS_CLASS_INVALID, "ctc0"},
        {0x41000000u, MIPS_CLASS_INVALID, "bc0f"},
        {0x42000001u, MIPS_CLASS_INVALID, "tlbr: no TLB"},
        {0x48020000u, MIPS_CLASS_COP2, "mfc2"},
        {0x4A180001u, MIPS_CLASS_COP2, "GTE command"},
        {0x48200000u, MIPS_CLASS_INVALID, "COP2 rs = 1"},
        {0x49000000u, MIPS_CLASS_INVALID, "bc2f"},
        {0x44000000u, MIPS_CLASS_COP_ABSENT, "COP1"},
        {0x4C000000u, MIPS_CLASS_COP_ABSENT, "COP3"},
        {0xC0000000u, MIPS_CLASS_COP_ABSENT, "lwc0"},
        {0xC4000000u, MIPS_CLASS_COP_ABSENT, "lwc1"},
        {0xCC000000u, MIPS_CLASS_COP_ABSENT, "lwc3"},
        {0xE0000000u, MIPS_CLASS_COP_ABSENT, "swc0"},
        {0xE4000000u, MIPS_CLASS_COP_ABSENT, "swc1"},
        {0xEC000000u, MIPS_CLASS_COP_ABSENT, "swc3"},
        {0xC8000000u, MIPS_CLASS_COP2_MEM, "lwc2"},
    };
    for (const Case& c : cases) EXPECT_EQ(mips_classify(c.word), c.cls) << c.what;
}

TEST(MipsDecoder, ClassesAndControlTransfers) {
    // the processor decodes two bits of a REGIMM rt: every value branches,
    // bit 0 picks BGEZ, and only rt & 0x1E == 0x10 links
    for (uint32_t rt = 0; rt < 32; ++rt) {
        // rs is fixed at 5, so bit 5 belongs in each step mask and bit 31 is added only for the
        // linking forms.
        const uint32_t w = 0x04000000u | (rt << 16) | (5u << 21);
        const bool links = (rt & 0x1Eu) == 0x10u;
        EXPECT_EQ(mips_classify(w), MIPS_CLASS_BRANCH) << rt;
        // The kind folds the 32 rt values into four. For example, rt = 0x11 gives 0x11, while rt =
        // 0x13 fails the link test (0x13 & 0x1E = 0x12) and gives plain 1.
        EXPECT_EQ(mips_regimm_kind(w), (links ? 0x10u : 0u) | (rt & 1u)) << rt;
        EXPECT_EQ(mips_step_mask(w), (1u << 5) | (links ? 1u << 31 : 0u)) << rt;
        EXPECT_EQ(mips_gpr_dest(w), links ? 31u : 0u) << rt;
    }
    EXPECT_TRUE(mips_is_control_transfer(0x10000001u));
    EXPECT_TRUE(mips_is_control_transfer(0x00800009u));
    EXPECT_FALSE(mips_is_control_transfer(0x0000000Cu));
    // The offset counts words from the delay slot: 0x80100004 + (-1 * 4) = 0x80100000, a branch to
    // itself.
    EXPECT_EQ(mips_branch_target(0x80100000u, 0x1000FFFFu), 0x80100000u);
    // The jump sits in the last word of its 256 MiB region, so its delay slot is at 0x90000000.
    // The top four bits come from there, and the index 4 adds 0x10.
    EXPECT_EQ(mips_jump_target(0x8FFFFFFCu, 0x08000004u), 0x90000010u) << "region of the delay slot";
}

// One recording serves three replays: an exact one, one with wrong written values and one with a
// wrong read address. Each replay has to be ended before the next begins, and the end call returns
// 1 only for a full match.
TEST(Lockstep, RecordedTraceReplaysAndReportsTheFirstMismatch) {
    ASSERT_EQ(ls_shadow_record_begin(), 1);
    EXPECT_EQ(ls_read_hook(0x80001000u, 4, 0x1111u), 0x1111u);
    ls_write_hook(0x80001004u, 2, 0x22u);
    ls_write_hook(0x80001008u, 4, 0x33u);
    uint32_t count = 0;
    // Starts at 1 so that the 0 expected below proves the call wrote it.
    int32_t saw = 1;
    ASSERT_EQ(ls_shadow_record_end(&count, &saw), 1);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(saw, 0);

    // Exact replay: reads come from the trace even if memory now differs.
    ASSERT_EQ(ls_shadow_replay_begin(), 1);
    // The value passed in is what memory holds now. Replay ignores it and returns the recorded
    // 0x1111, so the code being replayed sees the same input as during recording.
    EXPECT_EQ(ls_read_hook(0x80001000u, 4, 0xDEADu), 0x1111u);
    ls_write_hook(0x80001004u, 2, 0x22u);
    ls_write_hook(0x80001008u, 4, 0x33u);
    // kind starts at 9 for the same reason: the 0 for no mismatch must have been written by the
    // call.
    uint32_t consumed = 0, kind = 9, pc = 0, addr = 0, exp = 0, act = 0;
    EXPECT_EQ(ls_shadow_replay_end(&consumed, &kind, &pc, &addr, &exp, &act), 1);
    EXPECT_EQ(consumed, 3u);
    EXPECT_EQ(kind, 0u);

    // A different written value: kind 3, first difference only.
    ASSERT_EQ(ls_shadow_replay_begin(), 1);
    ls_read_hook(0x80001000u, 4, 0);
    // This write and the next both differ from the trace. Only this one may be reported, so
    // address and values must be those of 0x80001004.
    ls_write_hook(0x80001004u, 2, 0x99u);
    ls_write_hook(0x80001008u, 4, 0x98u);
    EXPECT_EQ(ls_shadow_replay_end(&consumed, &kind, &pc, &addr, &exp, &act), 0);
    EXPECT_EQ(kind, 3u);
    EXPECT_EQ(addr, 0x80001004u);
    // exp carries the value the replayed code produced, and act the one in the recording.
    EXPECT_EQ(exp, 0x99u);
    EXPECT_EQ(act, 0x22u);

    // Wrong read address: kind 1, read returns 0.
    ASSERT_EQ(ls_shadow_replay_begin(), 1);
    // With the address wrong, neither the recorded value nor the 7 passed in is returned. The two
    // addresses then take the places of the values in exp and act.
    EXPECT_EQ(ls_read_hook(0x80002000u, 4, 7), 0u);
    EXPECT_EQ(ls_shadow_replay_end(&consumed, &kind, &pc, &addr, &exp, &act), 0);
    EXPECT_EQ(kind, 1u);
    EXPECT_EQ(exp, 0x80002000u);
    EXPECT_EQ(act, 0x80001000u);
    // A failed replay must also switch the mode off, or later loads and stores would still be
    // compared with the trace.
    EXPECT_EQ(g_ls_mode, LS_MODE_OFF);
    EXPECT_EQ(g_ls_replay_active, 0);
}

// A trace that cannot be complete must not be replayed. Each way of spoiling it makes the record
// end return 0 and the next replay begin refuse.
TEST(Lockstep, OverflowAndUnreplayableWritesPreventReplay) {
    ASSERT_EQ(ls_shadow_record_begin(), 1);
    // One write more than the trace holds: 65536 are kept, the last is dropped, and the count
    // stays at the capacity.
    for (uint32_t i = 0; i < 65537; ++i) ls_write_hook(i * 4, 4, i);
    uint32_t count = 0;
    EXPECT_EQ(ls_shadow_record_end(&count, nullptr), 0);
    EXPECT_EQ(count, 65536u);
    EXPECT_EQ(ls_shadow_replay_begin(), 0);

    ASSERT_EQ(ls_shadow_record_begin(), 1);
    ls_shadow_record_unreplayable();
    // Both output pointers may be null.
    EXPECT_EQ(ls_shadow_record_end(nullptr, nullptr), 0);
    EXPECT_EQ(ls_shadow_replay_begin(), 0);

    // An end without a begin must leave the depth at 0. If it went negative, the begin and end
    // pair that follows would not return to 0.
    EXPECT_EQ(ls_suppress_end(), 0) << "never below 0";
    ls_suppress_begin();
    EXPECT_EQ(ls_suppress_end(), 0);
}

// The saved form is four words, the first being the register number and the second the value
// waiting for it. Flush writes the value and returns the register number, discard drops it, and
// after either one the slot is empty.
TEST(LoadDelaySlot, SaveRestoreAndFlush) {
    const uint32_t rec[4] = {7, 0xABCDu, 1, 1};
    interp_ld_delay_restore(rec);
    uint32_t out[4] = {};
    interp_ld_delay_save(out);
    EXPECT_EQ(out[0], 7u);
    EXPECT_EQ(out[1], 0xABCDu);
    EXPECT_EQ(out[2], 1u);
    EXPECT_EQ(out[3], 1u);
    uint32_t regs[32] = {};
    // A dirty r0 shows that flush also puts the register back to zero.
    regs[0] = 5;
    EXPECT_EQ(interp_ld_delay_flush(regs), 7u);
    EXPECT_EQ(regs[7], 0xABCDu);
    EXPECT_EQ(regs[0], 0u);
    EXPECT_EQ(interp_ld_delay_flush(regs), 0u) << "disarmed";
    // The slot is armed again first, since a discard on the slot emptied by the flush would prove
    // nothing.
    interp_ld_delay_restore(rec);
    interp_ld_delay_discard();
    interp_ld_delay_save(out);
    EXPECT_EQ(out[0] | out[1] | out[2] | out[3], 0u);
}

} // namespace
