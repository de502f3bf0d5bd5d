// The motion decoder's one record: what the decoder units share and what
// inspection copies out (MdecDebugState in devices/mdec.h).
#pragma once
#include <stdint.h>

struct MdecState {
    uint32_t command;
    uint32_t expected_halfwords; // parameter halfwords the command needs
    uint32_t input_count;        // halfwords received
    uint16_t* params;
    uint32_t params_cap; // halfwords
    uint8_t* output;
    uint32_t output_size; // bytes decoded and not yet reset
    uint32_t output_pos;  // bytes already read out
    uint32_t output_cap;
    uint8_t quant_luma[64];  // zigzag order
    uint8_t quant_color[64];
    int16_t scale[64]; // transposed, each entry divided by 8
    uint8_t output_bit15;
    uint8_t output_signed;
    uint8_t output_depth; // 0, 1 monochrome 4/8-bit; 2 24-bit; 3 15-bit
    uint8_t current_block;
    uint8_t busy; // a command is collecting parameters
    uint8_t input_full;
    uint8_t enable_dma_in;
    uint8_t enable_dma_out;
    uint32_t last_status;
    uint32_t decode_macroblocks;
    uint32_t decode_blocks;
    uint32_t decode_stop_reason;
    uint32_t decode_input_pos;
    uint32_t decode_input_end;
    uint32_t dma_in_words;
    uint32_t dma_out_words;
    uint32_t dma_read_underflows;
};
