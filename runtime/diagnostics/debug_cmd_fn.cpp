// Function statistics and function-trace commands: the function entry and
// exit rings with their counters and address filter, their dump commands,
// and the commands that arm and read the dispatch hook's function-entry
// trace.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "config/psx_switches.h"
#include "diagnostics/debug_cmd_families.h"
#include "diagnostics/debug_reply.h"
#include "diagnostics/debug_server.h"
#include "diagnostics/fd_writer.h"
#include "diagnostics/fntrace.h"
#include "diagnostics/freeze_watchdog.h"
#include "psx_dispatch.h"

DebugFnState g_debug_fn = {nullptr, nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFFFFFFFFu, 0};

namespace {

void zero_counters()
{
    DebugFnState &f = g_debug_fn;
    f.entry_seq = f.exit_seq = 0;
    f.stack_top = 0;
    f.unmatched_returns = f.stack_overflows = f.tail_calls = 0;
    f.direct_seen = f.direct_no_cpu = f.direct_filtered = 0;
}

uint64_t oldest_of(uint64_t total) { return total >= DEBUG_FN_RING ? total - DEBUG_FN_RING : 0; }

bool parse_num(const char *&p, uint32_t *out)
{
    while (*p == ' ' || *p == '\t') p++;
    char *end = nullptr;
    const unsigned long long v = strtoull(p, &end, 0);
    if (end == p) return false;
    *out = uint32_t(v);
    p = end;
    return true;
}

}  // namespace

extern "C" {

int debug_fn_filter_parse(const char *text, uint32_t *lo, uint32_t *hi)
{
    if (!text) return 0;
    const char *p = text;
    uint32_t a, b;
    if (!parse_num(p, &a)) return 0;
    while (*p == ' ' || *p == '\t') p++;
    if (!strchr(":;,-", *p) || !*p) return 0;
    p++;
    if (!parse_num(p, &b) || a >= b) return 0;
    *lo = a;
    *hi = b;
    return 1;
}

void debug_fn_start(void)
{
    DebugFnState &f = g_debug_fn;
    if (!f.entry) f.entry = static_cast<DebugFnEntry *>(calloc(DEBUG_FN_RING, sizeof(DebugFnEntry)));
    if (!f.exit) f.exit = static_cast<DebugFnExit *>(calloc(DEBUG_FN_RING, sizeof(DebugFnExit)));
    zero_counters();
    f.filter_lo = 0;
    f.filter_hi = 0xFFFFFFFFu;
    f.active = 0;
    uint32_t lo, hi;
    if (debug_fn_filter_parse(psx_switch_text(PSX_SW_FN_FILTER), &lo, &hi)) {
        f.filter_lo = lo;
        f.filter_hi = hi;
        f.active = 1;
    }
    fntrace_arm_from_env("PSX_FNTRACE_ARM");
}

int fn_dump_parse(const char *request, uint64_t total, uint64_t *seq_lo, uint64_t *seq_hi, uint32_t *addr_lo,
                  uint32_t *addr_hi, int *count)
{
    *seq_lo = total >= 0x100000u ? total - 0x100000u : 0;
    *seq_hi = total;
    *addr_lo = 0;
    *addr_hi = 0xFFFFFFFFu;
    debug_member_u64(request, "seq_lo", seq_lo);
    debug_member_u64(request, "seq_hi", seq_hi);
    debug_member_addr(request, "addr_lo", addr_lo);
    debug_member_addr(request, "addr_hi", addr_hi);
    int c = json_get_int(request, "count", 256);
    if (c < 1) c = 1;
    if (c > 2048) c = 2048;
    *count = c;
    return c;
}

int ce_profile_json(char *buf, size_t size)
{
    const int n = snprintf(buf, size,
                           "{\"cur_frame\":4294967295,\"cur_entries\":0,\"cur_max_kb\":0,\"trip\":{\"frame\":0,"
                           "\"kb\":0,\"base\":\"0x0\",\"dealloc\":\"0x0\",\"sp\":\"0x0\"},\"frames\":[]}");
    return n < 0 ? 0 : (size_t(n) < size ? n : int(size ? size - 1 : 0));
}

void debug_server_log_call_entry_fn(uint32_t addr) { g_psx_last_fn_entry = addr; }
void debug_server_log_call_entry_cpu(struct CPUState *) {}

void debug_server_freeze_dump_fn_entry_json(FdWriter *out, uint32_t n)
{
    if (!out) return;
    const DebugFnState &f = g_debug_fn;
    const uint64_t t = f.entry_seq, oldest = oldest_of(t);
    if (!f.entry || t == 0) return fd_writer_puts(out, "[]");
    uint64_t s = n >= t ? oldest : (t - n > oldest ? t - n : oldest);
    fd_writer_puts(out, "[");
    bool first = true;
    for (; s < t; s++) {
        const DebugFnEntry &e = f.entry[s % DEBUG_FN_RING];
        if (e.seq != s) continue;
        fd_writer_printf(out,
                         "%s{\"seq\":%llu,\"func\":\"0x%08X\",\"ra\":\"0x%08X\",\"a0\":\"0x%08X\",\"a1\":\"0x%08X\","
                         "\"a2\":\"0x%08X\",\"a3\":\"0x%08X\",\"t1\":\"0x%08X\",\"frame\":%u}",
                         first ? "" : ",", (unsigned long long)e.seq, e.func, e.ra, e.a0, e.a1, e.a2, e.a3, e.t1,
                         e.frame);
        first = false;
    }
    fd_writer_puts(out, "]");
}

void handle_fn_stats(int id, const char *)
{
    const DebugFnState &f = g_debug_fn;
    DebugReply r;
    if (!r.begin(id, 1024)) return;
    r.add(",\"entry_total\":%llu,\"exit_total\":%llu,\"stack_top\":%d,\"unmatched_returns\":%llu,"
          "\"stack_overflows\":%llu,\"tail_calls\":%llu,\"entry_capacity\":%u,\"exit_capacity\":%u,"
          "\"filter_lo\":\"0x%08X\",\"filter_hi\":\"0x%08X\",\"active\":%d,\"direct_seen\":%llu,"
          "\"direct_no_cpu\":%llu,\"direct_filtered\":%llu",
          (unsigned long long)f.entry_seq, (unsigned long long)f.exit_seq, f.stack_top,
          (unsigned long long)f.unmatched_returns, (unsigned long long)f.stack_overflows,
          (unsigned long long)f.tail_calls, DEBUG_FN_RING, DEBUG_FN_RING, f.filter_lo, f.filter_hi, f.active,
          (unsigned long long)f.direct_seen, (unsigned long long)f.direct_no_cpu,
          (unsigned long long)f.direct_filtered);
    r.send();
}

void handle_fn_clear(int id, const char *)
{
    zero_counters();
    if (g_debug_fn.entry) memset(g_debug_fn.entry, 0, DEBUG_FN_RING * sizeof(DebugFnEntry));
    if (g_debug_fn.exit) memset(g_debug_fn.exit, 0, DEBUG_FN_RING * sizeof(DebugFnExit));
    debug_server_send_fmt("{\"id\":%d,\"ok\":true}", id);
}

void handle_fn_filter(int id, const char *request)
{
    debug_member_addr(request, "lo", &g_debug_fn.filter_lo);
    debug_member_addr(request, "hi", &g_debug_fn.filter_hi);
    g_debug_fn.active = 1;
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"lo\":\"0x%08X\",\"hi\":\"0x%08X\",\"active\":1}", id,
                          g_debug_fn.filter_lo, g_debug_fn.filter_hi);
}

void handle_fn_disable(int id, const char *)
{
    g_debug_fn.active = 0;
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"active\":0}", id);
}

}  // extern "C"

namespace {

// fn_entry_dump and fn_exit_dump share the window; each prints its own rows.
template <typename Rec, typename Print>
void fn_dump(int id, const char *request, const Rec *ring, uint64_t t, size_t per, Print print)
{
    if (!ring) return debug_server_send_error(id, "not initialized");
    uint64_t lo, hi;
    uint32_t alo, ahi;
    int count;
    fn_dump_parse(request, t, &lo, &hi, &alo, &ahi, &count);
    const size_t cap = size_t(count) * per + 256;
    DebugReply r;
    if (!r.begin(id, cap)) return;
    const uint64_t oldest = oldest_of(t);
    if (hi > t) hi = t;
    if (lo < oldest) lo = oldest;
    r.add(",\"total\":%llu,\"oldest\":%llu,\"seq_lo\":%llu,\"seq_hi\":%llu,\"entries\":[", (unsigned long long)t,
          (unsigned long long)oldest, (unsigned long long)lo, (unsigned long long)hi);
    int emitted = 0;
    for (uint64_t s = lo; s < hi && emitted < count && r.size() < cap - per; s++) {
        const Rec &e = ring[s % DEBUG_FN_RING];
        if (e.func < alo || e.func >= ahi) continue;
        if (emitted) r.add(",");
        print(r, e);
        emitted++;
    }
    r.add("],\"emitted\":%d", emitted);
    r.send();
}

}  // namespace

extern "C" {

void handle_fn_entry_dump(int id, const char *request)
{
    fn_dump(id, request, g_debug_fn.entry, g_debug_fn.entry_seq, 640, [](DebugReply &r, const DebugFnEntry &e) {
        r.add("{\"seq\":%llu,\"func\":\"0x%08X\",\"ra\":\"0x%08X\",\"a0\":\"0x%08X\",\"a1\":\"0x%08X\","
              "\"a2\":\"0x%08X\",\"a3\":\"0x%08X\",\"t1\":\"0x%08X\",\"s0\":\"0x%08X\",\"s1\":\"0x%08X\","
              "\"s2\":\"0x%08X\",\"s3\":\"0x%08X\",\"depth\":%u,\"frame\":%u,\"exit_seq\":%llu}",
              (unsigned long long)e.seq, e.func, e.ra, e.a0, e.a1, e.a2, e.a3, e.t1, e.s0, e.s1, e.s2, e.s3, e.depth,
              e.frame, (unsigned long long)e.exit_seq);
    });
}

void handle_fn_exit_dump(int id, const char *request)
{
    fn_dump(id, request, g_debug_fn.exit, g_debug_fn.exit_seq, 512, [](DebugReply &r, const DebugFnExit &e) {
        r.add("{\"seq\":%llu,\"entry_seq\":%llu,\"func\":\"0x%08X\",\"v0\":\"0x%08X\",\"v1\":\"0x%08X\","
              "\"depth\":%u,\"frame\":%u}",
              (unsigned long long)e.seq, (unsigned long long)e.entry_seq, e.func, e.v0, e.v1, e.depth, e.frame);
    });
}

void handle_fn_entry_tail(int id, const char *request)
{
    const DebugFnState &f = g_debug_fn;
    if (!f.entry) return debug_server_send_error(id, "not initialized");
    int count = json_get_int(request, "count", 64);
    if (count < 1) count = 1;
    if (count > 256) count = 256;
    const size_t cap = size_t(count) * 512 + 256;
    DebugReply r;
    if (!r.begin(id, cap)) return;
    const uint64_t t = f.entry_seq, oldest = oldest_of(t);
    uint64_t s = uint64_t(count) >= t ? 0 : t - uint64_t(count);
    if (s < oldest) s = oldest;
    r.add(",\"total\":%llu,\"entries\":[", (unsigned long long)t);
    int emitted = 0;
    for (; s < t && r.size() < cap - 512; s++) {
        const DebugFnEntry &e = f.entry[s % DEBUG_FN_RING];
        if (e.seq != s) continue;
        r.add("%s{\"seq\":%llu,\"func\":\"0x%08X\",\"ra\":\"0x%08X\",\"a0\":\"0x%08X\",\"a1\":\"0x%08X\","
              "\"a2\":\"0x%08X\",\"a3\":\"0x%08X\",\"t1\":\"0x%08X\",\"s0\":\"0x%08X\",\"s1\":\"0x%08X\","
              "\"s2\":\"0x%08X\",\"s3\":\"0x%08X\",\"frame\":%u}",
              emitted ? "," : "", (unsigned long long)e.seq, e.func, e.ra, e.a0, e.a1, e.a2, e.a3, e.t1, e.s0, e.s1,
              e.s2, e.s3, e.frame);
        emitted++;
    }
    r.add("],\"emitted\":%d", emitted);
    r.send();
}

void handle_ce_profile(int id, const char *)
{
    char ce[256];
    ce_profile_json(ce, sizeof ce);
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"ce\":%s}", id, ce);
}

void handle_fntrace_arm(int id, const char *request)
{
    uint32_t target;
    if (!debug_member_addr(request, "target", &target)) return debug_server_send_error(id, "missing target");
    if (target == 0) {
        fntrace_arm_clear();
        return debug_server_send_fmt("{\"id\":%d,\"ok\":true}", id);
    }
    fntrace_arm(target);
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"target\":\"0x%08X\",\"armed\":%u}", id, target,
                          fntrace_arm_count());
}

void handle_fntrace_arm_clear(int id, const char *)
{
    fntrace_arm_clear();
    debug_server_send_fmt("{\"id\":%d,\"ok\":true}", id);
}

void handle_fntrace_armed(int id, const char *)
{
    const uint32_t n = fntrace_arm_count();
    DebugReply r;
    if (!r.begin(id, 64 + size_t(n) * 16)) return;
    r.add(",\"count\":%u,\"targets\":[", n);
    for (uint32_t i = 0; i < n; i++) r.add("%s\"0x%08X\"", i ? "," : "", fntrace_arm_get(i));
    r.add("]");
    r.send();
}

void handle_fntrace_clear(int id, const char *)
{
    fntrace_clear();
    debug_server_send_fmt("{\"id\":%d,\"ok\":true}", id);
}

void handle_fntrace_dump(int id, const char *request)
{
    uint32_t tlo = 0, thi = 0xFFFFFFFFu;
    debug_member_addr(request, "target_lo", &tlo);
    debug_member_addr(request, "target_hi", &thi);
    int count = json_get_int(request, "count", 256);
    if (count < 1) count = 1;
    if (count > 4194304) count = 4194304;
    constexpr size_t kCap = 4u << 20;
    DebugReply r;
    if (!r.begin(id, kCap)) return;
    const uint64_t d = g_fntrace_seq, avail = d < FNTRACE_RING_SIZE ? d : FNTRACE_RING_SIZE, oldest = d - avail;
    uint64_t glo = 0, ghi = 0;
    const bool has_lo = debug_member_u64(request, "seq_lo", &glo);
    const bool has_hi = debug_member_u64(request, "seq_hi", &ghi);
    const bool forward = has_lo || has_hi;
    uint64_t lo = 0, hi = 0;
    if (forward) {
        hi = has_hi && ghi >= 1 && ghi <= d ? ghi : d;
        lo = glo > oldest ? glo : oldest;
        if (lo > hi) lo = hi;
    }
    r.add(",\"total\":%llu,\"available\":%llu,\"seq_lo\":%llu,\"seq_hi\":%llu,\"target_lo\":\"0x%08X\","
          "\"target_hi\":\"0x%08X\",\"armed\":%u,\"entries\":[",
          (unsigned long long)d, (unsigned long long)avail, (unsigned long long)lo, (unsigned long long)hi, tlo, thi,
          fntrace_arm_count());
    int emitted = 0;
    auto emit = [&](uint64_t s) {
        const FntraceEntry &e = g_fntrace_ring[s & (FNTRACE_RING_SIZE - 1)];
        if (e.target < tlo || e.target >= thi) return;
        r.add("%s{\"seq\":%llu,\"target\":\"0x%08X\",\"ra\":\"0x%08X\",\"a0\":\"0x%08X\",\"a1\":\"0x%08X\","
              "\"a2\":\"0x%08X\",\"a3\":\"0x%08X\",\"s3\":\"0x%08X\",\"sp\":\"0x%08X\",\"frame\":%u}",
              emitted ? "," : "", (unsigned long long)s, e.target, e.ra, e.a0, e.a1, e.a2, e.a3, e.s3, e.sp, e.frame);
        emitted++;
    };
    if (forward) {
        for (uint64_t s = lo; s < hi && emitted < count && r.size() <= 4194048; s++) emit(s);
    } else {
        for (uint64_t k = 0; k < avail && emitted < count && r.size() <= 4194048; k++) emit(d - 1 - k);
    }
    r.add("],\"emitted\":%d", emitted);
    r.send();
}

}  // extern "C"
