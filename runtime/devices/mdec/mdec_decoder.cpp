// The decoder's command machine: command words and their parameters, the
// table uploads, and the decode command (run-length decoding with
// dequantisation, IDCT, monochrome or colour output into the output
// buffer).
#include <stdlib.h>
#include <string.h>

#include "devices/mdec/mdec_internal.h"
#include "psx_guest_clock.h"

const uint8_t mdec_zigzag_to_linear[64] = {
    0,  8,  1,  2,  9,  16, 24, 17, 10, 3,  4,  11, 18, 25, 32, 40, 33, 26, 19, 12, 5,  6,
    13, 20, 27, 34, 41, 48, 56, 49, 42, 35, 28, 21, 14, 7,  15, 22, 29, 36, 43, 50, 57, 58,
    51, 44, 37, 30, 23, 31, 38, 45, 52, 59, 60, 53, 46, 39, 47, 54, 61, 62, 55, 63,
};

namespace {

constexpr uint16_t kEndOfBlock = 0xFE00;

inline int32_t sext10(uint32_t v) { return (int32_t)(v << 22) >> 22; }

// Coefficients saturate to signed 11 bits.
inline int16_t clamp_coeff(int32_t v) { return (int16_t)(v < -0x400 ? -0x400 : v > 0x3FF ? 0x3FF : v); }

// From `floor` (or the current capacity) doubling until `need` fits.
uint32_t grown_capacity(uint32_t cap, uint32_t floor, uint32_t need)
{
    uint64_t c = cap ? cap : floor;
    if (c < floor) c = floor;
    while (c < need) c *= 2;
    return c > 0xFFFFFFFFull ? 0xFFFFFFFFu : (uint32_t)c;
}

// Appends `bytes` output bytes through `fill`; skipped (nothing appended)
// when the buffer cannot grow.
template <class Fill>
void append_output(uint32_t bytes, Fill fill)
{
    if (!mdec_grow_output(mdec.output_size + bytes)) return;
    fill(mdec.output + mdec.output_size);
    mdec.output_size += bytes;
}

void set_quant_tables(void)
{
    uint8_t bytes[128];
    for (uint32_t i = 0; i < mdec.input_count && i < 64; ++i) {
        bytes[2 * i] = (uint8_t)mdec.params[i];
        bytes[2 * i + 1] = (uint8_t)(mdec.params[i] >> 8);
    }
    memcpy(mdec.quant_luma, bytes, 64);
    memcpy(mdec.quant_color, (mdec.command & 1u) ? bytes + 64 : bytes, 64);
}

void set_scale_table(void)
{
    for (uint32_t i = 0; i < 64; ++i) mdec.scale[(i % 8) * 8 + i / 8] = (int16_t)((int16_t)mdec.params[i] >> 3);
}

// A 4-bit pixel rounds its 8-bit value: min(15, (u + 8) >> 4) for the
// unsigned byte u; the signed form is the same nibble with its top bit
// flipped, as a signed byte is the unsigned one with bit 7 flipped.
inline uint8_t nibble(int8_t v, bool signed_out)
{
    const int u = (int)v + 128;
    const int n = u >= 248 ? 15 : (u + 8) >> 4;
    return (uint8_t)(signed_out ? n ^ 8 : n);
}

void decode_monochrome(const uint16_t* in, uint32_t n, uint32_t* p)
{
    // 8-bit: one byte per pixel; 4-bit: two pixels per byte, the first in
    // the low nibble
    const bool four_bit = mdec.output_depth == 0;
    const uint8_t flip = mdec.output_signed ? 0 : 0x80;
    MdecIdctTable table;
    mdec_idct_prepare(mdec.scale, &table);
    while (*p < n) {
        int16_t coeff[64];
        int8_t pix[64];
        mdec_rl_decode_block(in, n, p, mdec.quant_luma, coeff);
        mdec_idct_run(coeff, &table, pix);
        append_output(four_bit ? 32 : 64, [&](uint8_t* dst) {
            if (four_bit) {
                const bool sgn = mdec.output_signed;
                for (int i = 0; i < 32; ++i) dst[i] = (uint8_t)(nibble(pix[2 * i], sgn) | nibble(pix[2 * i + 1], sgn) << 4);
            } else {
                for (int i = 0; i < 64; ++i) dst[i] = (uint8_t)pix[i] ^ flip;
            }
        });
        ++mdec.decode_macroblocks;
    }
    mdec.decode_stop_reason = 1;
}

void decode_colour(const uint16_t* in, uint32_t n, uint32_t* p)
{
    const bool rgb15 = mdec.output_depth == 3;
    MdecIdctTable table;
    mdec_idct_prepare(mdec.scale, &table);
    while (*p < n) {
        int8_t blocks[6][64];
        int done = 0;
        for (; done < 6; ++done) {
            if (*p >= n) break;
            int16_t coeff[64];
            mdec_rl_decode_block(in, n, p, done < 2 ? mdec.quant_color : mdec.quant_luma, coeff);
            mdec_idct_run(coeff, &table, blocks[done]);
        }
        if (done < 6) {
            // input ended inside the macroblock: 3 after Cr only ... 7 after Y3
            mdec.decode_stop_reason = (uint32_t)done + 2;
            break;
        }
        append_output(rgb15 ? 512 : 768, [&](uint8_t* dst) {
            if (rgb15) mdec_rgb15(blocks, mdec.output_signed, mdec.output_bit15, dst);
            else mdec_rgb24(blocks, mdec.output_signed, dst);
        });
        ++mdec.decode_macroblocks;
    }
    if (mdec.decode_stop_reason == 0) mdec.decode_stop_reason = 1;
    mdec_last_color_decode_cycle = (int64_t)psx_cycle_count;
}

} // namespace

int mdec_grow_params(uint32_t need)
{
    if (mdec.params && mdec.params_cap >= need) return 1;
    const uint32_t cap = grown_capacity(mdec.params_cap, MDEC_PARAMS_MIN_CAP, need);
    void* p = realloc(mdec.params, (size_t)cap * sizeof(uint16_t));
    if (!p) return 0;
    mdec.params = static_cast<uint16_t*>(p);
    mdec.params_cap = cap;
    return 1;
}

int mdec_grow_output(uint32_t need)
{
    if (mdec.output && mdec.output_cap >= need) return 1;
    const uint32_t cap = grown_capacity(mdec.output_cap, MDEC_OUTPUT_MIN_CAP, need);
    void* p = realloc(mdec.output, cap);
    if (!p) return 0;
    mdec.output = static_cast<uint8_t*>(p);
    mdec.output_cap = cap;
    return 1;
}

void mdec_rl_decode_block(const uint16_t* in, uint32_t n, uint32_t* pos, const uint8_t* quant, int16_t coeff[64])
{
    uint32_t p = *pos;
    memset(coeff, 0, 64 * sizeof(int16_t));
    ++mdec.decode_blocks;
    if (p >= n) return;
    // padding before the block; a last end code is itself taken as the DC word
    while (in[p] == kEndOfBlock && p + 1 < n) ++p;
    const uint32_t d = in[p++];
    // the DC word's top bits are the block's quantiser scale; the DC itself
    // takes only the table entry
    const int32_t q = (int32_t)(d >> 10);
    coeff[0] = clamp_coeff(q == 0 ? sext10(d & 0x3FF) * 2 : sext10(d & 0x3FF) * quant[0]);
    uint32_t k = 0;
    while (p < n && k != 63) {
        const uint32_t c = in[p++];
        if (c == kEndOfBlock) break;
        k += (c >> 10) + 1;
        if (k > 63) break;
        const int32_t e = sext10(c & 0x3FF);
        // scale 0 stores twice the raw value in run order, without the
        // zigzag; otherwise the product rounds by (x + 4) / 8, truncated
        // toward zero (so negative values lean toward zero). |x| < 2^23.
        if (q == 0) coeff[k] = clamp_coeff(e * 2);
        else coeff[mdec_zigzag_to_linear[k]] = clamp_coeff((e * quant[k] * q + 4) / 8);
    }
    *pos = p;
}

void mdec_execute_decode(void)
{
    const uint32_t n = mdec.expected_halfwords;
    ++g_mdec_decode_count;
    mdec.decode_macroblocks = mdec.decode_blocks = mdec.decode_stop_reason = 0;
    mdec.decode_input_pos = 0;
    mdec.output_size = mdec.output_pos = 0;
    mdec.dma_out_words = mdec.dma_read_underflows = 0;
    mdec.decode_input_end = n;
    uint32_t p = 0;
    if (mdec.output_depth <= 1) decode_monochrome(mdec.params, n, &p);
    else decode_colour(mdec.params, n, &p);
    mdec.decode_input_pos = p;
    mdec_trace_note(5, mdec.decode_macroblocks);
}

void mdec_execute_command(void)
{
    switch (mdec.command >> 29) {
    case 1: mdec_execute_decode(); break;
    case 2: set_quant_tables(); break;
    case 3: set_scale_table(); break;
    default: break;
    }
    mdec_trace_note(4, mdec.command >> 29);
    mdec.expected_halfwords = mdec.input_count = 0;
    mdec.busy = 0;
}

void mdec_write_data(uint32_t word)
{
    if (mdec.busy && mdec.input_count < mdec.expected_halfwords) {
        mdec.params[mdec.input_count++] = (uint16_t)word;
        if (mdec.input_count < mdec.expected_halfwords) mdec.params[mdec.input_count++] = (uint16_t)(word >> 16);
        if (mdec.input_count >= mdec.expected_halfwords) mdec_execute_command();
        return;
    }
    mdec.command = word;
    mdec.current_block = 4;
    mdec.busy = 1;
    mdec.input_count = 0;
    mdec.output_bit15 = (word >> 25) & 1u;
    mdec.output_signed = (word >> 26) & 1u;
    mdec.output_depth = (word >> 27) & 3u;
    switch (word >> 29) {
    case 1: mdec.expected_halfwords = (word & 0xFFFFu) * 2u; break;
    case 2: mdec.expected_halfwords = (word & 1u) ? 64u : 32u; break;
    case 3: mdec.expected_halfwords = 64u; break;
    default: mdec.expected_halfwords = 0; break;
    }
    if (mdec.expected_halfwords == 0) {
        mdec.busy = 0;
        return;
    }
    if (!mdec_grow_params(mdec.expected_halfwords)) {
        mdec.busy = 0;
        mdec.expected_halfwords = mdec.input_count = 0;
        return;
    }
    mdec_trace_note(3, word);
}
