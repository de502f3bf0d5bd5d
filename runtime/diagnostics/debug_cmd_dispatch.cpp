// Dispatch-record commands: the unknown-dispatch ring and its count table,
// the (unfed) dispatch-target ring, and the segment-miss ring.
#include <stdlib.h>

#include "diagnostics/debug_cmd_families.h"
#include "diagnostics/debug_reply.h"
#include "diagnostics/debug_server.h"
#include "diagnostics/segment_miss.h"
#include "diagnostics/unknown_dispatch.h"
#include "psx_dispatch.h"

extern "C" {

void handle_dispatch_tail(int id, const char *)
{
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"total\":0,\"count\":0,\"addrs\":[", id);
    debug_server_send_line("]}");
}

void handle_dispatch_check(int id, const char *request)
{
    uint64_t addr = 0;
    debug_member_u64(request, "addr", &addr);
    // The target table is never fed: no address is found.
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"addr\":\"0x%08X\",\"found\":false,\"total\":0}", id,
                          uint32_t(addr));
}

void handle_dispatch_stats(int id, const char *)
{
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"static_hits\":%llu,\"miss_total\":%llu,\"miss_unique\":%llu,"
                          "\"segment_miss_total\":%llu,\"segment_miss_unique\":%u}",
                          id, (unsigned long long)g_dispatch_static_hits,
                          (unsigned long long)crash_trace_unknown_seq_get(),
                          (unsigned long long)crash_trace_unknown_unique_get(),
                          (unsigned long long)psx_segment_miss_total(), psx_segment_miss_unique());
}

void handle_unknown_dispatch_log(int id, const char *request)
{
    const int tail = json_get_int(request, "tail", 0);
    DebugReply r;
    if (!r.begin(id, 2u << 20)) return;
    const uint64_t total = crash_trace_unknown_seq_get();
    r.add(",\"total\":%llu,\"unique\":%llu", (unsigned long long)total,
          (unsigned long long)crash_trace_unknown_unique_get());
    if (tail < 1) {
        UnknownDispatchCount *t = unknown_dispatch_table();
        r.add(",\"summary\":[");
        for (int listed = 0; listed < 200 && r.size() <= 2097024; listed++) {
            int best = -1;
            for (unsigned i = 0; i < UNKNOWN_DISPATCH_TABLE; i++)
                if (t[i].count && (best < 0 || t[i].count > t[best].count)) best = int(i);
            if (best < 0) break;
            r.add("%s{\"phys\":\"0x%08X\",\"count\":%llu}", listed ? "," : "", t[best].phys,
                  (unsigned long long)t[best].count);
            t[best].count = 0;
        }
        r.add("]");
        unknown_dispatch_recount();
    } else {
        uint64_t n = uint64_t(tail);
        if (n > UNKNOWN_DISPATCH_RING) n = UNKNOWN_DISPATCH_RING;
        if (n > total) n = total;
        r.add(",\"tail\":%llu,\"entries\":[", (unsigned long long)n);
        for (uint64_t s = total - n; s < total && r.size() < 2096897; s++) {
            const UnknownDispatchRecord e = crash_trace_unknown_get(s);
            r.add("%s{\"seq\":%llu,\"addr\":\"0x%08X\",\"phys\":\"0x%08X\",\"ra\":\"0x%08X\",\"a0\":\"0x%08X\","
                  "\"a1\":\"0x%08X\",\"frame\":%u}",
                  s == total - n ? "" : ",", (unsigned long long)e.seq, e.addr, e.phys, e.ra, e.a0, e.a1, e.frame);
        }
        r.add("]");
    }
    r.send();
}

void handle_segment_misses(int id, const char *request)
{
    const int tail = json_get_int(request, "tail", 0);
    DebugReply r;
    if (!r.begin(id, 512u << 10)) return;
    const uint64_t total = psx_segment_miss_total();
    r.add(",\"total\":%llu,\"unique\":%u", (unsigned long long)total, psx_segment_miss_unique());
    if (tail < 1) {
        uint32_t pcs[200], homes[200], kinds[200];
        uint64_t counts[200];
        const uint32_t n = psx_segment_miss_summary(pcs, homes, counts, kinds, 200);
        r.add(",\"summary\":[");
        for (uint32_t i = 0; i < n && r.size() < 524176; i++) {
            r.add("%s{\"pc\":\"0x%08X\",\"home\":\"0x%08X\",\"count\":%llu,\"kind\":", i ? "," : "", pcs[i],
                  homes[i], (unsigned long long)counts[i]);
            r.add_string(psx_segment_miss_kind_name(kinds[i]));
            r.add("}");
        }
        r.add("]");
    } else {
        uint64_t n = uint64_t(tail);
        if (n > PSX_SEGMENT_MISS_RING) n = PSX_SEGMENT_MISS_RING;
        if (n > total) n = total;
        r.add(",\"tail\":%llu,\"entries\":[", (unsigned long long)n);
        for (uint64_t s = total - n; s < total && r.size() < 524128; s++) {
            PsxSegmentMiss m;
            psx_segment_miss_get(&m, s);
            r.add("%s{\"seq\":%llu,\"pc\":\"0x%08X\",\"home\":\"0x%08X\",\"ra\":\"0x%08X\",\"sp\":\"0x%08X\","
                  "\"frame\":%u,\"kind\":",
                  s == total - n ? "" : ",", (unsigned long long)m.seq, m.pc, m.home, m.ra, m.sp, m.frame);
            r.add_string(psx_segment_miss_kind_name(m.kind));
            r.add("}");
        }
        r.add("]");
    }
    r.send();
}

}  // extern "C"
