// The saved-register trace: a ring of snapshots of guest threads' saved
// registers with each thread's previous s0..s3, its recorder entry, and the
// dump, search, statistics and clear commands over it.
#include "diagnostics/debug_sreg_trace.h"

#include <string.h>

#include "diagnostics/debug_cmd_families.h"
#include "diagnostics/debug_reply.h"
#include "diagnostics/debug_request.h"
#include "diagnostics/debug_server.h"

namespace {

DebugSregRecord s_ring[DEBUG_SREG_RING];
uint64_t s_seq;

// Each thread's last saved s0..s3, for the prev fields of its next record.
struct LastSaved {
    uint32_t tcb;
    uint32_t s[4];
};
constexpr unsigned kThreads = 64;
LastSaved s_last[kThreads];
unsigned s_last_n;

// The title's yield functions.
constexpr uint32_t kYield[] = {0x800223E0u, 0x800171D4u, 0x8005B40Cu};

bool is_yield(uint32_t func)
{
    for (uint32_t y : kYield)
        if (func == y) return true;
    return false;
}

}  // namespace

extern "C" {

void debug_sreg_record(const DebugSregRecord *snapshot)
{
    DebugSregRecord r = *snapshot;
    LastSaved *last = nullptr;
    for (unsigned i = 0; i < s_last_n; i++)
        if (s_last[i].tcb == r.tcb) last = &s_last[i];
    if (!last) {
        // a full table forgets its oldest thread
        if (s_last_n == kThreads) memmove(s_last, s_last + 1, sizeof(LastSaved) * (--s_last_n));
        last = &s_last[s_last_n++];
        *last = LastSaved{r.tcb, {r.s[0], r.s[1], r.s[2], r.s[3]}};
    }
    memcpy(r.prev_s, last->s, sizeof r.prev_s);
    memcpy(last->s, r.s, sizeof last->s);
    r.seq = s_seq;
    s_ring[s_seq % DEBUG_SREG_RING] = r;
    s_seq++;
}

void handle_sreg_trace_dump(int id, const char *request)
{
    const uint64_t total = s_seq, avail = total < DEBUG_SREG_RING ? total : DEBUG_SREG_RING, oldest = total - avail;
    const int count = debug_clamp(json_get_int(request, "count", 256), 1, 4096);
    const bool newest_first = json_get_int(request, "newest", 0) != 0;
    uint32_t tcb = 0, func_lo = 0, func_hi = 0xFFFFFFFFu;
    const bool by_tcb = debug_member_addr(request, "tcb", &tcb);
    debug_member_addr(request, "func_lo", &func_lo);
    debug_member_addr(request, "func_hi", &func_hi);
    const uint64_t frame_lo = debug_member_u64_or(request, "frame_lo", 0), frame_hi = debug_member_u64_or(request, "frame_hi", 0xFFFFFFFFu);
    uint64_t start = 0;
    const bool seq_given = debug_member_u64(request, "seq_lo", &start);
    if (seq_given) start = start < oldest ? oldest : start > total ? total : start;
    else start = uint64_t(count) < total && total - uint64_t(count) > oldest ? total - uint64_t(count) : oldest;
    const bool filtered = by_tcb || func_lo || frame_lo || func_hi != 0xFFFFFFFFu || frame_hi != 0xFFFFFFFFu;
    if (filtered && !seq_given) start = oldest;
    const size_t limit = size_t(count) * 1024 - 768;
    DebugReply r;
    if (!r.begin(id, size_t(count) * 1024 + 256)) return;
    r.add(",\"total\":%llu,\"available\":%llu,\"oldest_seq\":%llu,\"entries\":[", (unsigned long long)total,
          (unsigned long long)avail, (unsigned long long)oldest);
    int emitted = 0;
    const uint64_t n = total - start;
    for (uint64_t i = 0; i < n && emitted < count && r.size() < limit; i++) {
        const uint64_t s = newest_first ? total - 1 - i : start + i;
        const DebugSregRecord &e = s_ring[s % DEBUG_SREG_RING];
        if (e.seq != s || (by_tcb && e.tcb != tcb) || e.func < func_lo || e.func >= func_hi || e.frame < frame_lo ||
            e.frame > frame_hi)
            continue;
        r.add("%s{\"seq\":%llu,\"tcb\":\"0x%08X\",\"func\":\"0x%08X\",\"ra\":\"0x%08X\",\"sp\":\"0x%08X\"",
              emitted++ ? "," : "", (unsigned long long)e.seq, e.tcb, e.func, e.ra, e.sp);
        for (int k = 0; k < 8; k++) r.add(",\"s%d\":\"0x%08X\"", k, e.s[k]);
        for (int k = 0; k < 4; k++) r.add(",\"prev_s%d\":\"0x%08X\"", k, e.prev_s[k]);
        for (int k = 0; k < 4; k++) r.add(",\"a%d\":\"0x%08X\"", k, e.a[k]);
        r.add(",\"stk10\":\"0x%08X\",\"stk14\":\"0x%08X\",\"stk18\":\"0x%08X\",\"stk1c\":\"0x%08X\",\"stk20\":\"0x%08X\","
              "\"stk28\":\"0x%08X\",\"stk40\":\"0x%08X\",\"task_ptr\":\"0x%08X\",\"task_state\":\"0x%08X\","
              "\"task_mode\":\"0x%08X\",\"task_submode\":\"0x%08X\",\"frame\":%u,\"reason\":%u}",
              e.stk10, e.stk14, e.stk18, e.stk1c, e.stk20, e.stk28, e.stk40, e.task_ptr, e.task_state, e.task_mode,
              e.task_submode, e.frame, e.reason);
    }
    r.add("],\"emitted\":%d", emitted);
    r.send();
}

void handle_sreg_trace_find(int id, const char *request)
{
    const uint64_t total = s_seq;
    if (total == 0)
        return debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"found\":false,\"total\":0,\"entries\":[]}", id);
    const uint64_t avail = total < DEBUG_SREG_RING ? total : DEBUG_SREG_RING, oldest = total - avail;
    uint32_t tcb = 0;
    const bool by_tcb = debug_member_addr(request, "tcb", &tcb);
    const uint64_t frame_lo = debug_member_u64_or(request, "frame_lo", 0), frame_hi = debug_member_u64_or(request, "frame_hi", 0xFFFFFFFFu);
    const bool zero = json_get_int(request, "zero", 1) != 0, yield_only = json_get_int(request, "yield_only", 1) != 0;
    const bool newest_first = json_get_int(request, "newest", 0) != 0;
    const int window = debug_clamp(json_get_int(request, "window", 24), 0, 80);
    bool found = false;
    uint64_t m = 0;
    for (uint64_t i = 0; i < avail && !found; i++) {
        const uint64_t s = newest_first ? total - 1 - i : oldest + i;
        const DebugSregRecord &e = s_ring[s % DEBUG_SREG_RING];
        if (e.seq != s || (by_tcb && e.tcb != tcb) || e.frame < frame_lo || e.frame > frame_hi) continue;
        if (yield_only && !is_yield(e.func)) continue;
        if (zero && (e.s[0] != 0 || e.s[1] != 0)) continue;
        found = true;
        m = s;
    }
    const size_t cap = size_t(2 * window + 1) * 640 + 512, limit = size_t(2 * window + 1) * 640 - 128;
    DebugReply r;
    if (!r.begin(id, found ? cap : 512)) return;
    r.add(",\"total\":%llu,\"available\":%llu,\"oldest_seq\":%llu,\"found\":%s", (unsigned long long)total,
          (unsigned long long)avail, (unsigned long long)oldest, found ? "true" : "false");
    if (!found) {
        r.add(",\"entries\":[]");
        return r.send();
    }
    const DebugSregRecord &hit = s_ring[m % DEBUG_SREG_RING];
    r.add(",\"match_seq\":%llu,\"match_frame\":%u,\"entries\":[", (unsigned long long)m, hit.frame);
    const uint64_t lo = m >= oldest + uint64_t(window) ? m - uint64_t(window) : oldest;
    const uint64_t hi = m + uint64_t(window) + 1 < total ? m + uint64_t(window) + 1 : total;
    bool first = true;
    for (uint64_t s = lo; s < hi && r.size() < limit; s++) {
        const DebugSregRecord &e = s_ring[s % DEBUG_SREG_RING];
        if (e.seq != s || (by_tcb && e.tcb != tcb)) continue;
        r.add("%s{\"seq\":%llu,\"frame\":%u,\"tcb\":\"0x%08X\",\"func\":\"0x%08X\",\"ra\":\"0x%08X\",\"sp\":\"0x%08X\","
              "\"s0\":\"0x%08X\",\"s1\":\"0x%08X\",\"s2\":\"0x%08X\",\"s3\":\"0x%08X\",\"prev_s0\":\"0x%08X\","
              "\"prev_s1\":\"0x%08X\",\"stk10\":\"0x%08X\",\"stk14\":\"0x%08X\",\"stk18\":\"0x%08X\","
              "\"stk1c\":\"0x%08X\",\"stk20\":\"0x%08X\",\"stk40\":\"0x%08X\",\"task_state\":\"0x%08X\","
              "\"task_mode\":\"0x%08X\",\"reason\":%u}",
              first ? "" : ",", (unsigned long long)e.seq, e.frame, e.tcb, e.func, e.ra, e.sp, e.s[0], e.s[1], e.s[2],
              e.s[3], e.prev_s[0], e.prev_s[1], e.stk10, e.stk14, e.stk18, e.stk1c, e.stk20, e.stk40, e.task_state,
              e.task_mode, e.reason);
        first = false;
    }
    r.add("]");
    r.send();
}

void handle_sreg_trace_stats(int id, const char *)
{
    const uint64_t total = s_seq;
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"total\":%llu,\"available\":%llu,\"capacity\":%u}", id,
                          (unsigned long long)total,
                          (unsigned long long)(total < DEBUG_SREG_RING ? total : DEBUG_SREG_RING), DEBUG_SREG_RING);
}

void handle_sreg_trace_clear(int id, const char *)
{
    memset(s_ring, 0, sizeof s_ring);
    memset(s_last, 0, sizeof s_last);
    s_last_n = 0;
    s_seq = 0;
    debug_server_send_fmt("{\"id\":%d,\"ok\":true}", id);
}

}  // extern "C"
