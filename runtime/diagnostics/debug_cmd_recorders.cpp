// Recorder commands: arm, reset, clear and list the hardware event ring,
// the device-event trace, the parity trace and the starvation ring. The
// event ring's file goes into the output folder under a bare name, created
// exclusively, so a client cannot write anywhere else or replace a file.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <new>
#include <string>
#include <vector>

#include "diagnostics/debug_cmd_machine.h"
#include "diagnostics/debug_out.h"
#include "diagnostics/debug_reply.h"
#include "diagnostics/debug_server.h"
#include "diagnostics/device_parity_trace.h"
#include "diagnostics/host_profile.h"
#include "diagnostics/hw_trace.h"

namespace {

// Each handler reads its options from the request, acts on one recorder and answers under the
// caller's id, mostly through a DebugReply that is begun, filled and sent. The two big dumps,
// device trace and parity, first copy the records into a vector and then format from the copies,
// with filters or run folding applied at that stage. Their loops watch the size of the reply and
// stop early, so the closing bracket and the emitted count still fit. The control handlers reset
// before they arm, and report the state that results.
constexpr size_t kBigReply = 12u << 20;

// Sizes the vector with resize, not reserve, so that n real elements exist and the trace getters
// can write through data(). Running out of memory comes back as false, which the dumps turn into
// an "oom" error before any reply is begun.
template <typename T>
bool reserve_copies(std::vector<T> &v, size_t n)
{
    try {
        v.resize(n);
    } catch (const std::bad_alloc &) {
        return false;
    }
    return true;
}

// Writes one entry, with its leading comma unless it is the first. reps is the number of
// consecutive records this entry stands for, 1 when nothing was folded.
void add_parity(DebugReply &r, const ParityRecord &p, uint32_t reps, bool first)
{
    r.add("%s{\"seq\":%llu,\"frame\":%u,\"cycle\":%llu,\"reps\":%u,\"kind\":\"%s\",\"cur_tcb\":\"0x%08X\","
          "\"pc\":\"0x%08X\",\"ra\":\"0x%08X\",\"sp\":\"0x%08X\",\"epc\":\"0x%08X\",\"state\":\"0x%08X\","
          "\"target\":\"0x%08X\"",
          first ? "" : ",", (unsigned long long)p.seq, p.frame, (unsigned long long)p.cycle, reps,
          parity_kind_str(p.kind), p.cur_tcb, p.pc, p.ra, p.sp, p.epc, p.state, p.target);
    // Shared by the watch arrays that print as quoted hex words. The cycles and frames are plain
    // decimal numbers, so they have loops of their own below.
    const auto words = [&](const char *key, const uint32_t *v) {
        r.add(",\"%s\":[", key);
        for (int i = 0; i < PARITY_WATCH_MAX; i++) r.add("%s\"0x%08X\"", i ? "," : "", v[i]);
        r.add("]");
    };
    words("w", p.watch_value);
    words("wwpc", p.watch_pc);
    r.add(",\"wwcy\":[");
    for (int i = 0; i < PARITY_WATCH_MAX; i++) r.add("%s%llu", i ? "," : "", (unsigned long long)p.watch_cycle[i]);
    r.add("],\"wwf\":[");
    for (int i = 0; i < PARITY_WATCH_MAX; i++) r.add("%s%u", i ? "," : "", p.watch_frame[i]);
    r.add("]");
    words("wwt", p.watch_tcb);
    r.add("}");
}

// Whether b continues a run of dispatch records that a started.
bool same_dispatch(const ParityRecord &a, const ParityRecord &b)
{
    // Only kind 0 records fold, and only epc, state and the watched values have to agree. Cycle,
    // pc, sp and the other watch arrays may differ inside a run, and the folded entry shows them
    // for one record only.
    return a.kind == 0 && b.kind == 0 && a.epc == b.epc && a.state == b.state &&
           memcmp(a.watch_value, b.watch_value, sizeof a.watch_value) == 0;
}

// Carries the entry count out of the write callback, whose own result can only say whether the
// write worked.
struct DumpCtx {
    int written;
};
// A negative count from the dump means failure. Zero is a success, so an empty ring still produces
// a file.
bool write_event_ring(const char *path, void *ctx)
{
    const int n = event_ring_dump_file(path);
    static_cast<DumpCtx *>(ctx)->written = n;
    return n >= 0;
}

}  // namespace

extern "C" {

void handle_event_ring_clear(int id, const char *)
{
    event_ring_clear();
    debug_reply_members(id, "\"cleared\":true");
}

void handle_event_ring_dump(int id, const char *request)
{
    char name[256] = "event_ring.json";
    debug_member_text(request, "path", name, sizeof name);
    DumpCtx ctx{0};
    std::string error;
    const DebugOutResult res = debug_out_write_via(nullptr, name, write_event_ring, &ctx, &error);
    // A failed write gets a fixed message, while the other refusals are reported with the text of
    // their result code.
    if (res == DebugOutResult::failed) return debug_server_send_error(id, "event_ring file open failed");
    if (res != DebugOutResult::written) return debug_server_send_error(id, debug_out_result_text(res));
    DebugReply r;
    if (!r.begin(id, 512)) return;
    r.add(",\"file\":");
    r.add_string(name);
    r.add(",\"entries\":%d", ctx.written);
    r.send();
}

void handle_event_ring_tail(int id, const char *request)
{
    const int n = debug_clamp(json_get_int(request, "n", 64), 1, 4000);
    // Allows 256 bytes an entry plus two entries' worth for the brackets: the default of 64 gives
    // 66 * 256 = 16896 bytes.
    const size_t size = size_t(n + 2) * 256;
    char *buf = static_cast<char *>(malloc(size));
    if (!buf) return debug_server_send_error(id, "alloc failed");
    event_ring_dump_json(buf, size, n);
    // The ring text is spliced in unquoted, so it has to be a complete JSON value by itself.
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"ring\":%s}", id, buf);
    free(buf);
}

void handle_starv_ring(int id, const char *request)
{
    // The upper limit equals the length of seqs below, which is what keeps the writes to that
    // array in range.
    const int count = debug_clamp(json_get_int(request, "count", 128), 1, 2048);
    const int kind = json_get_int(request, "kind", -1);
    const uint64_t total = starvation_ring_total();
    static uint64_t seqs[2048];
    int returned = 0;
    StarvationRecord rec{};
    // Walks from the newest record back, with s one above the sequence number so that the unsigned
    // counter can stop at 0. A total of 10 reads record 9 first and record 0 last, unless enough
    // matches turn up or a record can't be read.
    for (uint64_t s = total; s > 0 && returned < count; s--) {
        if (!starvation_ring_get(s - 1, &rec)) break;
        if (kind >= 0 && rec.kind != uint8_t(kind)) continue;
        seqs[returned++] = s - 1;
    }
    const size_t size = size_t(returned + 3) * 160;
    DebugReply r;
    if (!r.begin(id, size, "oom")) return;
    r.add(",\"total\":%llu,\"returned\":%d,\"entries\":[", (unsigned long long)total, returned);
    bool first = true;
    // Runs through the matches backwards, which turns the newest-first list into oldest-first
    // output. Only sequence numbers were kept, so each record is fetched again and skipped if it
    // is gone by now.
    for (int i = returned; i > 0 && r.size() + 192 <= size; i--) {
        if (!starvation_ring_get(seqs[i - 1], &rec)) continue;
        r.add("%s{\"seq\":%llu,\"kind\":%u,\"cyc\":%llu,\"us\":%llu,\"func\":\"0x%08X\",\"store_pc\":\"0x%08X\","
              "\"in_exc\":%u}",
              first ? "" : ",", (unsigned long long)rec.seq, unsigned(rec.kind), (unsigned long long)rec.cyc,
              (unsigned long long)rec.us, rec.func, rec.store_pc, unsigned(rec.in_exc));
        first = false;
    }
    r.add("]");
    r.send();
}

void handle_devtrace_ctl(int id, const char *request)
{
    // Reset comes before arm, so one request can empty the trace and start it afresh. Without an
    // arm of 0 or 1 the armed state stays as it is, and the command works as a query.
    if (json_get_int(request, "reset", 0)) device_trace_reset();
    const int arm = json_get_int(request, "arm", -1);
    if (arm == 0 || arm == 1) device_trace_arm(arm);
    DebugReply r;
    if (!r.begin(id, 128)) return;
    r.add(",\"armed\":%d,\"total\":%llu", device_trace_is_armed(), (unsigned long long)device_trace_total());
    r.send();
}

void handle_devtrace_dump(int id, const char *request)
{
    const int count = debug_clamp(json_get_int(request, "count", 65536), 1, 1048576);
    const uint64_t lo = debug_member_u64_or(request, "cyc_lo", 0);
    const uint64_t hi = debug_member_u64_or(request, "cyc_hi", ~0ull);
    const int src = json_get_int(request, "src", -1);
    std::vector<DeviceTraceRecord> copies;
    if (!reserve_copies(copies, size_t(count))) return debug_server_send_error(id, "oom");
    DebugReply r;
    if (!r.begin(id, kBigReply)) return;
    const uint32_t got = device_trace_get(copies.data(), uint32_t(count));
    r.add(",\"total\":%llu,\"armed\":%d,\"count\":%u,\"events\":[", (unsigned long long)device_trace_total(),
          device_trace_is_armed(), got);
    uint32_t emitted = 0;
    // The limit is kBigReply less 256 bytes, room for the entry in hand and the tail. The count
    // sent above is the number of records copied; emitted, known only after the loop, is the
    // number that passed the filters and were written.
    for (uint32_t i = 0; i < got && r.size() <= 12582656; i++) {
        const DeviceTraceRecord &e = copies[i];
        // The cycle range is half open: cyc_lo 100 with cyc_hi 200 keeps cycles 100 to 199.
        if (e.cycle < lo || e.cycle >= hi) continue;
        if (src >= 0 && e.source != uint32_t(src)) continue;
        r.add("%s{\"seq\":%llu,\"cycle\":%llu,\"frame\":%u,\"srcn\":%u,\"src\":\"%s\",\"detail\":%u}",
              emitted ? "," : "", (unsigned long long)e.seq, (unsigned long long)e.cycle, e.frame, e.source,
              device_source_str(e.source), e.value);
        emitted++;
    }
    r.add("],\"emitted\":%u", emitted);
    r.send();
}

void handle_parity_ctl(int id, const char *request)
{
    if (json_get_int(request, "reset", 0)) parity_trace_reset();
    const int arm = json_get_int(request, "arm", -1);
    if (arm == 0 || arm == 1) parity_trace_arm(arm);
    DebugReply r;
    if (!r.begin(id, 128)) return;
    r.add(",\"armed\":%d,\"frozen\":%d,\"total\":%llu", parity_trace_is_armed(), parity_trace_is_frozen(),
          (unsigned long long)parity_trace_total());
    r.send();
}

void handle_parity_dump(int id, const char *request)
{
    const int count = debug_clamp(json_get_int(request, "count", 131072), 1, 131072);
    const int transitions = json_get_int(request, "transitions", 0);
    std::vector<ParityRecord> copies;
    if (!reserve_copies(copies, size_t(count))) return debug_server_send_error(id, "oom");
    DebugReply r;
    if (!r.begin(id, kBigReply)) return;
    const uint32_t got = parity_trace_get(copies.data(), uint32_t(count));
    r.add(",\"total\":%llu,\"armed\":%d,\"frozen\":%d,\"count\":%u,\"entries\":[",
          (unsigned long long)parity_trace_total(), parity_trace_is_armed(), parity_trace_is_frozen(), got);
    uint32_t emitted = 0;
    // There is no step in the loop head because the body moves i past the whole run. The limit
    // leaves 2048 bytes of kBigReply, more than the device trace does, as a parity entry is much
    // longer.
    for (uint32_t i = 0; i < got && r.size() <= 12580864;) {
        uint32_t last = i;
        if (transitions)
            while (last + 1 < got && same_dispatch(copies[last], copies[last + 1])) last++;
        // A run is shown by its last record. If records 0 to 4 match, last is 4, reps is 4 - 0 + 1
        // = 5 and the next run starts at 5.
        add_parity(r, copies[last], last - i + 1, emitted == 0);
        emitted++;
        i = last + 1;
    }
    r.add("],\"emitted\":%u", emitted);
    r.send();
}

}  // extern "C"
