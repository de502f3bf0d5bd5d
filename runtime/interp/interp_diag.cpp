// Interpreter diagnostics: watched-site counters, the xprobe call watch with
// its rings, report and armed stop, and the instruction-log marker.
#include "interp/interp_diag.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "config/psx_switches.h"
#include "interp/interp_calls.h"
#include "interp/interp_dispatch.h"
#include "interp/interp_deps.h"
#include "platform/psx_thread_stack.h"
#include "psx_attn.h"

// Records calls to a few watched guest addresses in fixed rings and renders them as JSON.
// interp_xprobe_call_note drops targets not on the watch list, adds the rest to the totals of the
// current frame, appends a detail record and then tests the armed limits, which can halt the
// program once. A frame's totals become a summary row when a watched call arrives in another
// frame, or when interp_xprobe_json runs. Ring sequence numbers keep growing; the slot is the
// number modulo the ring size, which also tells how many records are still held. The site counters
// follow the same pattern on their own.
SiteCounter g_site_interp = {{}, 0, 0, 0xFFFFFFFFu, 0};
SiteCounter g_site_dd954 = {{}, 0, 0, 0xFFFFFFFFu, 0};
SiteCounter g_site_dd264 = {{}, 0, 0, 0xFFFFFFFFu, 0};

XprobeSummary g_xsum[XPROBE_SUMMARY_RING];
uint64_t g_xsum_seq = 0;
XprobeDetail g_xdet[XPROBE_DETAIL_RING];
uint64_t g_xdet_seq = 0;

InsnLogRecord g_interp_insn_log;
uint64_t g_interp_insn_log_seq = 0;

namespace {

constexpr uint32_t kA954 = PSX_ATTN_SITE_A;
constexpr uint32_t kD264 = PSX_ATTN_SITE_B;
// The value is the index of "RES" in kOpNames, so the two must be changed together.
constexpr uint8_t kOpRes = 6; // calls noted from overlay modules
const char* const kOpNames[] = {"JAL", "JALR", "JR", "J", "DD", "BR", "RES"};

uint32_t s_xprobe_watch[32];
int32_t s_xprobe_watch_n = 0;
bool s_watch_loaded = false;

int32_t g_xprobe_frame_trip = 0, g_xprobe_stk_kb = 0, g_xprobe_warmup = 0;
bool s_thresholds_loaded = false;
int s_xprobe_tripped = 0;

// -1 means no watched call yet. The 64-bit type keeps that apart from every 32-bit frame number.
int64_t s_xf_frame = -1;
uint32_t s_xf_crossings = 0, s_xf_a954 = 0, s_xf_stk_max_kb = 0;
int32_t s_xf_depth_max = 0;
uint64_t s_xf_cyc_start = 0;
int64_t s_xf_first_depth_frame = -1;
uint64_t s_xf_first_depth_cycle = 0;

void load_watch() {
    if (s_watch_loaded) return;
    // Set before the switch is read, so an empty switch is not looked up again.
    // interp_xprobe_watch_set sets it too, which keeps an explicit list from being replaced by the
    // switch later.
    s_watch_loaded = true;
    const char* text = psx_switch_text(PSX_SW_XPROBE_WATCH);
    if (text && *text) interp_xprobe_watch_set(text);
}

void load_thresholds() {
    if (s_thresholds_loaded) return;
    s_thresholds_loaded = true;
    g_xprobe_frame_trip = (int32_t)psx_switch(PSX_SW_XPROBE_FRAME_TRIP);
    g_xprobe_stk_kb = (int32_t)psx_switch(PSX_SW_XPROBE_STK_KB);
    g_xprobe_warmup = (int32_t)psx_switch(PSX_SW_XPROBE_WARMUP);
}

// Expects an address already masked to physical, as the list holds them. An empty list matches
// nothing, so the probe then records nothing.
bool watched(uint32_t physical) {
    for (int32_t i = 0; i < s_xprobe_watch_n; ++i)
        if (s_xprobe_watch[i] == physical) return true;
    return false;
}

void push_summary() {
    XprobeSummary& s = g_xsum[g_xsum_seq % XPROBE_SUMMARY_RING];
    // The cycles run from the frame's first watched call to this push, not to the end of the
    // frame. The totals are copied and not reset, so a frame still open can be pushed for a report
    // and go on counting.
    s = XprobeSummary{(uint32_t)s_xf_frame, s_xf_crossings, s_xf_a954, (uint32_t)s_xf_depth_max, s_xf_stk_max_kb,
                      psx_get_cycle_count() - s_xf_cyc_start};
    g_xsum_seq++;
}

void latch_depth(uint32_t frame) {
    if (g_interp.mixed_depth > s_xf_depth_max) s_xf_depth_max = g_interp.mixed_depth;
    // Latched once: later frames do not move the first frame and cycle at which a depth above zero
    // was seen.
    if (g_interp.mixed_depth > 0 && s_xf_first_depth_frame < 0) {
        s_xf_first_depth_frame = frame;
        s_xf_first_depth_cycle = psx_get_cycle_count();
    }
}

// Appends text at *n unless fewer than reserve bytes remain; false then.
bool room(size_t size, size_t n, size_t reserve) { return size > n && size - n >= reserve; }

// Advances n by what snprintf really stored, since it returns the length it wanted. With size 100,
// n 90 and k 20 the result is 99, the place of the terminator, and further appends leave it there.
// Needs n below size, which holds from n = 0 in a non-empty buffer.
size_t put(char* b, size_t size, size_t n, int k) {
    if (k < 0) return n;
    return n + ((size_t)k < size - n ? (size_t)k : size - n - 1);
}

const char* op_name(uint8_t op) { return op < sizeof kOpNames / sizeof *kOpNames ? kOpNames[op] : "?"; }

} // namespace

void site_count(SiteCounter* site, uint32_t frame) {
    if (frame == site->cur_frame) {
        site->cur_count++;
        return;
    }
    // Counts for frames 10, 10, 12 store {10, 2} when frame 12 arrives. The running frame is
    // therefore in neither the history nor the maximum, and frames without a count leave no entry.
    if (site->cur_frame != 0xFFFFFFFFu) {
        site->history[site->pushed % 32] = SiteHistory{site->cur_frame, site->cur_count, psx_get_cycle_count()};
        site->pushed++;
        if (site->cur_count > site->max_per_frame) site->max_per_frame = site->cur_count;
    }
    site->cur_frame = frame;
    site->cur_count = 1;
}

void interp_site_count_dispatch(uint32_t p) {
    if (p == kA954) site_count(&g_site_dd954, (uint32_t)s_frame_count);
    else if (p == kD264) site_count(&g_site_dd264, (uint32_t)s_frame_count);
}

size_t interp_site_counters_json(char* b, size_t size) {
    if (!b || size == 0) return 0;
    b[0] = '\0';
    const struct {
        const char* name;
        const SiteCounter* site;
    } sites[] = {{"reentry_interp_8001A954", &g_site_interp},
                 {"dispatch_8001A954", &g_site_dd954},
                 {"dispatch_80046264", &g_site_dd264}};
    size_t n = 0;
    for (const auto& s : sites) {
        n = put(b, size, n,
                snprintf(b + n, size - n, "  \"%s\": {\"max_per_frame\":%u,\"cur_frame\":%u,\"cur_count\":%u,\"history\":[",
                         s.name, s.site->max_per_frame, s.site->cur_frame, s.site->cur_count));
        // Oldest first: with 40 entries pushed, 32 remain and reading starts at slot 8.
        const uint64_t count = s.site->pushed < 32 ? s.site->pushed : 32;
        for (uint64_t i = 0; i < count; ++i) {
            // Stops between records, so none is cut in half; the widest takes about 60 characters.
            if (!room(size, n, 96)) break;
            const SiteHistory& h = s.site->history[(s.site->pushed - count + i) % 32];
            n = put(b, size, n,
                    snprintf(b + n, size - n, "%s{\"f\":%u,\"n\":%u,\"cyc\":%llu}", i ? "," : "", h.frame, h.count,
                             (unsigned long long)h.cycles));
        }
        // A comma follows the last site too and there are no outer braces, so the text is a
        // fragment that needs another member after it.
        n = put(b, size, n, snprintf(b + n, size - n, "]},\n"));
    }
    return n;
}

void interp_xprobe_arm(int32_t frame_trip, int32_t stack_trip_kb, int32_t warmup) {
    // Marks the limits as loaded so that the switches cannot overwrite them. Clearing the trip
    // latch below lets the probe halt again; the rings keep their contents.
    s_thresholds_loaded = true;
    s_xprobe_tripped = 0;
    g_xprobe_frame_trip = frame_trip;
    g_xprobe_stk_kb = stack_trip_kb;
    g_xprobe_warmup = warmup;
}

// Replaces the whole list, and null or empty text leaves it empty. "0x8001A954, 0x80046264" stores
// 0x0001A954 and 0x00046264. Base 0 means a plain leading zero reads as octal.
void interp_xprobe_watch_set(const char* text) {
    s_watch_loaded = true;
    s_xprobe_watch_n = 0;
    if (!text) return;
    const char* p = text;
    while (s_xprobe_watch_n < 32) {
        while (*p == ' ' || *p == '\t' || *p == ',' || *p == ';') ++p;
        // Ends the list at the end of the text or at the first token that is not a number, and
        // refuses the signs strtoull would accept.
        if (*p < '0' || *p > '9') break;
        char* end = nullptr;
        const unsigned long long v = strtoull(p, &end, 0);
        if (end == p) break;
        s_xprobe_watch[s_xprobe_watch_n++] = (uint32_t)v & 0x1FFFFFFFu;
        p = end;
    }
}

int32_t interp_xprobe_watch_get(int32_t i, uint32_t* out) {
    load_watch();
    if (i < 0 || i >= s_xprobe_watch_n) return 0;
    if (out) *out = s_xprobe_watch[i];
    return 1;
}

int32_t interp_xprobe_watch_count(void) {
    load_watch();
    return s_xprobe_watch_n;
}

void interp_xprobe_call_note(CPUState* cpu, uint32_t target, uint32_t source, uint32_t site) {
    load_watch();
    if (!cpu || !watched(target & 0x1FFFFFFFu)) return;
    const uint32_t frame = (uint32_t)s_frame_count;
    const bool a954 = (target & 0x1FFFFFFFu) == kA954;
    if ((int64_t)frame == s_xf_frame) {
        s_xf_crossings++;
        if (a954) s_xf_a954++;
    } else {
        // Has to come before the resets below, because it reads the totals of the frame being
        // closed.
        if (s_xf_frame >= 0) push_summary();
        s_xf_frame = frame;
        s_xf_cyc_start = psx_get_cycle_count();
        s_xf_depth_max = 0;
        s_xf_stk_max_kb = 0;
        // The live counter itself restarts here, not just its maximum, so the frame's first record
        // has depth 0.
        g_interp.mixed_depth = 0;
        s_xf_crossings = 1;
        s_xf_a954 = a954 ? 1 : 0;
    }
    latch_depth(frame);
    const uint32_t stack_kb = (uint32_t)(psx_thread_stack_in_use() >> 10);
    if (stack_kb > s_xf_stk_max_kb) s_xf_stk_max_kb = stack_kb;

    XprobeDetail& d = g_xdet[g_xdet_seq % XPROBE_DETAIL_RING];
    d.frame = frame;
    d.cycles = psx_get_cycle_count();
    d.source = source;
    d.target = target;
    // A site number with a non-zero low byte records r2, otherwise r4: site 3 takes r2, site 0x100
    // takes r4.
    d.data = cpu->gpr[(site & 0xFFu) ? 2 : 4];
    d.sp = cpu->gpr[29];
    d.ra = cpu->gpr[31];
    d.stack_kb = stack_kb;
    d.istat = i_stat;
    d.imask = i_mask;
    // Clamped because the counter is signed and wider than the 16-bit field.
    d.depth = (uint16_t)(g_interp.mixed_depth < 0 ? 0 : g_interp.mixed_depth > 0xFFFF ? 0xFFFF : g_interp.mixed_depth);
    d.op = kOpRes;
    d.site = site + 20;
    g_xdet_seq++;

    load_thresholds();
    // Warm-up and an earlier trip hold back only the halt; the call has already been recorded.
    if (s_xprobe_tripped || (int64_t)frame < g_xprobe_warmup) return;
    // A limit of 100 trips on the 101st call of a frame. Values below 1 turn the limit off and are
    // ruled out before the cast, which would make -1 a huge number.
    const bool over_frame = g_xprobe_frame_trip >= 1 && s_xf_crossings > (uint32_t)g_xprobe_frame_trip;
    const bool over_stack = g_xprobe_stk_kb >= 1 && stack_kb > (uint32_t)g_xprobe_stk_kb;
    if (over_frame || over_stack) {
        // Latched before the halt, so any report written from here on shows the trip.
        s_xprobe_tripped = 1;
        psx_diag_fatal_halt("xprobe: interp<->compiled boundary onset trip (per-frame crossings/host-stack over armed "
                            "threshold \xE2\x80\x94 see xprobe rings)");
    }
}

size_t interp_xprobe_json(char* b, size_t size) {
    if (!b || size == 0) return 0;
    b[0] = '\0';
    load_watch();
    load_thresholds();
    // Gives the frame still open a row in the summary. It gets another when it closes or at the
    // next report, so one frame number can appear more than once.
    if (s_xf_frame >= 0) push_summary();
    size_t n = 0;
    // Frame fields still at -1 print as 4294967295, meaning none yet.
    n = put(b, size, n,
            snprintf(b + n, size - n,
                     "{\n    \"tripped\": %d, \"trip_frame\": %u, \"mixed_depth_now\": %d,\n    \"first_depth_frame\": "
                     "%u, \"first_depth_cycle\": %llu,\n    \"frame_trip\": %d, \"stk_kb_trip\": %d, \"warmup\": %d,\n",
                     s_xprobe_tripped, (uint32_t)s_xf_frame, g_interp.mixed_depth, (uint32_t)s_xf_first_depth_frame,
                     (unsigned long long)s_xf_first_depth_cycle, g_xprobe_frame_trip, g_xprobe_stk_kb,
                     g_xprobe_warmup));
    const uint64_t details = g_xdet_seq < XPROBE_DETAIL_RING ? g_xdet_seq : XPROBE_DETAIL_RING;
    n = put(b, size, n, snprintf(b + n, size - n, "    \"watched\": ["));
    // Tracked apart from i because skipped records would otherwise leave a leading comma.
    bool first = true;
    for (uint64_t i = 0; i < details; ++i) {
        const XprobeDetail& d = g_xdet[(g_xdet_seq - details + i) % XPROBE_DETAIL_RING];
        // Records marked kOpRes passed the watch list when they were noted, so they stay even if
        // the list has changed since.
        if (d.op != kOpRes && !watched(d.target & 0x1FFFFFFFu)) continue;
        if (!room(size, n, 240)) break;
        n = put(b, size, n,
                snprintf(b + n, size - n,
                         "%s{\"f\":%u,\"cyc\":%llu,\"op\":\"%s\",\"site\":%u,\"src\":\"0x%08X\",\"tgt\":\"0x%08X\","
                         "\"ds\":\"0x%08X\",\"sp\":\"0x%08X\",\"ra\":\"0x%08X\",\"d\":%u,\"stk\":%u}",
                         first ? "" : ",", d.frame, (unsigned long long)d.cycles, op_name(d.op), d.site, d.source,
                         d.target, d.data, d.sp, d.ra, (unsigned)d.depth, d.stack_kb));
        first = false;
    }
    n = put(b, size, n, snprintf(b + n, size - n, "],\n    \"summary\": ["));
    const uint64_t sums = g_xsum_seq < XPROBE_SUMMARY_RING ? g_xsum_seq : XPROBE_SUMMARY_RING;
    for (uint64_t i = 0; i < sums; ++i) {
        if (!room(size, n, 160)) break;
        const XprobeSummary& s = g_xsum[(g_xsum_seq - sums + i) % XPROBE_SUMMARY_RING];
        n = put(b, size, n,
                snprintf(b + n, size - n, "%s{\"f\":%u,\"cr\":%u,\"a954\":%u,\"dmax\":%d,\"stk\":%u,\"cyc\":%llu}",
                         i ? "," : "", s.frame, s.crossings, s.a954, (int)s.depth_max, s.stack_max_kb,
                         (unsigned long long)s.cycles));
    }
    n = put(b, size, n, snprintf(b + n, size - n, "],\n    \"detail\": ["));
    // The last (at most 24) detail records of the frame being accumulated.
    uint64_t from = g_xdet_seq, kept = 0;
    // Walks back from the newest record, never past the oldest one held. With 100 records, the
    // last 30 of them in this frame, from stops at 76 and 76 to 99 are printed.
    while (from > g_xdet_seq - details && kept < 24 &&
           (int64_t)g_xdet[(from - 1) % XPROBE_DETAIL_RING].frame == s_xf_frame) {
        --from;
        ++kept;
    }
    for (uint64_t i = from; i < g_xdet_seq; ++i) {
        const XprobeDetail& d = g_xdet[i % XPROBE_DETAIL_RING];
        n = put(b, size, n,
                snprintf(b + n, size - n,
                         "%s{\"f\":%u,\"cyc\":%llu,\"op\":\"%s\",\"site\":%u,\"src\":\"0x%08X\",\"tgt\":\"0x%08X\","
                         "\"ds\":\"0x%08X\",\"sp\":\"0x%08X\",\"ra\":\"0x%08X\",\"d\":%u,\"stk\":%u,\"ist\":\"0x%X\","
                         "\"imk\":\"0x%X\"}",
                         i == from ? "" : ",", d.frame, (unsigned long long)d.cycles, op_name(d.op), d.site, d.source,
                         d.target, d.data, d.sp, d.ra, (unsigned)d.depth, d.stack_kb, d.istat, d.imask));
    }
    n = put(b, size, n, snprintf(b + n, size - n, "]\n  }"));
    return n;
}

void interp_log_marker(uint32_t address, uint32_t value, uint32_t kind) {
    // While frozen, neither the record nor its sequence number moves, so the last marker stays
    // readable.
    if (g_insn_log_frozen) return;
    g_interp_insn_log = InsnLogRecord{};
    g_interp_insn_log.seq = g_interp_insn_log_seq++;
    g_interp_insn_log.pc = address;
    g_interp_insn_log.target = value;
    g_interp_insn_log.frame = (uint32_t)s_frame_count;
    // Kind 56 is stored as 0 and 57 as 1; a kind below 56 wraps, 55 becoming 255.
    g_interp_insn_log.transferred = (uint8_t)(kind - 56u);
}
