// Interpreter diagnostics for the inspection side and the crash report:
// per-frame counters of dispatches to watched guest addresses, the xprobe
// watch of calls crossing between interpreted and native code (with an
// optional armed stop), and the one-record instruction-log marker.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "psx_attn.h"
#include "psx_cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct SiteHistory {
    uint32_t frame;
    uint32_t count;
    uint64_t cycles; // cycle count when the frame's count was closed
} SiteHistory;

typedef struct SiteCounter {
    SiteHistory history[32];
    uint64_t pushed;
    uint32_t cur_count;
    uint32_t cur_frame; // 0xFFFFFFFF before the first count
    uint32_t max_per_frame;
} SiteCounter;

// Watched sites of this title: the interpreter entering compiled code at
// 0x8001A954, and the fallback dispatcher entered at 0x8001A954 / 0x80046264.
extern SiteCounter g_site_interp;
extern SiteCounter g_site_dd954;
extern SiteCounter g_site_dd264;
void site_count(SiteCounter* site, uint32_t frame);
// Counts the dispatcher sites for a dispatched target (physical compare);
// inline so that every other target costs one compare.
void interp_site_count_dispatch(uint32_t physical);
static inline void interp_site_note_dispatch(uint32_t target) {
    const uint32_t p = target & 0x1FFFFFFFu;
    if (__builtin_expect(p == PSX_ATTN_SITE_A || p == PSX_ATTN_SITE_B, 0)) interp_site_count_dispatch(p);
}
size_t interp_site_counters_json(char* buffer, size_t size);

// xprobe rings.
typedef struct XprobeSummary {
    uint32_t frame, crossings, a954, depth_max, stack_max_kb;
    uint64_t cycles;
} XprobeSummary;
typedef struct XprobeDetail {
    uint32_t frame;
    uint64_t cycles;
    uint32_t source, target, data, sp, ra, stack_kb, istat, imask;
    uint16_t depth;
    uint8_t op;
    uint32_t site; // call site number + 20
} XprobeDetail;
#define XPROBE_SUMMARY_RING 512u
#define XPROBE_DETAIL_RING 16384u
extern XprobeSummary g_xsum[XPROBE_SUMMARY_RING];
extern uint64_t g_xsum_seq;
extern XprobeDetail g_xdet[XPROBE_DETAIL_RING];
extern uint64_t g_xdet_seq;

void interp_xprobe_call_note(CPUState* cpu, uint32_t target, uint32_t source, uint32_t site);
void interp_xprobe_arm(int32_t frame_trip, int32_t stack_trip_kb, int32_t warmup);
void interp_xprobe_watch_set(const char* text);
int32_t interp_xprobe_watch_get(int32_t i, uint32_t* out);
int32_t interp_xprobe_watch_count(void);
size_t interp_xprobe_json(char* buffer, size_t size);

// Instruction log record, under the names the inspection side reports.
typedef struct InsnLogRecord {
    uint64_t seq;
    uint32_t pc, insn, next_pc, target, before_s0, after_s0, sp, ra, v0, v1, a0, a1, a2, a3, t0, t1, t2, at, k0,
        k1, current_tcb, task_ptr, task_mode, task_submode;
    uint32_t frame;
    uint8_t transferred;
} InsnLogRecord;
extern InsnLogRecord g_interp_insn_log;
extern uint64_t g_interp_insn_log_seq;
void interp_log_marker(uint32_t address, uint32_t value, uint32_t kind);

#ifdef __cplusplus
}
#endif
