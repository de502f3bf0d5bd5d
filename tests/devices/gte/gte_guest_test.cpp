// A guest program loads register images into the coprocessor with LWC2 and
// CTC2, runs one command per probe and stores every register with SWC2 and
// CFC2 (plus one probe of register moves). Translated and interpreted runs
// must leave the same images and take the same cycles, and both must match
// the coprocessor driven directly with the same moves.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>
#include <vector>

#include "cg_harness.h"
#include "devices/gte/gte.h"
#include "interp/interp_exec.h"
#include "psx_memory.h"

namespace {

using Image = std::array<uint32_t, 64>; // 32 data words, 32 control words

constexpr uint32_t kIn = 0x00100000u, kOut = 0x00100200u, kMoves = 0x00100400u;
constexpr uint32_t kMovesEntry = 0x00010800u, kFirstProbe = 0x00011000u;
// Data registers the loader writes (SXYP, IRGB, ORGB and LZCR are derived).
constexpr uint32_t kLoaded[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14,
                                16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 30};

struct Call {
    Image out;
    uint64_t cycles;
};

// The probes' command words, read from the loaded program.
std::vector<uint32_t> probe_words() {
    std::vector<uint32_t> words;
    for (uint32_t a = kFirstProbe;; a += 64) {
        const uint32_t insn = cg_harness_ram_word(a + 16);
        if ((insn >> 25) != 0x25) break; // COP2 command
        words.push_back(insn & 0x1FFFFFFu);
    }
    return words;
}

void put(uint32_t at, const uint32_t* words, size_t n) {
    std::memcpy(cg_harness_ram() + at, words, 4 * n);
}

Call call(CPUState& ctx, uint32_t entry, const Image& in, const uint32_t* moves) {
    put(kIn, in.data(), in.size());
    if (moves) put(kMoves, moves, 9);
    ctx.gpr[4] = 0x80000000u | kIn;
    ctx.gpr[5] = 0x80000000u | kOut;
    ctx.gpr[6] = 0x80000000u | kMoves;
    ctx.gpr[29] = 0x801FFF00u;
    const uint64_t c0 = cg_harness_cycles();
    cg_harness_call(ctx, entry);
    Call c;
    c.cycles = cg_harness_cycles() - c0;
    std::memcpy(c.out.data(), cg_harness_ram() + kOut, sizeof c.out);
    return c;
}

// The same moves and command on the coprocessor directly.
Image direct(const Image& in, uint32_t word, const uint32_t* moves) {
    CPUState g;
    std::memset(&g, 0, sizeof g);
    for (uint32_t r : kLoaded) gte_write_data(&g, r, in[r]);
    for (uint32_t r = 0; r < 32; ++r) gte_write_ctrl(&g, r, in[32 + r]);
    if (moves) {
        gte_write_data(&g, 15, moves[0]);
        gte_write_data(&g, 15, moves[1]);
        gte_write_data(&g, 15, moves[2]);
        gte_write_data(&g, 28, moves[3]);
        gte_write_data(&g, 30, moves[4]);
        gte_write_ctrl(&g, 31, moves[5]);
        gte_write_ctrl(&g, 26, moves[6]);
        gte_write_data(&g, 9, moves[7]);
        gte_write_data(&g, 29, moves[8]);
        gte_write_data(&g, 31, moves[8]);
    } else {
        psx_hle_gte_execute(&g, word);
    }
    Image out;
    for (uint32_t r = 0; r < 32; ++r) {
        out[r] = gte_read_data(&g, r);
        out[32 + r] = gte_read_ctrl(&g, r);
    }
    return out;
}

// Register images: random ones, and a camera looking at a cube corner with
// a light, so the lighting and projection commands also see sane values.
std::vector<Image> images() {
    std::vector<Image> list;
    std::mt19937 rng(17);
    for (int i = 0; i < 12; ++i) {
        Image im;
        for (uint32_t& w : im) w = rng();
        list.push_back(im);
    }
    Image scene{};
    scene[0] = 0xFF800080u;               // V0 (128, -128)
    scene[1] = 0x80;                      // VZ0
    scene[2] = 0x00800080u;               // V1 (128, 128)
    scene[3] = (uint32_t)-0x80;           // VZ1
    scene[4] = 0xFF80FF80u;               // V2 (-128, -128)
    scene[5] = 0x80;
    scene[6] = 0x30808080u;               // RGBC
    scene[8] = 0x800;                     // IR0
    scene[16 + 3] = 0x400;                // SZ3
    scene[32 + 0] = 0x00001000u;          // RT11 RT12
    scene[32 + 2] = 0x00001000u;          // RT22 RT23
    scene[32 + 4] = 0x1000;               // RT33
    scene[32 + 7] = 0x600;                // TRZ
    scene[32 + 8] = 0x08000800u;          // light matrix
    scene[32 + 12] = 0x800;
    scene[32 + 16] = 0x00001000u;         // light colour matrix
    scene[32 + 18] = 0x00001000u;
    scene[32 + 20] = 0x1000;
    scene[32 + 13] = 0x100;               // background colour
    scene[32 + 21] = 0x400;               // far colour
    scene[32 + 24] = 160u << 16;          // OFX
    scene[32 + 25] = 120u << 16;          // OFY
    scene[32 + 26] = 0x200;               // H
    scene[32 + 27] = (uint32_t)-0x100;    // DQA
    scene[32 + 28] = 0x1400000u;          // DQB
    scene[32 + 29] = 0x155;               // ZSF3
    scene[32 + 30] = 0x100;               // ZSF4
    list.push_back(scene);
    return list;
}

TEST(GteGuest, TranslatedAndInterpretedProbesMatchTheCoprocessor) {
    const std::vector<Image> inputs = images();
    const uint32_t moves[9] = {0x00100010u, 0xFF00FF00u, 0x12345678u, 0x7FFFu, 0x00800000u,
                               0xFFFFFFFFu, 0x00008000u, 0xFFFFFFFFu, 0x5555u};
    std::vector<Call> runs[2];
    std::vector<uint32_t> words;
    for (int native = 1; native >= 0; --native) {
        CPUState ctx;
        cg_harness_load(ctx, GTE_PROBE_EXE, native != 0);
        words = probe_words();
        const uint64_t interpreted0 = g_interp_insns_run;
        for (const Image& in : inputs) {
            for (uint32_t k = 0; k < words.size(); ++k) runs[native].push_back(call(ctx, kFirstProbe + 64 * k, in, nullptr));
            runs[native].push_back(call(ctx, kMovesEntry, in, moves));
        }
        if (native) EXPECT_EQ(g_interp_insns_run, interpreted0) << "the translated run interprets nothing";
        else EXPECT_GT(g_interp_insns_run, interpreted0);
    }
    ASSERT_EQ(words.size(), 34u);
    ASSERT_EQ(runs[0].size(), runs[1].size());

    size_t n = 0;
    for (const Image& in : inputs)
        for (uint32_t k = 0; k <= words.size(); ++k, ++n) {
            const bool is_moves = k == words.size();
            SCOPED_TRACE(testing::Message() << "image " << n / (words.size() + 1) << ", probe "
                                            << (is_moves ? std::string("moves") : std::to_string(k)) << std::hex
                                            << " word 0x" << (is_moves ? 0 : words[k]));
            const Image want = direct(in, is_moves ? 0 : words[k], is_moves ? moves : nullptr);
            for (uint32_t r = 0; r < 64; ++r) {
                ASSERT_EQ(runs[1][n].out[r], want[r]) << (r < 32 ? "data " : "control ") << r % 32 << " translated";
                ASSERT_EQ(runs[0][n].out[r], want[r]) << (r < 32 ? "data " : "control ") << r % 32 << " interpreted";
            }
            ASSERT_EQ(runs[1][n].cycles, runs[0][n].cycles);
        }

    // the scene's projection is where the camera puts it: V0 at z 0x680
    const Image scene = inputs.back();
    const Image rtps = direct(scene, words[0], nullptr);
    const int16_t sx = (int16_t)(rtps[14] & 0xFFFF), sy = (int16_t)(rtps[14] >> 16);
    EXPECT_EQ(rtps[19], 0x680u);
    EXPECT_NEAR(sx, 160 + 128.0 * 0x200 / 0x680, 1.0);
    EXPECT_NEAR(sy, 120 - 128.0 * 0x200 / 0x680, 1.0);
}

}  // namespace
