// Function discovery on small hand-assembled images: entries, tail jumps,
// function ends, second entries, return points and function pointers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>

#include "cg_emit.h"
#include "cg_line_held.h"
#include "cg_program.h"
#include "psx_body.h"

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
    // function without return points: entry marker before the start (which moves the depth), no resume switch
    EXPECT_LT(t.find("g_psx_last_fn_entry"), t.find("psx_body_start("));
    EXPECT_EQ(t.find("ctx->pc;"), std::string::npos);
    // each block's length for a precise slice, the loop's transfer checked
    // for interrupts at the way it takes (the way out with the fetch its
    // block leaves to the full path)
    EXPECT_NE(t.find("psx_body_block(ctx, &b, pf, 0x00010000u, 3)"), std::string::npos);
    EXPECT_NE(t.find("psx_body_xfer(ctx, &b, pf, c ? 0x00010000u : 0x0001000Cu, c ? 3u : 0x80000002u)"),
              std::string::npos);
    EXPECT_NE(t.find("goto L_00010000;"), std::string::npos);
}

// Each call hands on the number its return point's row has in the table
// the dispatch file registers, so the step back finds it with no lookup,
// and the point's resume value, so that it goes on there itself.
TEST(CodegenAnalysis, ACallHandsOnItsReturnPointsRowNumberAndResumeValue)
{
    // 0: f calls g, h and g again; 0x40: g calls h; 0x60: h
    const std::vector<uint32_t> w = {jal(B + 0x40), nop, jal(B + 0x60), nop, jal(B + 0x40), nop, jr_ra, nop,
                                     0, 0, 0, 0, 0, 0, 0, 0,
                                     jal(B + 0x60), nop, jr_ra, nop, 0, 0, 0, 0,
                                     jr_ra, nop};
    const CgProgram p = cg_analyse(image(B, w));
    ASSERT_EQ(entries(p), (std::vector<uint32_t>{B, B + 0x40, B + 0x60}));
    // the table's rows in their order
    const std::string all = cg_emit_dispatch_file(p);
    const size_t from = all.find("k_psx_game_dispatch[] = {");
    ASSERT_NE(from, std::string::npos);
    const std::string d = all.substr(from, all.find("};", from) - from);
    std::vector<uint32_t> rows;
    for (size_t at = 0; (at = d.find("\n    {0x", at)) != std::string::npos; ++at)
        rows.push_back(uint32_t(std::stoul(d.substr(at + 6, 10), nullptr, 16)));
    ASSERT_EQ(rows, (std::vector<uint32_t>{B, B + 8, B + 0x10, B + 0x18, B + 0x40, B + 0x48, B + 0x60}));
    for (const CgFunction& f : p.functions) {
        const std::string t = cg_emit_function(p, f);
        // with the return point's resume value above the number
        std::multiset<uint64_t> handed, want;
        const std::string call = "psx_body_call_at(ctx, &b, pf, (uintptr_t)&";
        for (size_t at = 0; (at = t.find(call, at)) != std::string::npos; ++at) {
            const size_t n = t.find(", tk, ", at) + 6;
            handed.insert(std::stoull(t.substr(n), nullptr, 16));
        }
        for (uint32_t r : f.resumes)
            want.insert((uint64_t)r << 32 | uint64_t(std::find(rows.begin(), rows.end(), r) - rows.begin()));
        EXPECT_EQ(handed, want) << std::hex << f.entry;
    }
}

// Switch jumps in the forms the compiler emits: the table address built
// across unrelated instructions, kept in a saved register across a call,
// or with its low half in the load's offset.
uint32_t sltiu(unsigned rt, unsigned rs, unsigned imm) { return 0x2C000000u | rs << 21 | rt << 16 | (imm & 0xFFFF); }
uint32_t sll(unsigned rd, unsigned rt, unsigned sa) { return rt << 16 | rd << 11 | sa << 6; }
uint32_t addu(unsigned rd, unsigned rs, unsigned rt) { return rs << 21 | rt << 16 | rd << 11 | 0x21; }
uint32_t lw(unsigned rt, int off, unsigned rs) { return 0x8C000000u | rs << 21 | rt << 16 | (uint16_t(off) & 0xFFFF); }
uint32_t sw(unsigned rt, int off, unsigned rs) { return 0xAC000000u | rs << 21 | rt << 16 | (uint16_t(off) & 0xFFFF); }
uint32_t jr(unsigned rs) { return rs << 21 | 8; }
uint32_t hi16(uint32_t a) { return (a + 0x8000) >> 16; }
int lo16(uint32_t a) { return int16_t(a & 0xFFFF); }

// Three cases after the jump, each returning (so each looks like the start
// of a function), the default, a leaf function at 0xE0, then the table and
// one more code address that the bound leaves out.
constexpr uint32_t kLeaf = B + 0xE0;
std::vector<uint32_t> cases_and_table(std::vector<uint32_t> w, uint32_t table)
{
    const uint32_t first = B + uint32_t(w.size()) * 4;
    for (int c = 0; c < 3; c++) {
        w.push_back(jr_ra);
        w.push_back(addiu(2, 0, c + 1));
    }
    w.push_back(jr_ra); // the default
    w.push_back(nop);
    while (B + w.size() * 4 < kLeaf)
        w.push_back(0x12345678u);
    w.push_back(jr_ra);
    w.push_back(nop);
    while (B + w.size() * 4 < table)
        w.push_back(0x12345678u);
    for (int c = 0; c < 3; c++)
        w.push_back(first + 8 * c);
    w.push_back(first); // past the bound: a case address, but not a fourth case
    w.push_back(0x12345678u);
    return w;
}

TEST(CodegenAnalysis, SwitchFormsOfTheCompilerBecomeSwitches)
{
    const uint32_t T = B + 0x100;
    const struct {
        const char* form;
        std::vector<uint32_t> code; // ends with the jump and its delay slot
    } forms[] = {
        {"lui in the bound check's delay slot, unrelated instructions between",
         {sltiu(3, 4, 3), beq(3, 0, 15), lui(2, hi16(T)), sll(4, 4, 2), addiu(2, 2, lo16(T)), sw(18, 24, 29),
          addu(2, 2, 4), lw(3, 0, 2), addiu(29, 29, -24), jr(3), nop}},
        {"base kept in a saved register across a call",
         {lui(20, hi16(T)), addiu(20, 20, lo16(T)), jal(kLeaf), nop, sltiu(3, 2, 3), beq(3, 0, 12), sll(2, 2, 2),
          addu(2, 20, 2), lw(2, 0, 2), nop, jr(2), nop}},
        {"base kept in a temporary across a call (the callee leaves it alone)",
         {lui(9, hi16(T)), addiu(9, 9, lo16(T)), jal(kLeaf), nop, sltiu(3, 4, 3), beq(3, 0, 12), sll(4, 4, 2),
          addu(2, 9, 4), lw(2, 0, 2), nop, jr(2), nop}},
        {"low half in the load's offset",
         {sltiu(3, 4, 3), beq(3, 0, 13), sll(4, 4, 2), lui(2, hi16(T)), addu(2, 2, 4), lw(2, lo16(T), 2), nop, jr(2),
          nop}},
    };
    for (const auto& f : forms) {
        const CgProgram p = cg_analyse(image(B, cases_and_table(f.code, T)));
        const uint32_t jr_pc = B + uint32_t(f.code.size() - 2) * 4;
        ASSERT_FALSE(p.functions.empty()) << f.form;
        const CgFunction& fn = p.functions[0];
        ASSERT_EQ(fn.jump_tables.count(jr_pc), 1u) << f.form;
        const uint32_t first = jr_pc + 8;
        EXPECT_EQ(fn.jump_tables.at(jr_pc), (std::vector<uint32_t>{first, first + 8, first + 16})) << f.form;
        // the case labels (and the word past the bound) stay inside the function
        EXPECT_TRUE(fn.aliases.empty()) << f.form;
        for (const CgFunction& g : p.functions)
            EXPECT_TRUE(g.entry == B || g.entry == kLeaf) << f.form << " " << std::hex << g.entry;
        EXPECT_NE(cg_emit_function(p, fn).find("goto L_" + [&] {
            char b[16];
            std::snprintf(b, sizeof b, "%08X", first + 8);
            return std::string(b);
        }()), std::string::npos) << f.form;
    }
}

TEST(CodegenAnalysis, ATableBaseInACallsResultIsNotFollowed)
{
    // as the saved-register form, but the base sits in v0, which the call returns
    const uint32_t T = B + 0x100;
    std::vector<uint32_t> code = {lui(2, hi16(T)), addiu(2, 2, lo16(T)), jal(kLeaf), nop, sll(3, 4, 2),
                                  addu(3, 2, 3), lw(3, 0, 3), nop, jr(3), nop};
    const CgProgram p = cg_analyse(image(B, cases_and_table(code, T)));
    for (const CgFunction& f : p.functions)
        EXPECT_TRUE(f.jump_tables.empty()) << std::hex << f.entry;
}

TEST(CodegenAnalysis, CaseLabelsOfAFunctionReachedOnlyThroughDataAreNoEntries)
{
    // The entry returns at once; a data word names the function at 0x10,
    // whose switch table (found only once that function is followed) would
    // otherwise make its case labels function pointers.
    const uint32_t F = B + 0x10, T = B + 0x100;
    std::vector<uint32_t> w = {jr_ra, nop, nop, nop};
    for (uint32_t x : {sltiu(3, 4, 3), beq(3, 0, 13), sll(4, 4, 2), lui(2, hi16(T)), addu(2, 2, 4),
                       lw(2, lo16(T), 2), nop, jr(2), nop})
        w.push_back(x);
    w = cases_and_table(w, T);
    w.push_back(F); // the callback table
    const CgProgram p = cg_analyse(image(B, w));
    EXPECT_EQ(entries(p), (std::vector<uint32_t>{B, F}));
    ASSERT_EQ(p.functions.size(), 2u);
    EXPECT_EQ(p.functions[1].jump_tables.size(), 1u);
    EXPECT_TRUE(p.functions[1].aliases.empty());
}

} // namespace

// The taken-miss calls of a run pass its fetch point in one word where the
// address allows: every field a miss's paths read comes back as the
// separate form has it, at the ends of its range, and addresses outside
// cached RAM below 2 MiB keep the separate form.
TEST(CodegenAnalysis, PackedMissPointsGiveBackTheirAddressAndRun)
{
    struct Case {
        uint32_t pc, i, k, kind, ff, cls;
    };
    const Case cases[] = {{0x00000000u, 0, 0, 1, 0, 0},          {0x00047298u, 5, 17, 2, 1, 110},
                          {0x801FFFFCu, 127, 0x3FFFu, 3, 1, 255}, {0x80010014u, 64, 0x2001u, 1, 0, 186},
                          {0x00010008u, 3, 9, 3, 0, 37},         {0x8001FFF4u, 127, 7, 3, 1, 0},
                          {0x00047298u, 5, 7, 2, 0, 0},          {0x0001000Cu, 1, 3, 2, 1, 0},
                          {0x801FFFF8u, 63, 31, 3, 1, 0},        {0x00010014u, 64, 4, 1, 0, 0},
                          {0x00010020u, 0, 32, 2, 0, 0}};
    for (const Case& c : cases) {
        ASSERT_TRUE(PSX_BODY_PACKS(c.pc));
        const uint64_t p = PSX_BODY_PACK(c.pc, c.i, c.k, c.kind, c.ff, c.cls, c.kind == 3);
        EXPECT_EQ(psx_body_pack_pc(p), c.pc) << std::hex << c.pc;
        EXPECT_EQ(psx_body_pack_where(p),
                  uint64_t(PSX_RUN_AT(c.i, c.k, c.kind)) << 32 | PSX_RUN_INFO(0u, c.ff, c.cls))
            << std::hex << c.pc;
        // the fast path's fields where it reads them
        EXPECT_EQ(p & 0x801FFFF0u, c.pc & ~0xFu) << std::hex << c.pc;
        EXPECT_EQ(uint32_t(p >> 48), c.k) << std::hex << c.pc;
        EXPECT_EQ(uint32_t(p >> 32) & 0x4000FFFFu, PSX_BODY_EXPECT(c.cls)) << std::hex << c.pc;
        // a clean run's point with a small i and k also in 32 bits, which
        // give the same point back at the fetch's word and segment
        if (c.cls == PSX_LD_CLEAN && c.i < PSX_BODY_SHORT_I && c.k < PSX_BODY_SHORT_K)
            EXPECT_EQ(psx_body_pack_full(PSX_BODY_PACK_SHORT(c.pc, c.i, c.k, c.kind, c.ff, c.kind == 3), c.pc >> 2,
                                         c.pc),
                      p)
                << std::hex << c.pc;
    }
    for (uint32_t pc : {0x00200000u, 0x1F000000u, 0xA0010000u, 0x80010002u})
        EXPECT_FALSE(PSX_BODY_PACKS(pc)) << std::hex << pc;

    // a straight run over many cache lines: each line's check calls with its
    // own address and place in the run packed (in cached RAM below 2 GiB and
    // above; short only while the place fits); the same code above 2 MiB
    // calls with them apart
    std::vector<uint32_t> w;
    for (unsigned n = 0; n < 70; n++)
        w.push_back(addiu(4, 4, 1));
    w.push_back(jr_ra);
    w.push_back(nop);
    for (const uint32_t base : {B, 0x80000000u | B, 0x00200000u}) {
        const CgProgram p = cg_analyse(image(base, w));
        ASSERT_EQ(p.functions.size(), 1u);
        const std::string t = cg_emit_function(p, p.functions[0]);
        unsigned packed = 0;
        uint32_t last_k = 0;
        for (size_t at = t.find("g_psx_icache_tv["); at != std::string::npos; at = t.find("g_psx_icache_tv[", at + 1)) {
            const size_t ne = t.find("] != ", at);
            ASSERT_NE(ne, std::string::npos);
            const uint32_t line = uint32_t(std::strtoul(t.c_str() + ne + 5, nullptr, 16));
            const size_t call = t.find("pf = psx_body_", ne);
            ASSERT_NE(call, std::string::npos);
            // a short point calls in the bodies' convention (psx_body_pt_...)
            const bool pt = t.compare(call, 17, "pf = psx_body_pt_") == 0;
            const size_t n = call + 14 + (pt ? 3 : 0); // the entry's name
            const bool whole = t.compare(n, 6, "lead_w") == 0 || t.compare(n, 6, "miss_w") == 0;
            bool short_form = false;
            for (const char* e : {"lead", "keep", "mark", "miss"})
                for (const char* f : {"s", "k"})
                    short_form |= t.compare(n, 6, std::string(e) + "_" + f) == 0;
            EXPECT_EQ(pt, short_form) << t.substr(call, 30);
            if (whole || short_form) {
                const uint64_t c = std::strtoull(t.c_str() + t.find("(pf, ", call) + 5, nullptr, 16);
                const uint64_t pk = whole ? c : psx_body_pack_full(uint32_t(c), line >> 2, line);
                // a short entry's segment is the line's
                EXPECT_TRUE(whole || (t[n + 5] == 'k') == ((line >> 31) != 0)) << std::hex << line;
                EXPECT_TRUE(whole || c <= 0xFFFFFFFFu) << std::hex << c;
                EXPECT_EQ(psx_body_pack_pc(pk), line);
                EXPECT_EQ(uint32_t(psx_body_pack_where(pk) >> 32) & 0xFFu, (line - base) >> 2) << std::hex << line;
                // the charge grows along the run, also where the points
                // turn whole: a short one past its range would wrap
                const uint32_t k = uint32_t(psx_body_pack_where(pk) >> 40) & 0xFFFFu;
                EXPECT_TRUE(packed == 0 || k > last_k) << std::hex << line << " k " << std::dec << k;
                last_k = k;
                // the entry is the one for the fetch's word in its line
                EXPECT_EQ(t[n + 6], char('0' + ((line >> 2) & 3u))) << std::hex << line;
                packed++;
            }
        }
        if (base != 0x00200000u)
            EXPECT_GE(packed, 2u) << std::hex << base;
        else
            EXPECT_EQ(packed, 0u);
    }

    // loads between the lines: each short point's entry is its kind's, the
    // kinds 2 and 3 apart unless the point has the bit of one after a miss
    // of kind 3 (the entry that reads the kind from the point); a point of
    // kind 3 with the bit at the mark entry takes a second miss to the
    // outcomes of the runs with both, which the run's end then tells apart
    // by both misses' instructions
    const uint32_t a4 = addiu(4, 4, 1);
    std::vector<uint32_t> lw_run = {a4, a4, a4, lw(5, 0, 29), a4, a4, a4, a4, a4, a4, a4, a4,
                                    a4, a4, lw(7, 4, 29), a4, a4, a4, a4, a4, a4, a4, a4, a4};
    lw_run.push_back(jr_ra);
    lw_run.push_back(nop);
    const CgProgram lp = cg_analyse(image(B, lw_run));
    ASSERT_EQ(lp.functions.size(), 1u);
    const std::string lt = cg_emit_function(lp, lp.functions[0]);
    std::map<std::string, unsigned> seen;
    for (size_t call = lt.find("pf = psx_body_"); call != std::string::npos; call = lt.find("pf = psx_body_", call + 1)) {
        const size_t args = lt.find("(pf, 0x", call);
        const size_t n = call + 14 + (lt.compare(call, 17, "pf = psx_body_pt_") == 0 ? 3 : 0);
        if (lt[n + 5] != 's' || args != n + 7)
            continue;
        EXPECT_EQ(n, call + 17) << "a short point's call in the bodies' convention";
        const uint32_t c = uint32_t(std::strtoul(lt.c_str() + args + 5, nullptr, 16));
        const uint32_t kind = (c >> 1) & 3u;
        const bool after = (c & 8u) != 0;
        const std::string entry = lt.substr(n, 4);
        const bool second = kind == 3 && after && entry == "mark";
        EXPECT_EQ(entry, kind == 1 ? "lead" : second ? "mark" : after ? "miss" : kind == 2 ? "keep" : "mark")
            << std::hex << c << " kind " << kind;
        seen[entry]++;
        if (second) {
            // a case of this point after a miss of kind 3 before it
            const uint32_t i = (c >> 21) & 63u;
            bool found = false;
            for (uint32_t first = 0; first < i; first++)
                found |= lt.find("case " + std::to_string(first << 7 | i) + "u:") != std::string::npos;
            EXPECT_TRUE(found) << i;
            seen["second"]++;
        }
    }
    EXPECT_GT(seen["second"], 0u) << lt;
    // (the run holds points of every short entry)
    for (const char* e : {"lead", "keep", "mark", "miss"})
        EXPECT_GT(seen[e], 0u) << e << "\n" << lt;
}

// A block start inside a line fetches nothing of its own only where every
// way in has fetched its line and nothing between can have touched the
// cache: the word before it and each transfer's delay slot in the line
// before it, quiet instructions (no store), and no way in from outside.
TEST(CodegenAnalysis, AStartInsideALineFetchesNothingOnlyWhereEveryWayInHoldsItsLine)
{
    struct Case {
        const char* name;
        std::vector<uint32_t> w;
        uint32_t at;
        bool held;
    };
    const uint32_t st = sw(4, 0, 29), add = addiu(4, 4, 1);
    const Case cases[] = {
        {"not taken, quiet slot", {addiu(4, 4, -1), bne(4, 0, -2), nop, jr_ra, nop}, 0xC, true},
        {"not taken, a store in the slot", {addiu(4, 4, -1), bne(4, 0, -2), st, jr_ra, nop}, 0xC, false},
        {"forward inside the line", {beq(4, 0, 2), nop, add, jr_ra, nop}, 0xC, true},
        {"forward inside the line, its slot a store", {beq(4, 0, 2), st, add, jr_ra, nop}, 0xC, false},
        {"forward inside the line, a store before", {beq(4, 0, 2), nop, st, jr_ra, nop}, 0xC, false},
        {"from the line before", {beq(4, 0, 4), nop, add, add, add, jr_ra, nop}, 0x14, false},
        {"back into the line, its slot after", {add, addiu(4, 4, -1), bne(4, 0, -2), nop, jr_ra, nop}, 0x4, false},
        {"a return point", {addiu(29, 29, -8), jal(B + 0x20), nop, add, jr_ra, nop, nop, nop, jr_ra, nop}, 0xC, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CgProgram p = cg_analyse(image(B, c.w));
        ASSERT_FALSE(p.functions.empty());
        const CgRegion r(p, p.functions[0], false);
        const uint32_t a = B + c.at;
        ASSERT_EQ(r.starts.count(a), 1u);
        EXPECT_EQ(cg_line_held_starts(r).count(a), c.held ? 1u : 0u);
        // the emitted body tests the start's tag exactly where it is not held
        const std::string t = cg_emit_function(p, p.functions[0]);
        char tag[64];
        std::snprintf(tag, sizeof tag, "g_psx_icache_tv[%u] != 0x%08Xu", (a >> 2) & 0x3FFu, a);
        EXPECT_EQ(t.find(tag) == std::string::npos, c.held) << t;
    }
}

// The system call's handler runs guest code, which may take the line: the
// word after the call fetches again though it lies inside the line.
TEST(CodegenAnalysis, TheWordAfterASystemCallFetchesAgain)
{
    constexpr uint32_t syscall = 0x0000000Cu;
    for (const uint32_t at : {0x8u, 0x4u}) {
        std::vector<uint32_t> w = {addiu(4, 4, 1), addiu(4, 4, 1), addiu(4, 4, 1), jr_ra, nop};
        w[at / 4 - 1] = syscall;
        const CgProgram p = cg_analyse(image(B, w));
        const std::string t = cg_emit_function(p, p.functions[0]);
        char tag[64];
        std::snprintf(tag, sizeof tag, "g_psx_icache_tv[%u] != 0x%08Xu", ((B + at) >> 2) & 0x3FFu, B + at);
        EXPECT_NE(t.find(tag), std::string::npos) << t;
    }
}

// A run with a miss point only a replay takes (psx_body_miss: a line
// start inside a load's window before multiply/divide accesses whose
// charges the miss moves by different amounts) is walked wherever that
// miss is taken, so its end calls the twin that is not cold; every other
// run's end calls psx_body_end. A line start inside a load's window before
// a multiply, whose charge the miss moves, goes to its outcome, the
// charge moved with it.
TEST(CodegenAnalysis, AMissInALoadsWindowBeforeAMultiplyGoesToItsOutcomeAndEveryEndIsThePlainOne)
{
    constexpr uint32_t mult_v1_v0 = 0x00620018u, mflo_a0 = 0x00002012u;
    const uint32_t a2 = addiu(2, 2, 1);
    struct Case {
        const char* name;
        std::vector<uint32_t> w;
        unsigned missed; // runs with such a point
        bool moved;      // a point whose outcome moves the unit's charges
    };
    const Case cases[] = {
        {"the load's window over the line start",
         {a2, a2, lw(3, 0, 29), a2, mult_v1_v0, mflo_a0, a2, jr_ra, nop}, 0, true},
        {"no multiply", {a2, a2, lw(3, 0, 29), a2, a2, a2, a2, jr_ra, nop}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CgProgram p = cg_analyse(image(B, c.w));
        ASSERT_EQ(p.functions.size(), 1u);
        const std::string t = cg_emit_function(p, p.functions[0]);
        SCOPED_TRACE(t);
        // the runs (by their first address) with such a point
        std::set<std::string> with;
        const std::string miss = "psx_body_miss(ctx, &b, pf, ";
        for (size_t at = t.find(miss); at != std::string::npos; at = t.find(miss, at + 1))
            with.insert(t.substr(at + miss.size(), 11));
        EXPECT_EQ(with.size(), c.missed);
        EXPECT_EQ(t.find(", fx = (pf >> 23) == ") != std::string::npos, c.moved);
        unsigned ends = 0;
        for (size_t at = t.find("pf = psx_body_end"); at != std::string::npos; at = t.find("pf = psx_body_end", at + 1)) {
            const size_t args = t.find("(ctx, &b, pf, ", at);
            ASSERT_NE(args, std::string::npos);
            const std::string fn = t.substr(at + 5, args - at - 5), run = t.substr(args + 14, 11);
            EXPECT_EQ(fn, with.count(run) ? "psx_body_end_missed" : "psx_body_end") << run;
            ends++;
        }
        EXPECT_GT(ends, c.missed);
    }
}
