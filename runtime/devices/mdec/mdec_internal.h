// The motion decoder's one record and the functions its units share: the
// command machine (mdec_decoder.cpp), the block arithmetic
// (mdec_idct.cpp), the ports and DMA (mdec_ports.cpp) and the snapshot
// (mdec_snapshot.cpp).
#pragma once
#include <stdint.h>

#include "devices/mdec/mdec_state.h"


extern MdecState mdec;
extern uint32_t g_mdec_decode_count;
// Guest cycle of the last colour decode; MDEC_NEVER when there was none.
extern int64_t mdec_last_color_decode_cycle;
constexpr int64_t MDEC_NEVER = -1000;

constexpr uint32_t MDEC_PARAMS_MIN_CAP = 256;   // halfwords
constexpr uint32_t MDEC_OUTPUT_MIN_CAP = 4096;  // bytes
// A decode command carries at most 0xFFFF words.
constexpr uint32_t MDEC_MAX_EXPECTED_HALFWORDS = 0xFFFFu * 2u;

// ---- command machine ----
void mdec_write_data(uint32_t word);
void mdec_execute_command(void);
void mdec_execute_decode(void);
// Grow a buffer from `floor` (or its capacity) by doubling until it holds
// `need` elements; 0 on allocation failure (buffer untouched).
int mdec_grow_params(uint32_t need);
int mdec_grow_output(uint32_t need);
int mdec_output_pending(void);
uint32_t mdec_status_word(void);
// Reset through the control register: everything but the buffers and the
// tables, then 15-bit output and current block 4.
void mdec_soft_reset(void);
// One trace record of the given kind (1..11) with the decoder's counters.
void mdec_trace_note(uint32_t kind, uint32_t value);

// ---- block arithmetic ----
extern const uint8_t mdec_zigzag_to_linear[64];
// Run-length decoding with dequantisation of one block from in[*pos..n).
void mdec_rl_decode_block(const uint16_t* in, uint32_t n, uint32_t* pos, const uint8_t* quant,
                          int16_t coeff[64]);
// Two-pass IDCT of coefficients into 8x8 signed bytes (row-major). The
// fast form must match the reference byte for byte on what the decoder
// feeds it: coefficients in -1024..1023 and a table of uploaded entries
// divided by 8 (-4096..4095).
void mdec_idct_reference(const int16_t coeff[64], const int16_t scale[64], int8_t out[64]);
void mdec_idct(const int16_t coeff[64], const int16_t scale[64], int8_t out[64]);
// The same in two steps, so that a decode command arranges its table once,
// in one of the fast forms: 128-bit vectors everywhere, 256-bit ones where
// the host has them (the decoder takes the best; the self-test tries each).
enum { MDEC_IDCT_SSE2, MDEC_IDCT_AVX2 };
struct MdecIdctTable {
    alignas(16) int16_t pairs[64]; // the table in the order the fast forms read it
    int16_t scale[64];
    int form;
};
int mdec_idct_best_form(void);
void mdec_idct_prepare(const int16_t scale[64], MdecIdctTable* table);
void mdec_idct_prepare_form(const int16_t scale[64], int form, MdecIdctTable* table);
void mdec_idct_run(const int16_t coeff[64], const MdecIdctTable* table, int8_t out[64]);
int mdec_idct_avx2_usable(void);
void mdec_idct_avx2(const int16_t coeff[64], const int16_t pairs[64], int cols, int rows, int8_t out[64]);
// Colour conversion of one macroblock from its blocks Cr, Cb, Y1..Y4:
// 768 bytes of R, G, B or 512 bytes of 15-bit pixels.
void mdec_rgb24_reference(const int8_t blocks[6][64], int signed_out, uint8_t* dst);
void mdec_rgb24(const int8_t blocks[6][64], int signed_out, uint8_t* dst);
void mdec_rgb15_reference(const int8_t blocks[6][64], int signed_out, int bit15, uint8_t* dst);
void mdec_rgb15(const int8_t blocks[6][64], int signed_out, int bit15, uint8_t* dst);
// Proves the fast forms against the reference; 0 names the first mismatch
// in `what`.
int mdec_self_test(const char** what);
