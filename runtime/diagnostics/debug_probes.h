// The inspection server's probes: the PC probe table and its samples, the
// cycle watch and the probe trace ring. Their recorders are not built, so
// they hold what the commands and the start switches arm.
#pragma once

#include <stdint.h>

extern "C" {

#define DEBUG_PC_PROBE_SLOTS 16u
#define DEBUG_PC_PROBE_SAMPLES 64u
#define DEBUG_CYC_WATCH_RING 1024u
#define DEBUG_PROBE_TRACE 65536u

typedef struct DebugPcProbeSlot {
    uint32_t pc;
    uint64_t count;
    uint32_t t0_zero, t0_nonzero, last_t0, last_fp, last_v0, last_mode, last_depth, last_ot_base, last_ot_index,
        last_frame;
} DebugPcProbeSlot;
typedef struct DebugPcProbeSample {
    uint32_t pc, frame, t0, fp, v0, mode, depth, ot_base, ot_index;
} DebugPcProbeSample;
typedef struct DebugPcProbe {
    DebugPcProbeSlot slot[DEBUG_PC_PROBE_SLOTS];
    int n;
    DebugPcProbeSample samples[DEBUG_PC_PROBE_SAMPLES];
    uint32_t sample_n, sample_max;
    int armed;
} DebugPcProbe;
extern DebugPcProbe g_debug_pc_probe;

typedef struct DebugCycHit {
    uint32_t hit_index, pc;
    uint64_t cycles;
} DebugCycHit;
typedef struct DebugCycWatch {
    uint32_t anchor_raw, anchor_phys, end_raw, end_phys, max_hits, hits;
    int armed, in_region;
    uint64_t region_start;
    uint32_t last_phys;
    uint64_t last_cycle;
    DebugCycHit ring[DEBUG_CYC_WATCH_RING];
} DebugCycWatch;
extern DebugCycWatch g_debug_cyc_watch;

typedef struct DebugProbeRecord {
    uint64_t seq;
    uint32_t pc, func, store_pc, byte_seq, ra, sp, v0, v1, a0, a1, a2, a3, sr, epc, istat, imask, frame;
    uint8_t in_exc;
} DebugProbeRecord;
// The record of sequence s lives at s mod DEBUG_PROBE_TRACE.
typedef struct DebugProbeTrace {
    DebugProbeRecord ring[DEBUG_PROBE_TRACE];
    uint64_t seq;
} DebugProbeTrace;
extern DebugProbeTrace g_debug_probe_trace;

// The return-address load watch and the s3 smear watch: settings and the
// snapshot a recorder would take (none is built).
typedef struct DebugRaLoadWatch {
    uint32_t watch;
    int valid;
    uint32_t pc, insn, before_ra, src_addr;
    uint32_t gpr[32];
} DebugRaLoadWatch;
typedef struct DebugS3SmearWatch {
    uint32_t lo, hi, excl;
    int valid;
    uint32_t pc, insn, s3_old, s3_new, target, frame;
} DebugS3SmearWatch;

// Adds the PCs of a list (commas, blanks, tabs, line feeds between numbers
// with a base prefix; cut to 511 characters) to the PC probe table: masked
// to 29 bits, 0 and duplicates skipped, at most 16.
void pc_probe_parse_list(const char *text);
// At server start: the probe table and the cycle watch from the switches.
void debug_probes_start(void);
// The cycle watch's own observation entry; the observation lives with the
// code-tracking pause, so this does nothing.
void debug_server_cyc_observe(void);

}  // extern "C"
