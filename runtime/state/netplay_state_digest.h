/* 32-bit fingerprints of the emulated machine, one per device or state area,
   so two runs of the same input can be compared frame by frame and a
   divergence traced to where it began. Every digest is a CRC-32; device
   digests hash the device's own snapshot bytes as the state blob stores
   them. Emulation thread only. Plain C. */
#ifndef PSX_NETPLAY_STATE_DIGEST_H
#define PSX_NETPLAY_STATE_DIGEST_H

#include <stddef.h>
#include <stdint.h>

#include "psx_cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct NetplayCoreParts {
    uint32_t cpu;   /* registers, pc, hi, lo, SR, Cause, EPC, GTE */
    uint32_t clk;   /* cycle count, I_STAT, I_MASK, cycles since VBlank, cache tags */
    uint32_t tim;   /* root counters */
    uint32_t ram;   /* main RAM (0 without RAM) */
    uint32_t dirty; /* code-RAM dirty bitmap (0 without words) */
    uint32_t mod;   /* the mod profile's digest, 0 without one */
    uint32_t core;  /* over the five above, then mod when supplied */
} NetplayCoreParts;

typedef struct NetplaySioParts {
    uint32_t part[5]; /* registers, pad state, card slots, pacing, rest */
} NetplaySioParts;

void netplay_core_digest_parts(const CPUState* cpu, NetplayCoreParts* out);
uint32_t netplay_core_digest(const CPUState* cpu);
uint32_t netplay_cdrom_digest(void);
/* GPU record without its trailing 24-bit presentation words, then VRAM. */
uint32_t netplay_av_digest(void);
uint32_t netplay_spu_regs_digest(void);
/* SPU record CRC, then SPU RAM unless PSX_RB_SPU_DIG_REGS_ONLY is "1". */
uint32_t netplay_spu_digest(void);
uint32_t netplay_mdec_digest(void);
uint32_t netplay_aux_digest(void);
uint32_t netplay_spad_digest(void);
uint32_t netplay_dma_digest(void);
/* The controller-port record without its last part when its ends agree. */
uint32_t netplay_sio_digest(void);
/* Fills the five part CRCs; null only returns the record size. */
uint32_t netplay_sio_digest_parts(NetplaySioParts* out);
uint32_t netplay_baseline_ext_digest(void);
uint32_t netplay_master_digest(const CPUState* cpu);

#ifdef __cplusplus
}
#endif

#endif /* PSX_NETPLAY_STATE_DIGEST_H */
