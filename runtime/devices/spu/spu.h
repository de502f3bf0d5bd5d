// Sound processor: the register file at 0x1F801C00-0x1F801DFF with the
// current-volume window at 0x1F801E00, 512 KiB of sound RAM, 24 voices and
// 24 private voices for mods, reverb, noise, CD-audio input, DMA channel 4,
// the 44.1 kHz output ring and the snapshot records. Samples are rendered
// lazily: every access first catches the mixer up to the guest clock.
// Emulation thread only.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "devices/spu/audio_trace.h"

#ifdef __cplusplus
extern "C" {
#endif

#define SPU_RAM_BYTES 0x80000u
#define SPU_CYCLES_PER_SAMPLE 768u
#define SPU_OUT_RING_FRAMES 16384u
#define SPU_CD_RING_FRAMES 352800u
#define SPU_EVENT_RING_SIZE 0x100000u

/* ---- lifecycle and registers ---- */
void spu_init(void);
/* Installs the sound processor's rows in the core (bus port, DMA channel 4,
   SPUCNT for the sample events). */
void spu_install(void);
uint32_t spu_read(uint32_t address);
void spu_write(uint32_t address, uint32_t value);
/* SPUCNT without catching up. */
uint32_t spu_ctrl_read(void);

/* ---- mixer clock ---- */
/* Renders every sample due at the current guest cycle (one per 768). */
void spu_catch_up(void);
/* Gate: non-zero = render the span but do not queue it. */
typedef int (*spu_output_gate_fn)(uint64_t first_cycle, uint32_t samples);
void spu_set_output_gate(spu_output_gate_fn fn);
/* Overlay: may change the finished block (interleaved L, R) in place. */
typedef void (*spu_pcm_overlay_fn)(int16_t* frames, uint32_t count);
void spu_set_pcm_overlay(spu_pcm_overlay_fn fn);

/* ---- DMA channel 4, one word at a time ---- */
void spu_dma_write(uint32_t word);
uint32_t spu_dma_read(void);
int spu_dma_ready(void);

/* ---- CD-audio input ring (interleaved L, R at 44.1 kHz) ---- */
void spu_cd_audio_push(const int16_t* frames, int32_t n);
void spu_cd_audio_reset(void);

/* ---- output ring ---- */
uint32_t spu_output_available(void);
uint32_t spu_output_pop(int16_t* dst, uint32_t n);
uint32_t spu_output_drop(uint32_t n);
void spu_output_flush(void);
uint64_t spu_output_overflow_drops(void);

/* ---- snapshots: fixed little-endian records ---- */
/* SPU snapshot: 3316 bytes, or 6460 while private voices are in use;
   3312 and 6456 (no clock trailer) are also read. */
#define SPU_SNAPSHOT_SHORT_BYTES 3316u
#define SPU_SNAPSHOT_LONG_BYTES 6460u
size_t spu_snapshot_bytes(void);
int spu_snapshot_len_ok(size_t length);
/* Catches up, writes the record (nothing for a null buffer) and returns the
   clock phase: guest cycles since the last rendered sample. */
uint32_t spu_snapshot_write(uint8_t* buffer);
/* 1 when spu_snapshot_read would accept the record; changes nothing. */
int spu_snapshot_validate(const uint8_t* data, size_t length);
/* 1 when loaded; 0 when refused, with the SPU unchanged. Sound RAM and
   the CD ring have their own records. */
int spu_snapshot_read(const uint8_t* data, size_t length);
/* CRC-32 of a fresh snapshot's registers, console voices and the rest. */
void spu_snapshot_part_digests(uint32_t out[3]);
/* CD ring: u32 frames held, then that many L, R pairs, oldest first. */
size_t spu_cd_snapshot_bytes(void);
void spu_cd_snapshot_write(uint8_t* buffer);
int spu_cd_snapshot_validate(const uint8_t* data, size_t length);
int spu_cd_snapshot_read(const uint8_t* data, size_t length);

/* ---- private voices 24..47 and sample banks, for mods ---- */
#define SPU_SAMPLE_BANKS 32u
/* index 1..31; length 16..0x80000, a multiple of 16. A slot is written
   once: registering it again answers 1 only for identical bytes. */
int spu_register_sample_bank(uint32_t index, const void* data, uint32_t length);
/* The next key-on of console voice 0..23 plays from bank (0 = sound RAM). */
int spu_bind_next_voice_bank(uint32_t voice, uint32_t bank);
/* Starts private voice 0..23 on a registered bank. registers: volume L, R,
   pitch, start, ADSR low, high, unused, repeat; mode bit 0 noise, bit 1
   reverb send. */
int spu_private_voice_play(uint32_t voice, uint32_t bank, const uint16_t* registers, uint32_t mode);
/* Releases the active private voices of the mask. */
void spu_private_voice_stop(uint32_t mask);
int spu_private_voice_volume(uint32_t voice, uint16_t left, uint16_t right);
uint32_t spu_private_voice_active(void);

/* ---- inspection (no catch-up, no side effects) ---- */
uint8_t* spu_get_ram(void);
uint8_t* spu_get_ram_ptr(void);
uint32_t spu_get_ram_bytes(void);
uint32_t spu_ram_peek(uint32_t offset, void* dst, uint32_t len);

enum {
    SPU_EV_KEYON = 1,
    SPU_EV_KEYOFF = 2,
    SPU_EV_END_STOP = 3,
    SPU_EV_END_LOOP = 4,
    SPU_EV_IRQ = 5,
};
typedef struct SpuEvent {
    uint64_t seq;
    uint32_t frame;
    uint8_t kind;
    uint8_t voice; /* 0..47, 0xFF for the interrupt */
    uint16_t pitch;
    uint32_t value;
    uint32_t adsr; /* low | high << 16 */
    uint16_t vol_l;
    uint16_t vol_r;
} SpuEvent;
/* Kind name the inspection server prints, "?" when unknown. */
const char* spu_event_kind_name(uint8_t kind);
uint64_t spu_event_total(void);
uint32_t spu_event_get(SpuEvent* dst, uint32_t n);
void spu_event_reset(void);

typedef struct SpuVoiceState {
    uint32_t active;
    uint16_t regs[6]; /* volume L, R, pitch, start, ADSR low, high */
    uint16_t repeat_reg;
    uint32_t cur_addr;
    uint32_t repeat_addr;
    uint8_t flags;
    uint8_t sample_idx;
    uint16_t phase;
    uint16_t env;
    uint8_t env_phase;
    int16_t vol_cur_l;
    int16_t vol_cur_r;
} SpuVoiceState;
void spu_get_voice_state(uint32_t voice, SpuVoiceState* out);

typedef struct SpuGlobalState {
    uint16_t ctrl;
    uint16_t main_l, main_r;
    uint32_t kon, koff, pmon, non, eon, endx;
    uint32_t active_mask;
    uint8_t irq_flag;
    uint8_t reverb_on;
    uint32_t irq_addr;
    uint32_t reverb_mbase;
    uint32_t reverb_cur;
    uint32_t capture_pos;
    uint16_t noise_lfsr;
    uint32_t sweep_l_mask, sweep_r_mask, sweep_main;
} SpuGlobalState;
void spu_get_global_state(SpuGlobalState* out);

typedef struct SpuDebugInfo {
    uint16_t ctrl;
    uint32_t active_mask;
    int16_t main_l, main_r;
    int16_t cd_l, cd_r;
    uint32_t key_on_count;
    uint64_t render_frames;
    uint64_t nonzero_frames;
    uint32_t last_peak;
    uint32_t peak;
    uint32_t cd_frames;
    uint64_t cd_push_frames;
    uint64_t cd_overflow_frames;
    uint64_t cd_underflow_frames;
} SpuDebugInfo;
void spu_debug_info(SpuDebugInfo* out);

/* ---- what the SPU reads of layers above it ---- */
/* The diagnostics frame counter stamped on SPU events; the neutral row
   answers 0. The row must outlive its use; null restores the neutral row. */
typedef struct SpuHostRow {
    uint64_t (*frame_number)(void);
} SpuHostRow;
void spu_set_host_row(const SpuHostRow* row);
void spu_reset_host_row(void);

#ifdef __cplusplus
}
#endif
