// Motion decoder (MDEC): the command/data port at 0x1F801820 and the
// control/status port at 0x1F801824, the word services of DMA channels 0
// (into the decoder) and 1 (out of it), movie-activity queries, the
// inspection record with its trace ring, and the snapshot the state blob
// carries. A command runs the moment its last parameter arrives; its output
// waits until the guest drains it. Emulation thread only.
#pragma once
#include <stdint.h>

#include "devices/mdec/mdec_state.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Clears the decoder, proves the fast IDCT and colour paths against the
   reference arithmetic (aborts the process on a difference) and leaves the
   power-on state: quantisation tables all 1, scale table zero, 15-bit
   output, current block 4. */
void mdec_init(void);
/* Installs the decoder's rows in the core (bus port, DMA channels 0 and 1). */
void mdec_install(void);

/* ---- ports (memory bus) ---- */
uint32_t mdec_read(uint32_t address);
void mdec_write(uint32_t address, uint32_t value);

/* ---- DMA channel 0 (into the decoder) ---- */
int mdec_dma_write_ready(void);
void mdec_dma_write_word(uint32_t word);
/* Takes words until output is pending or the command is complete; returns
   the words taken. */
uint32_t mdec_dma_write_words(const uint32_t* words, uint32_t count);

/* ---- DMA channel 1 (out of the decoder) ---- */
int mdec_dma_read_ready(void);
/* Next output word (little-endian, zero-padded at the end); 0 and an
   underflow when nothing is pending. */
uint32_t mdec_dma_read_word(void);
uint32_t mdec_dma_read_words(uint32_t* dst, uint32_t count);

void mdec_debug_dma_in_start(uint32_t address);
void mdec_debug_dma_out_start(uint32_t address);
void mdec_debug_dma_in_end(uint32_t address, uint32_t words);
void mdec_debug_dma_out_end(uint32_t address, uint32_t words);

/* ---- movie activity ---- */
/* 1 when the last colour decode lies at most n * 338688 + 169344 cycles back. */
int mdec_recently_active(uint32_t n);
/* Cycles since the last colour decode; -1 when never or the clock is behind it. */
int64_t mdec_color_age_cycles(void);
/* Decode commands run since start-up. */
uint32_t mdec_get_decode_count(void);

/* ---- inspection ---- */
/* The decoder's record as it stands, without its buffers (params and output
   are null, their capacities 0). */
struct MdecDebugState : MdecState {};
void mdec_debug_get_state(MdecDebugState* out);

#define MDEC_TRACE_RING_SIZE 4096u
typedef struct MdecTraceRecord {
    uint64_t seq;
    uint32_t frame;
    uint32_t kind; /* 1..11, named by mdec_trace_kind_name */
    uint32_t value;
    uint32_t command;
    uint32_t input_count;
    uint32_t expected_halfwords;
    uint32_t output_size;
    uint32_t output_pos;
    uint32_t macroblocks;
    uint32_t blocks;
    uint32_t stop_reason;
    uint32_t underruns;
} MdecTraceRecord;
/* "reset" ... "read_underflow"; "unknown" for other kinds. */
const char* mdec_trace_kind_name(uint32_t kind);
uint64_t mdec_debug_get_event_total(void);
/* Copies the records with sequence numbers in [max(from, total - 4096),
   min(to, total)), at most n; returns the count. */
uint32_t mdec_debug_copy_events(uint64_t from, uint64_t to, MdecTraceRecord* out, uint32_t n);
void mdec_debug_clear(void);

/* ---- snapshot ---- */
#define MDEC_SNAPSHOT_VERSION 2u
#define MDEC_SNAPSHOT_HEADER_BYTES 340u
/* Header plus the received parameters and the whole output buffer; 0 when
   that exceeds 32 bits. */
uint32_t mdec_snapshot_bytes(void);
/* Writes mdec_snapshot_bytes() bytes; nothing for a null buffer. */
void mdec_snapshot_write(uint8_t* buffer);
int mdec_snapshot_validate(const uint8_t* data, uint32_t length);
/* 1 after restoring; 0 leaves the decoder as it was. */
int mdec_snapshot_read(const uint8_t* data, uint32_t length);

#ifdef __cplusplus
}
#endif
