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

// Feeds the decoder small streams and compares the output with hand-worked values, with an exact
// model in doubles, or with the reference routines. Stream tests write a command word and its data
// to the data port and drain the bytes, through this helper or with tables of their own; the
// others call the run-length, IDCT and colour routines directly on local arrays. The device is one
// global object, so tables must be uploaded before the decode that uses them and stay until the
// next upload. The debug state is read after a decode to see how many blocks it handled and why it
// stopped.
std::vector<uint8_t> decode(uint32_t flags, const std::vector<uint16_t>& halfwords)
{
    // Sent before each decode, so the result does not depend on tables an earlier step left
    // behind.
    send(table_uploads());
    const std::vector<uint32_t> w = words_of(halfwords);
    // The length in the command counts 32-bit words, not the halfwords the caller lists.
    mdec_write(kData, kDecode | flags | (uint32_t)w.size());
    send(w);
    return drain();
}

TEST_F(MdecTest, RunLengthDecodingDequantisesIntoZigzagPositions)
{
    struct Case {
        const char* name;
        std::vector<uint16_t> in;
        // q0 becomes entry 0 of the quantisation table and qk fills the other 63, so a mix-up
        // between the DC and AC entries shows in the value.
        uint8_t q0, qk;
        // Counted in halfwords, including skipped padding and an end code that was read.
        uint32_t consumed;
        int index;     // linear position checked
        int16_t value; // expected coefficient there
    };
    // A halfword holds six upper bits, the scale in a DC word or the run in an AC word, and a
    // signed 10-bit level. 0x0C05 is scale 3 and level 5, which with q0 = 2 gives 10. 0x0201 is
    // scale 0 and level -511, doubled to -1022. 0x03F3 is run 0 and level -13: (-13 + 4) / 8 =
    // -1.125, cut to -1 where a floor would give -2.
    const Case cases[] = {
        {"DC with scale 0 is twice the raw value", {0x0201, kEnd}, 2, 1, 2, 0, -1022},
        {"DC takes the table entry but not the scale", {0x0C05, kEnd}, 2, 1, 2, 0, 10},
        {"DC with a zero table entry is 0", {0x0410, kEnd}, 0, 1, 2, 0, 0},
        {"DC saturates to 11 bits", {0x05FF, kEnd}, 255, 1, 2, 0, 0x3FF},
        {"padding before the block is skipped", {kEnd, kEnd, 0x0405, kEnd}, 1, 1, 4, 0, 5},
        {"a last end code is the DC word", {kEnd}, 1, 1, 1, 0, -512},
        {"first AC lands at linear 8; 32.5 rounds up", {0x0400, 0x0020, kEnd}, 1, 8, 3, 8, 32},
        {"a run of 3 lands on zigzag 4; (3 * 5 * 3 + 4) / 8", {0x0C00, 0x0C03, kEnd}, 1, 5, 3, 9, 6},
        {"1.5 rounds up", {0x0400, 0x000C, kEnd}, 1, 1, 3, 8, 2},
        {"-1.625 truncates toward zero after adding 4", {0x0400, 0x03F3, kEnd}, 1, 1, 3, 8, -1},
        {"AC with scale 0 is twice the raw value, in run order", {0x0000, 0x0403, kEnd}, 1, 5, 3, 2, 6},
        {"AC saturates to 11 bits", {0xFC00, 0x01FF, kEnd}, 1, 255, 3, 8, 0x3FF},
        {"AC saturates low", {0xFC00, 0x0200, kEnd}, 1, 255, 3, 8, -0x400},
        {"reaching k = 63 leaves the end code unread", {0x0000, 0xF801, kEnd}, 1, 1, 2, 63, 2},
        {"a run past 63 stores nothing", {0x0000, 0xFC01, kEnd}, 1, 1, 2, 63, 0},
        {"input ending mid-block keeps what came", {0x0400, 0x0008}, 1, 1, 2, 8, 1},
    };
    for (const Case& c : cases) {
        uint8_t quant[64];
        for (uint8_t& q : quant) q = c.qk;
        quant[0] = c.q0;
        // Left uninitialised, so the decoder has to clear the entries it does not set.
        int16_t coeff[64];
        uint32_t pos = 0;
        mdec_rl_decode_block(c.in.data(), (uint32_t)c.in.size(), &pos, quant, coeff);
        EXPECT_EQ(pos, c.consumed) << c.name;
        EXPECT_EQ(coeff[c.index], c.value) << c.name;
        // No case codes more than a DC and one AC, so a third nonzero entry means a stray store or
        // an array that was not cleared.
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
            // Three bytes per pixel make a row 48 bytes.
            const uint8_t* p = &rgb[i * 48 + j * 3];
            ASSERT_EQ(p[0], e.r) << "row " << i << " col " << j;
            ASSERT_EQ(p[1], e.g) << "row " << i << " col " << j;
            ASSERT_EQ(p[2], e.b) << "row " << i << " col " << j;
        }
    MdecDebugState st;
    mdec_debug_get_state(&st);
    EXPECT_EQ(st.decode_macroblocks, 1u);
    EXPECT_EQ(st.decode_blocks, 7u) << "the padding starts a seventh block";
    EXPECT_EQ(st.decode_stop_reason, 3u) << "input ended after Cr";
    EXPECT_EQ(st.decode_input_end, 14u);

    struct Variant {
        uint32_t flags;
        // A signed channel has its top bit flipped. In 15-bit pixels these are bits 4, 9 and 14,
        // together 0x4210; kBit15 adds 0x8000, and both flags give 0xC210.
        uint16_t xor_mask;
    };
    for (const Variant v : {Variant{0, 0}, Variant{kSigned, 0x4210}, Variant{kBit15, 0x8000},
                            Variant{kSigned | kBit15, 0xC210}}) {
        const std::vector<uint8_t> px = decode(kDepth15 | v.flags, macroblock_halfwords());
        ASSERT_EQ(px.size(), 512u);
        for (int i = 0; i < 16; ++i)
            for (int j = 0; j < 16; ++j) {
                // Pixels are stored low byte first, with 32 bytes to a row.
                const uint16_t got = (uint16_t)(px[i * 32 + j * 2] | px[i * 32 + j * 2 + 1] << 8);
                ASSERT_EQ(got, expected_15(i, j) ^ v.xor_mask) << "flags " << v.flags << " row " << i << " col " << j;
            }
    }
    const std::vector<uint8_t> sgn = decode(kDepth24 | kSigned, macroblock_halfwords());
    ASSERT_EQ(sgn.size(), 768u);
    EXPECT_EQ(sgn[0], (uint8_t)(kY1Even.r ^ 0x80)) << "signed 24-bit output is the clamped value";
    // Byte 767 is the blue of the last pixel, which lies in the fourth luminance block.
    EXPECT_EQ(sgn[767], (uint8_t)(kY4.b ^ 0x80));
}

TEST_F(MdecTest, MonochromeBlockIn8Bit)
{
    // rows alternate 35 / 36 in even columns, odd columns are -1 (see the
    // fixture): ties round up, negative ones too
    struct Case {
        const char* name;
        uint32_t flags;
        // Two bytes that repeat across a row, even column first. The unsigned form is the signed
        // value plus 128: 35 becomes 163 and -1 becomes 127.
        uint8_t even_row[2], odd_row[2];
    };
    const Case cases[] = {
        {"unsigned", kDepth8, {163, 127}, {164, 127}},
        {"signed", kDepth8 | kSigned, {35, 0xFF}, {36, 0xFF}},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> out = decode(c.flags, mono_block_halfwords());
        ASSERT_EQ(out.size(), 64u) << c.name;
        for (size_t i = 0; i < out.size(); ++i) {
            const uint8_t* row = (i / 8) % 2 ? c.odd_row : c.even_row;
            ASSERT_EQ(out[i], row[i % 2]) << c.name << " byte " << i;
        }
        MdecDebugState st;
        mdec_debug_get_state(&st);
        // Still 1 on the second pass, so the figure belongs to the latest decode and is not a
        // running total.
        EXPECT_EQ(st.decode_macroblocks, 1u) << c.name;
        EXPECT_EQ(st.decode_stop_reason, 1u) << c.name;
    }
}

TEST_F(MdecTest, MonochromeBlocksIn4BitRound)
{
    // A table whose first row is 0x8000 (-4096 once divided by 8) makes a
    // DC-only block uniform: pixel = floor((X00 * 2^24 + 2^25) / 2^26) =
    // floor((e + 2) / 4). Each block gives 32 bytes of two equal nibbles,
    // min(15, (u + 8) >> 4) of the unsigned byte u.
    struct Case {
        uint16_t dc; // scale 1, e in the low 10 bits
        uint8_t u, nibble;
    };
    // A negative e is written as 0x400 minus its size, its 10-bit two's complement. For -482,
    // floor(-480 / 4) = -120, which is 8 unsigned, and (8 + 8) >> 4 = 1.
    const Case cases[] = {
        {0x0400 | 510, 255, 15},           // 128 saturates to 127
        {0x0400 | 478, 248, 15},           // (248 + 8) >> 4 = 16 is held at 15
        {0x0400 | (0x400 - 482), 8, 1},    // -120: rounds up where 8 >> 4 = 0
        {0x0400 | (0x400 - 486), 7, 0},    // -121
        {0x0400 | (0x400 - 34), 120, 8},   // -8: rounds up where 120 >> 4 = 7
        {0x0400, 128, 8},
    };
    std::vector<uint16_t> h;
    for (const Case& c : cases) {
        h.push_back(c.dc);
        h.push_back(kEnd);
    }
    std::vector<uint16_t> u(64, 0);
    // The other rows stay 0, so only the DC row contributes. The two negative factors cancel:
    // (-4096) * (-4096) is exactly 2^24, where the largest positive entry, 0x7FFF, would only
    // reach 4095.
    for (int k = 0; k < 8; ++k) u[k] = 0x8000;
    for (const bool sgn : {false, true}) {
        send(table_uploads());
        // Must follow table_uploads(), whose scale table this one replaces.
        mdec_write(kData, kSetScale);
        send(words_of(u));
        const std::vector<uint32_t> w = words_of(h);
        mdec_write(kData, kDecode | kDepth4 | (sgn ? kSigned : 0) | (uint32_t)w.size());
        send(w);
        const std::vector<uint8_t> out = drain();
        // Six blocks of 64 pixels, two pixels to a byte.
        ASSERT_EQ(out.size(), 32u * 6);
        for (size_t b = 0; b < 6; ++b) {
            // the signed nibble is the unsigned one with its top bit flipped
            const uint8_t n = sgn ? cases[b].nibble ^ 8 : cases[b].nibble;
            for (size_t i = 0; i < 32; ++i)
                ASSERT_EQ(out[b * 32 + i], (uint8_t)(n | n << 4)) << "u " << (int)cases[b].u << " signed " << sgn;
        }
    }
}

TEST_F(MdecTest, RealBlockOnTheUsualTableMatchesAnExactModel)
{
    // The console's usual scale and quantisation tables and a block with many
    // coefficients. The expected bytes come from a model of the rules here:
    // (e * Q[k] + 4) / 8 truncated, then the whole 2-D sum in doubles (exact:
    // below 2^45) rounded once. Rounding or narrowing between the passes, or
    // flooring the products, moves some of them.
    static const uint8_t kQuant[64] = {2,  16, 19, 22, 26, 27, 29, 34, 16, 16, 22, 24, 27, 29, 34, 37,
                                       19, 22, 26, 27, 29, 34, 34, 38, 22, 22, 26, 27, 29, 34, 37, 40,
                                       22, 26, 27, 29, 32, 35, 40, 48, 26, 27, 29, 32, 35, 40, 48, 58,
                                       26, 27, 29, 34, 38, 46, 56, 69, 27, 29, 35, 38, 46, 56, 69, 83};
    struct Ac {
        // run is the number of zero coefficients skipped before the level e.
        int run, e;
    };
    const int dc = 300;
    const Ac acs[] = {{0, -63}, {0, 117}, {0, -71}, {0, 42}, {1, -33}, {0, 19}, {2, -9}, {0, 11}, {3, 5}, {0, -7}};

    double s[8][8]; // S[j][k]: basis j at position k, as stored (divided by 8)
    std::vector<uint16_t> u(64);
    for (int j = 0; j < 8; ++j)
        for (int k = 0; k < 8; ++k) {
            const double c = (j == 0 ? std::sqrt(0.5) : 1.0) * std::cos((2 * k + 1) * j * M_PI / 16.0);
            const long v = std::min(32767L, std::lround(32768.0 * c));
            u[j * 8 + k] = (uint16_t)v;
            // The model has to drop the same three low bits as the decoder: 23170 in row 0 becomes
            // 2896, not 2896.25.
            s[j][k] = (int16_t)v >> 3;
        }
    // Scale 1 in the upper six bits, so the AC products below need no scale factor.
    std::vector<uint16_t> block{(uint16_t)(1u << 10 | dc)};
    double x[64] = {};
    // The DC takes only its table entry, with no division by 8: 300 * 2 = 600.
    x[0] = dc * kQuant[0];
    int k = 0;
    for (const Ac& a : acs) {
        block.push_back((uint16_t)(a.run << 10 | (a.e & 0x3FF)));
        // The extra 1 is the position of the coefficient itself. The ten entries land on k = 1, 2,
        // 3, 4, 6, 7, 10, 11, 15 and 16.
        k += a.run + 1;
        // trunc matches integer division, which cuts toward zero. The first entry gives (-63 * 16
        // + 4) / 8 = -125.5, stored as -125; a floor would store -126.
        x[mdec_zigzag_to_linear[k]] = std::trunc((a.e * kQuant[k] + 4) / 8.0);
    }
    block.push_back(kEnd);

    std::vector<uint16_t> qh;
    // Two table bytes share a halfword, the earlier one in the low byte.
    for (int i = 0; i < 64; i += 2) qh.push_back((uint16_t)(kQuant[i] | kQuant[i + 1] << 8));
    mdec_write(kData, kSetQuant);
    send(words_of(qh));
    mdec_write(kData, kSetScale);
    send(words_of(u));
    const std::vector<uint32_t> w = words_of(block);
    // Signed output lets the bytes be compared with the model without the offset of 128.
    mdec_write(kData, kDecode | kDepth8 | kSigned | (uint32_t)w.size());
    send(w);
    const std::vector<uint8_t> out = drain();
    ASSERT_EQ(out.size(), 64u);
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c) {
            double sum = 0;
            // The low index i goes with the row and the high index j with the column, because
            // coefficients are held transposed: the first AC, at linear 8, varies across a row.
            for (int j = 0; j < 8; ++j)
                for (int i = 0; i < 8; ++i) sum += x[j * 8 + i] * s[i][r] * s[j][c];
            // 67108864 is 2^26, the two factors of 2^13 left in the scale entries. Adding 0.5
            // before the floor rounds ties up, and clamping comes last so that it acts on the
            // rounded value.
            const int expect = (int)std::clamp(std::floor(sum / 67108864.0 + 0.5), -128.0, 127.0);
            EXPECT_EQ((int8_t)out[r * 8 + c], expect) << "row " << r << " col " << c;
        }
}

TEST_F(MdecTest, ColourConversionEdges)
{
    struct Case {
        const char* name;
        int8_t y, cr, cb;
        uint8_t r, g, b;
        // Each channel is (u + 4) >> 3, held at 31, with red lowest. 164 gives 21 and 255 gives
        // 31, so red 0, green 164 and blue 255 pack to 0x2A0 + 0x7C00 = 0x7EA0.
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
        int8_t blocks[6][64];
        // Block order is Cr, Cb, then four luminance blocks. Each is filled with one value, so
        // every pixel is alike and checking the first is enough.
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
        // The checks above look at one pixel; this one covers the whole macroblock.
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
    // The macroblock test stops with 3 after Cr alone; here Cb was decoded as well.
    EXPECT_EQ(st.decode_stop_reason, 4u);
    EXPECT_EQ(st.decode_macroblocks, 0u);
    // Both blocks were read to their end codes, so all four halfwords are used up.
    EXPECT_EQ(st.decode_input_pos, 4u);
    // The command counts as a decode even though it produced no macroblock.
    EXPECT_EQ(mdec_get_decode_count(), 1u);
}

TEST_F(MdecTest, TableUploads)
{
    // without bit 0 the colour table copies the luminance table
    std::vector<uint16_t> h;
    // The entries run from 10 to 73 without repeats, so one stored in the wrong place shows.
    for (int i = 0; i < 64; i += 2) h.push_back((uint16_t)((i + 10) | (i + 11) << 8));
    mdec_write(kData, kSetQuant);
    send(words_of(h));
    for (int i = 0; i < 64; ++i) {
        EXPECT_EQ(mdec.quant_luma[i], i + 10);
        EXPECT_EQ(mdec.quant_color[i], i + 10);
    }
    // the scale table is stored transposed and divided by 8 (arithmetic)
    std::vector<uint16_t> u(64);
    // All values are multiples of 8, so the shift loses nothing, and the first 16 are negative,
    // which shows whether the sign survives.
    for (int i = 0; i < 64; ++i) u[i] = (uint16_t)(i * 64 - 1000);
    mdec_write(kData, kSetScale);
    send(words_of(u));
    for (int j = 0; j < 8; ++j)
        for (int k = 0; k < 8; ++k) EXPECT_EQ(mdec.scale[k * 8 + j], (int16_t)u[j * 8 + k] >> 3);
    EXPECT_EQ(mdec.scale[0], -125);
}

TEST_F(MdecTest, CommandsWithNothingToDoAreIgnored)
{
    // The low bits of the second and third words, 5 and 0x10, must not be taken as a length that
    // leaves the device waiting for data.
    for (uint32_t cmd : {0x00000000u, 0x80000005u, 0xE0000010u, kDecode | kDepth24}) {
        mdec_write(kData, cmd);
        EXPECT_EQ(mdec.busy, 0) << std::hex << cmd;
        // The low half of the status is the number of words still awaited minus one, so none
        // awaited reads as 0xFFFF.
        EXPECT_EQ(mdec_read(kCtrl) & 0xFFFFu, 0xFFFFu) << std::hex << cmd;
    }
    EXPECT_EQ(mdec_get_decode_count(), 0u) << "a decode of zero words decodes nothing";
}

TEST_F(MdecTest, FastPathsMatchTheReference)
{
    // the console's usual scale table, and coefficients in the decoder's
    // range, in sparse blocks of every extent
    int16_t scale[64];
    for (int j = 0; j < 8; ++j)
        for (int k = 0; k < 8; ++k) {
            const double c = (j == 0 ? std::sqrt(0.5) : 1.0) * std::cos((2 * k + 1) * j * M_PI / 16.0);
            const long u = std::min(32767L, std::lround(32768.0 * c));
            // Written straight into the stored layout, transposed and divided by 8, because the
            // IDCT routines are called here without an upload.
            scale[k * 8 + j] = (int16_t)((int16_t)u >> 3);
        }
    // The fixed seed gives the same blocks on each run, so a reported block number can be
    // reproduced.
    uint32_t x = 12345;
    auto rnd = [&x]() { return x = x * 1103515245u + 12345u; };
    for (int n = 0; n < 2000; ++n) {
        int16_t coeff[64] = {};
        // The generator works modulo 2^32, where the low bits repeat after short cycles, so the
        // upper bits are used.
        const int count = 1 + (int)(rnd() >> 16) % 64;
        const int rows = 1 + (int)(rnd() >> 16) % 8, cols = 1 + (int)(rnd() >> 16) % 8;
        // Nonzero entries stay in the first rows by cols corner, which exercises shortcuts for
        // empty rows and columns. Positions may repeat, so count is only an upper limit. Values
        // span -1024 to 1023, the range the decoder saturates to.
        for (int i = 0; i < count; ++i)
            coeff[(rnd() >> 16) % rows * 8 + (rnd() >> 16) % cols] = (int16_t)((int32_t)((rnd() >> 8) % 2048u) - 1024);
        // Every fifth block keeps only its DC.
        if (n % 5 == 0) memset(coeff + 1, 0, 63 * sizeof(int16_t));
        int8_t ref[64];
        mdec_idct_reference(coeff, scale, ref);
        // Stops at the best form reported for this machine; if that is below SSE2, the loop does
        // not run.
        for (int form = MDEC_IDCT_SSE2; form <= mdec_idct_best_form(); ++form) {
            MdecIdctTable table;
            // The form is given only here; the run receives nothing but the prepared table.
            mdec_idct_prepare_form(scale, form, &table);
            int8_t fast[64];
            mdec_idct_run(coeff, &table, fast);
            ASSERT_EQ(memcmp(fast, ref, 64), 0) << "block " << n << " form " << form;
        }
    }
    for (int n = 0; n < 200; ++n) {
        int8_t blocks[6][64];
        for (auto& b : blocks)
            for (int8_t& v : b) v = (int8_t)(rnd() >> 24);
        uint8_t fast[768], ref[768];
        mdec_rgb24(blocks, n & 1, fast);
        mdec_rgb24_reference(blocks, n & 1, ref);
        ASSERT_EQ(memcmp(fast, ref, 768), 0) << "24-bit macroblock " << n;
        // n & 1 switches the signed form and n & 2 the top bit, so four successive blocks cover
        // the four combinations.
        mdec_rgb15(blocks, n & 1, n & 2, fast);
        mdec_rgb15_reference(blocks, n & 1, n & 2, ref);
        // Only 512 bytes are compared: 256 pixels of two bytes, while the buffers are sized for
        // the 24-bit form.
        ASSERT_EQ(memcmp(fast, ref, 512), 0) << "15-bit macroblock " << n;
    }
    const char* what = nullptr;
    EXPECT_EQ(mdec_self_test(&what), 1);
}

} // namespace
