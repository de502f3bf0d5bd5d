// Function discovery on small hand-assembled images: entries, tail jumps,
// function ends, second entries, return points and function pointers.
#include <gtest/gtest.h>

#include <cstring>

#include "cg_emit.h"
#include "cg_program.h"

namespace {

// encoders for the few instructions the images need
uint32_t jal(uint32_t t) { return 0x0C000000u | ((t >> 2) & 0x03FFFFFFu); }
uint32_t j(uint32_t t) { return 0x08000000u | ((t >> 2) & 0x03FFFFFFu); }
uint32_t beq(unsigned rs, unsigned rt, int off) { return 0x10000000u | rs << 21 | rt << 16 | (uint16_t(off) & 0xFFFF); }
uint32_t bne(unsigned rs, unsigned rt, int off) { return 0x14000000u | rs << 21 | rt << 16 | (uint16_t(off) & 0xFFFF); }
uint32_t addiu(unsigned rt, unsigned rs, int imm) { return 0x24000000u | rs << 21 | rt << 16 | (uint16_t(imm) & 0xFFFF); }
uint32_t lui(unsigned rt, uint32_t imm) { return 0x3C000000u | rt << 16 | (imm & 0xFFFF); }
constexpr uint32_t jr_ra = 0x03E00008u, nop = 0;

CgImage image(uint32_t base, const std::vector<uint32_t>& words)
{
    CgImage im;
    im.base = base;
    im.entry = base;
    im.bytes.resize(words.size() * 4);
    std::memcpy(im.bytes.data(), words.data(), im.bytes.size());
    return im;
}

std::vector<uint32_t> entries(const CgProgram& p)
{
    std::vector<uint32_t> v;
    for (const CgFunction& f : p.functions)
        v.push_back(f.entry);
    return v;
}

const uint32_t B = 0x10000;

TEST(CodegenAnalysis, EntriesAreTheEntryPointCallTargetsAndTailJumps)
{
    // 0: jal 0x20; nop; j 0x10 (inside: loop); nop; [0x10] j 0x30 (tail); nop; nop; nop
    // 0x20: jr ra; nop; nop; nop; 0x30: jr ra; nop; then data
    std::vector<uint32_t> w = {jal(B + 0x20), nop, j(B + 0x10), nop, j(B + 0x30), nop, nop, nop,
                               jr_ra, nop, nop, nop, jr_ra, nop, 0xFFFFFFFF, 0x12345678};
    const CgProgram p = cg_analyse(image(B, w));
    EXPECT_EQ(entries(p), (std::vector<uint32_t>{B, B + 0x20, B + 0x30}));
    // the last function stops after its last reached word: data stays out
    EXPECT_EQ(p.functions.back().end, B + 0x38);
    EXPECT_EQ(p.functions[0].end, B + 0x20);
    EXPECT_EQ(p.functions[0].resumes, (std::vector<uint32_t>{B + 8}));
    // the body falls into data: that address gets an unknown-entry stub
    EXPECT_EQ(p.stubs, (std::vector<uint32_t>{B + 0x38}));
}

TEST(CodegenAnalysis, ABranchAcrossACallTargetMakesASecondEntry)
{
    // 0: jal 0x30; nop; jal 0x38; nop; jr ra; nop
    // 0x30: beq a0, zero, 0x40 (over the call target 0x38); nop; addiu; addiu; jr ra; nop
    std::vector<uint32_t> v = {jal(B + 0x30), nop, jal(B + 0x38), nop, jr_ra, nop, nop, nop,
                               nop, nop, nop, nop, beq(4, 0, 3), nop, addiu(2, 2, 1), addiu(2, 2, 2),
                               jr_ra, nop};
    const CgProgram p = cg_analyse(image(B, v));
    ASSERT_EQ(entries(p), (std::vector<uint32_t>{B, B + 0x30}));
    EXPECT_EQ(p.functions[1].aliases, (std::vector<uint32_t>{B + 0x38}));
    EXPECT_EQ(p.functions[1].end, B + 0x48);
    const std::string text = cg_emit_function(p, p.functions[1]);
    EXPECT_NE(text.find("psx_alias_body_00010030(CPUState* ctx, uint32_t entry)"), std::string::npos);
    EXPECT_NE(text.find("void func_00010038(CPUState* ctx)"), std::string::npos);
    EXPECT_NE(text.find("g_psx_last_fn_entry = 0x00010038u;"), std::string::npos);
}

TEST(CodegenAnalysis, JumpTableBelowEveryEntryIsNotFollowed)
{
    // The entry function branches back to code below it that ends in a
    // switch jump; no function holds that code, so its table (pointing at
    // the unreached word 0) gives no cases.
    constexpr uint32_t addu_t1_t1_a0 = 0x01244821u, lw_t0_0_t1 = 0x8D280000u, jr_t0 = 0x01000008u;
    std::vector<uint32_t> w = {nop, nop, lui(9, (B + 0x34) >> 16), addiu(9, 9, (B + 0x34) & 0xFFFF),
                               addu_t1_t1_a0, lw_t0_0_t1, jr_t0, nop,
                               beq(0, 0, -7), nop, jr_ra, nop,
                               0x12345678u /* data, so the table does not look like code */, B, 0};
    CgImage im = image(B, w);
    im.entry = B + 0x20;
    const CgProgram p = cg_analyse(im);
    EXPECT_EQ(entries(p), (std::vector<uint32_t>{B + 0x20}));
    EXPECT_TRUE(p.reached.count(B + 0x18)) << "the jump is reached";
    EXPECT_FALSE(p.reached.count(B)) << "its table is not followed";
    for (const CgFunction& f : p.functions)
        EXPECT_TRUE(f.jump_tables.empty());
    // The smallest such image (jr t0 / nop / beq back by 3 / nop / jr ra /
    // nop, entry at word 2) analyses and emits.
    CgImage small = image(B, {jr_t0, nop, beq(0, 0, -3), nop, jr_ra, nop});
    small.entry = B + 8;
    const CgProgram q = cg_analyse(small);
    EXPECT_EQ(entries(q), (std::vector<uint32_t>{B + 8}));
    EXPECT_FALSE(cg_emit_function(q, q.functions[0]).empty());
}

// The generator reads PS-X EXE headers by the runtime parser's word rule,
// with its message.
TEST(CodegenAnalysis, ExeHeadersFollowTheRuntimeWordRule)
{
    const struct {
        uint32_t entry, load, size;
        std::string error;
    } cases[] = {
        {0x80010004, 0x80010002, 0x800,
         "Load address 0x80010002, text size 0x800 and entry point 0x80010004 must be word aligned "
         "(multiples of 4)"},
        {0x80010000, 0x80010000, 0x7FE,
         "Load address 0x80010000, text size 0x7FE and entry point 0x80010000 must be word aligned "
         "(multiples of 4)"},
        {0x80010001, 0x80010000, 0x800,
         "Load address 0x80010000, text size 0x800 and entry point 0x80010001 must be word aligned "
         "(multiples of 4)"},
        {0x80010000, 0x80010000, 0, "empty text (size 0 in the header)"},
        {0x80010010, 0x80010000, 0x800, ""},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> file(2048 + 0x800, 0);
        std::memcpy(file.data(), "PS-X EXE", 8);
        for (int i = 0; i < 4; i++) {
            file[0x10 + i] = uint8_t(c.entry >> (8 * i));
            file[0x18 + i] = uint8_t(c.load >> (8 * i));
            file[0x1C + i] = uint8_t(c.size >> (8 * i));
        }
        CgImage im;
        std::string error;
        EXPECT_EQ(cg_image_from_exe_bytes(file, im, error), c.error.empty()) << c.error;
        EXPECT_EQ(error, c.error);
    }
}

TEST(CodegenAnalysis, AddressLoadedAfterAReturnIsAFunctionPointer)
{
    // 0: lui t9, hi; addiu t9, t9, lo(0x18); jalr t9; nop; jr ra; nop
    // 0x18: jr ra (previous function ended with jr ra at 0x10)
    std::vector<uint32_t> w = {lui(25, (B + 0x18) >> 16), addiu(25, 25, (B + 0x18) & 0xFFFF),
                               0x0320F809u /* jalr t9 */, nop, jr_ra, nop, jr_ra, nop};
    const CgProgram p = cg_analyse(image(B, w));
    EXPECT_EQ(entries(p), (std::vector<uint32_t>{B, B + 0x18}));
    EXPECT_EQ(p.functions[0].resumes, (std::vector<uint32_t>{B + 0x10}));
}

TEST(CodegenAnalysis, BlockCountsAndExitsInTheEmittedText)
{
    // 0: addiu; bne a0, zero, -1 (loop to 0); addiu; jr ra; nop
    std::vector<uint32_t> w = {addiu(4, 4, -1), bne(4, 0, -2), nop, jr_ra, nop};
    const CgProgram p = cg_analyse(image(B, w));
    ASSERT_EQ(p.functions.size(), 1u);
    const std::string t = cg_emit_function(p, p.functions[0]);
    // function without return points: entry marker before the depth increment, no resume switch
    EXPECT_LT(t.find("g_psx_last_fn_entry"), t.find("g_psx_cyc_bb_defer += 1"));
    EXPECT_EQ(t.find("ctx->pc;"), std::string::npos);
    EXPECT_NE(t.find("psx_slice_block_impl(ctx, 0x00010000u, 3, 0)"), std::string::npos);
    EXPECT_NE(t.find("psx_slice_block_impl(ctx, 0x0001000Cu, 2, 0)"), std::string::npos);
    EXPECT_NE(t.find("goto L_00010000;"), std::string::npos);
    EXPECT_NE(t.find("psx_check_interrupts_at(ctx, 0x0001000Cu);"), std::string::npos);
}

} // namespace
