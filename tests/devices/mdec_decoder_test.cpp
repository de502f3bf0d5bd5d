// The decoder's arithmetic: run-length decoding with dequantisation, a
// hand-computed macroblock in 24-bit and 15-bit, monochrome blocks in 8-bit
// and 4-bit, the colour rules at their edges, stop reasons and table
// uploads; and the fast IDCT and colour paths against the reference.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "mdec_test_support.h"

namespace {

using namespace mdec_test;

// Uploads the tables on each call, so a result does not depend on what a test loaded before. The
// word count includes any padding from words_of(). Draining at the end leaves the decoder ready
// for the next call.
std::vector<uint8_t> decode(uint32_t flags, const std::vector<uint16_t>& halfwords)
{
    send(table_uploads());
    const std::vector<uint32_t> w = words_of(halfwords);
    mdec_write(kData, kDecode | flags | (uint32_t)w.size());
    send(w);
    return drain();
}

TEST_F(MdecTest, RunLengthDecodingDequantisesIntoZigzagPositions)
{
    // A DC word holds the scale q in its top six bits and a signed 10-bit e below; an AC word
    // holds a run there instead. DC: 0x0201 is e = -511, and -511 * 2 * 16 = -16352 moves 8 toward
    // zero to -16344. AC with q = 3, Q = 5, e = 3: 3 * 15 = 45, 45 / 8 = 5, and 5 * 16 - 8 = 72.
    struct Case {
        const char* name;
        std::vector<uint16_t> in;
        uint8_t q0, qk;
        uint32_t consumed;
        int index;     // linear position checked
        int16_t value; // expected coefficient there
    };
    const Case cases[] = {
        {"DC rounds toward zero after scaling", {0x0201, kEnd}, 2, 1, 2, 0, -16344},
        {"DC with a zero table entry is e << 5", {0x0010, kEnd}, 0, 1, 2, 0, 512},
        {"DC saturates", {0x01FF, kEnd}, 255, 1, 2, 0, 0x3FFF},
        {"padding before the block is skipped", {kEnd, kEnd, 0x0005, kEnd}, 1, 1, 4, 0, 72},
        {"a last end code is the DC word", {kEnd}, 1, 1, 1, 0, -8184},
        {"first AC lands at linear 8", {0x0400, 0x0020, kEnd}, 1, 8, 3, 8, 504},
        {"a run of 3 lands on zigzag 4; m = Q[k] * q", {0x0C00, 0x0C03, kEnd}, 1, 5, 3, 9, 72},
        {"AC with m = 0 is e << 5", {0x0000, 0x0003, kEnd}, 1, 5, 3, 8, 96},
        {"AC saturates", {0xFC00, 0x01FF, kEnd}, 1, 255, 3, 8, 0x3FFF},
        {"reaching k = 63 leaves the end code unread", {0x0000, 0xF801, kEnd}, 1, 1, 2, 63, 32},
        {"a run past 63 stores nothing", {0x0000, 0xFC01, kEnd}, 1, 1, 2, 63, 0},
        {"input ending mid-block keeps what came", {0x0000, 0x0001}, 1, 1, 2, 8, 32},
    };
    for (const Case& c : cases) {
        // A flat table apart from entry 0, so the DC and AC factors can be told apart.
        uint8_t quant[64];
        for (uint8_t& q : quant) q = c.qk;
        quant[0] = c.q0;
        // Left uninitialised on purpose of the check: the decoder has to clear all 64 entries
        // itself, or the zero expected at 63 and the count below would fail.
        int16_t coeff[64];
        uint32_t pos = 0;
        mdec_rl_decode_block(c.in.data(), (uint32_t)c.in.size(), &pos, quant, coeff);
        EXPECT_EQ(pos, c.consumed) << c.name;
        EXPECT_EQ(coeff[c.index], c.value) << c.name;
        // No case stores more than a DC and one AC value, so a third nonzero entry is a stray
        // write or a leftover.
        int nonzero = 0;
        for (int16_t v : coeff) nonzero += v != 0;
        EXPECT_LE(nonzero, 2) << c.name;
    }
}

TEST_F(MdecTest, MacroblockIn24BitAnd15Bit)
{
    const std::vector<uint8_t> rgb = decode(kDepth24, macroblock_halfwords());
    ASSERT_EQ(rgb.size(), 768u);
    for (int i = 0; i < 16; ++i)
        for (int j = 0; j < 16; ++j) {
            const Rgb e = expected_rgb(i, j);
            // Three bytes per pixel and 48 per row: row 1, column 2 starts at byte 54.
            const uint8_t* p = &rgb[i * 48 + j * 3];
            ASSERT_EQ(p[0], e.r) << "row " << i << " col " << j;
            ASSERT_EQ(p[1], e.g) << "row " << i << " col " << j;
            ASSERT_EQ(p[2], e.b) << "row " << i << " col " << j;
        }
    MdecDebugState st;
    mdec_debug_get_state(&st);
    EXPECT_EQ(st.decode_macroblocks, 1u);
    // The six real blocks use 13 halfwords. The fourteenth is an end code with nothing behind it,
    // so it is read as the DC word of a new Cr block, as in the "last end code" case above.
    EXPECT_EQ(st.decode_blocks, 7u) << "the padding starts a seventh block";
    EXPECT_EQ(st.decode_stop_reason, 3u) << "input ended after Cr";
    EXPECT_EQ(st.decode_input_end, 14u);

    // 0x4210 is the top bit of each 5-bit channel (bits 4, 9 and 14), which signed output flips.
    // expected_15() leaves bit 15 clear, so XOR with 0x8000 means the flag sets it.
    struct Variant {
        uint32_t flags;
        uint16_t xor_mask;
    };
    for (const Variant v : {Variant{0, 0}, Variant{kSigned, 0x4210}, Variant{kBit15, 0x8000},
                            Variant{kSigned | kBit15, 0xC210}}) {
        const std::vector<uint8_t> px = decode(kDepth15 | v.flags, macroblock_halfwords());
        ASSERT_EQ(px.size(), 512u);
        for (int i = 0; i < 16; ++i)
            for (int j = 0; j < 16; ++j) {
                const uint16_t got = (uint16_t)(px[i * 32 + j * 2] | px[i * 32 + j * 2 + 1] << 8);
                ASSERT_EQ(got, expected_15(i, j) ^ v.xor_mask) << "flags " << v.flags << " row " << i << " col " << j;
            }
    }
    const std::vector<uint8_t> sgn = decode(kDepth24 | kSigned, macroblock_halfwords());
    ASSERT_EQ(sgn.size(), 768u);
    // 182 ^ 0x80 = 54, which is Y 40 plus the red term 14. The last byte is the blue of Y4: 149 ^
    // 0x80 = 21 = 32 - 11.
    EXPECT_EQ(sgn[0], (uint8_t)(kY1Even.r ^ 0x80)) << "signed 24-bit output is the clamped value";
    EXPECT_EQ(sgn[767], (uint8_t)(kY4.b ^ 0x80));
}

TEST_F(MdecTest, MonochromeBlocksIn8BitAnd4Bit)
{
    struct Case {
        const char* name;
        uint32_t flags;
        size_t bytes;
        uint8_t even, odd; // 8-bit: one byte each; 4-bit: the byte of a pixel pair
    };
    // Even columns are 40 and odd ones 20, or 168 and 148 unsigned. The 4-bit form cuts off the
    // low bits without rounding: 168 >> 4 = 0xA and 148 >> 4 = 9 make 0x9A, where rounding would
    // give 0xB for the first pixel.
    const Case cases[] = {
        {"8-bit unsigned", kDepth8, 64, 168, 148},
        {"8-bit signed", kDepth8 | kSigned, 64, 40, 20},
        {"4-bit unsigned, first pixel in the low nibble", kDepth4, 32, 0x9A, 0x9A},
        {"4-bit signed", kDepth4 | kSigned, 32, 0x12, 0x12},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> out = decode(c.flags, mono_block_halfwords());
        ASSERT_EQ(out.size(), c.bytes) << c.name;
        // Rows are 8 pixels wide, so in 8-bit output the parity of the byte index is the parity of
        // the column.
        for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], i % 2 ? c.odd : c.even) << c.name << " byte " << i;
        MdecDebugState st;
        mdec_debug_get_state(&st);
        EXPECT_EQ(st.decode_macroblocks, 1u) << c.name;
        // The block's four halfwords fill two words exactly, so no padding is left to start
        // another block.
        EXPECT_EQ(st.decode_stop_reason, 1u) << c.name;
    }
}

TEST_F(MdecTest, ColourConversionEdges)
{
    struct Case {
        const char* name;
        int8_t y, cr, cb;
        uint8_t r, g, b;
        uint16_t p15;
    };
    const Case cases[] = {
        {"u = 252 saturates each channel to 31", 124, 0, 0, 252, 252, 252, 0x7FFF},
        {"u = 251 still rounds", 123, 0, 0, 251, 251, 251, 0x7FFF},
        {"u = 0", -128, 0, 0, 0, 0, 0, 0x0000},
        // 127 + ((127 * 359 + 128) >> 8) = 305 wraps to -207 in 9 bits
        {"a sum past 255 wraps in 9 bits, then saturates low", 127, 127, 0, 0, 164, 255, 0x7EA0},
        // -128 + ((-128 * 359 + 128) >> 8) = -307 wraps to 205
        {"a sum below -256 wraps in 9 bits, then saturates high", -128, -128, -128, 255, 136, 255, 0x7E3F},
    };
    for (const Case& c : cases) {
        // Block 0 is Cr, block 1 Cb and 2 to 5 the luminance blocks. Each is flat, so all pixels
        // are alike and checking the first is enough; the comparison with the reference covers the
        // rest.
        int8_t blocks[6][64];
        memset(blocks[0], c.cr, 64);
        memset(blocks[1], c.cb, 64);
        for (int b = 2; b < 6; ++b) memset(blocks[b], c.y, 64);
        uint8_t rgb[768], px[512];
        mdec_rgb24(blocks, 0, rgb);
        mdec_rgb15(blocks, 0, 0, px);
        EXPECT_EQ(rgb[0], c.r) << c.name;
        EXPECT_EQ(rgb[1], c.g) << c.name;
        EXPECT_EQ(rgb[2], c.b) << c.name;
        EXPECT_EQ((uint16_t)(px[0] | px[1] << 8), c.p15) << c.name;
        uint8_t ref[768];
        mdec_rgb24_reference(blocks, 0, ref);
        EXPECT_EQ(memcmp(rgb, ref, 768), 0) << c.name;
    }
}

TEST_F(MdecTest, ColourDecodeStopsAfterAPartialMacroblock)
{
    // Cr and Cb only: the macroblock is dropped and nothing is appended
    const std::vector<uint8_t> out = decode(kDepth24, {0x00A0, kEnd, 0x03A0, kEnd});
    EXPECT_TRUE(out.empty());
    MdecDebugState st;
    mdec_debug_get_state(&st);
    // Input runs out between blocks here, after Cb, which gives a different reason from the 3 seen
    // when it runs out after Cr.
    EXPECT_EQ(st.decode_stop_reason, 4u);
    EXPECT_EQ(st.decode_macroblocks, 0u);
    EXPECT_EQ(st.decode_input_pos, 4u);
    // The count goes up per decode command, even one that yields no macroblock.
    EXPECT_EQ(mdec_get_decode_count(), 1u);
}

TEST_F(MdecTest, TableUploads)
{
    // without bit 0 the colour table copies the luminance table
    std::vector<uint16_t> h;
    // Two table bytes per halfword, low byte first. The values 10 to 73 are all different, so a
    // swapped or shifted entry shows.
    for (int i = 0; i < 64; i += 2) h.push_back((uint16_t)((i + 10) | (i + 11) << 8));
    mdec_write(kData, kSetQuant);
    send(words_of(h));
    for (int i = 0; i < 64; ++i) {
        EXPECT_EQ(mdec.quant_luma[i], i + 10);
        EXPECT_EQ(mdec.quant_color[i], i + 10);
    }
    // the scale table is stored transposed and divided by 8 (arithmetic)
    std::vector<uint16_t> u(64);
    // Runs from -1000 to 3032, so both signs pass through the division and no two entries are
    // equal.
    for (int i = 0; i < 64; ++i) u[i] = (uint16_t)(i * 64 - 1000);
    mdec_write(kData, kSetScale);
    send(words_of(u));
    for (int j = 0; j < 8; ++j)
        for (int k = 0; k < 8; ++k) EXPECT_EQ(mdec.scale[k * 8 + j], (int16_t)u[j * 8 + k] >> 3);
    // A fixed number beside the computed ones: -1000 >> 3 = -125, while a shift without sign would
    // give 8067.
    EXPECT_EQ(mdec.scale[0], -125);
}

TEST_F(MdecTest, CommandsWithNothingToDoAreIgnored)
{
    // Top bits 0, 4 and 7 are no upload or decode. The low bits of the second and third word must
    // not be taken as a length, or the decoder would swallow the following commands as parameters.
    for (uint32_t cmd : {0x00000000u, 0x80000005u, 0xE0000010u, kDecode | kDepth24}) {
        mdec_write(kData, cmd);
        EXPECT_EQ(mdec.busy, 0) << std::hex << cmd;
        EXPECT_EQ(mdec_read(kCtrl) & 0xFFFFu, 0xFFFFu) << std::hex << cmd;
    }
    EXPECT_EQ(mdec_get_decode_count(), 0u) << "a decode of zero words decodes nothing";
}

TEST_F(MdecTest, FastPathsMatchTheReference)
{
    // the console's usual scale table, and coefficients in the decoder's range
    int16_t scale[64];
    for (int j = 0; j < 8; ++j)
        for (int k = 0; k < 8; ++k) {
            // Row 0 carries the factor sqrt(0.5): 32768 * 0.7071 rounds to 23170, stored as 23170
            // >> 3 = 2896. The store below is transposed, as an upload would leave it.
            const double c = (j == 0 ? std::sqrt(0.5) : 1.0) * std::cos((2 * k + 1) * j * M_PI / 16.0);
            const long u = std::min(32767L, std::lround(32768.0 * c));
            scale[k * 8 + j] = (int16_t)((int16_t)u >> 3);
        }
    uint32_t x = 12345;
    // A fixed seed makes a failing block number repeatable. Callers shift the result down because
    // the low bits of such a generator repeat after short periods.
    auto rnd = [&x]() { return x = x * 1103515245u + 12345u; };
    for (int n = 0; n < 2000; ++n) {
        int16_t coeff[64] = {};
        const int count = 1 + (int)(rnd() >> 16) % 64;
        // Positions may repeat, so `count` is an upper limit on the nonzero entries. Values span
        // -0x4000 to 0x3FFF, the top being where the dequantiser saturates.
        for (int i = 0; i < count; ++i)
            coeff[(rnd() >> 16) % 64] = (int16_t)((int32_t)((rnd() >> 8) % 0x8000u) - 0x4000);
        // Every fifth block keeps only its DC value, a shape the random fill would rarely produce.
        if (n % 5 == 0) memset(coeff + 1, 0, 63 * sizeof(int16_t));
        int8_t fast[64], ref[64];
        mdec_idct(coeff, scale, fast);
        mdec_idct_reference(coeff, scale, ref);
        ASSERT_EQ(memcmp(fast, ref, 64), 0) << "block " << n;
    }
    for (int n = 0; n < 200; ++n) {
        int8_t blocks[6][64];
        for (auto& b : blocks)
            for (int8_t& v : b) v = (int8_t)(rnd() >> 24);
        uint8_t fast[768], ref[768];
        // The low two bits of n step through all four pairings of the signed and bit-15 flags.
        mdec_rgb24(blocks, n & 1, fast);
        mdec_rgb24_reference(blocks, n & 1, ref);
        ASSERT_EQ(memcmp(fast, ref, 768), 0) << "24-bit macroblock " << n;
        mdec_rgb15(blocks, n & 1, n & 2, fast);
        mdec_rgb15_reference(blocks, n & 1, n & 2, ref);
        // Only 512 bytes belong to the 15-bit result; the rest of both buffers still holds the
        // 24-bit pixels.
        ASSERT_EQ(memcmp(fast, ref, 512), 0) << "15-bit macroblock " << n;
    }
    const char* what = nullptr;
    EXPECT_EQ(mdec_self_test(&what), 1);
}

} // namespace
