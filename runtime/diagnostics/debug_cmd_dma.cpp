// DMA commands: the control registers and the seven channels, the GPU
// ordering-table walk's statistics with its last cancelled walks, the DMA
// event trace and the GPU transfers that were held back. The controller
// records all of it; only the trace clear changes anything.
#include <stdio.h>

#include <new>
#include <vector>

#include "core/diag_sink.h"
#include "core/dma.h"
#include "core/dma_debug.h"
#include "diagnostics/debug_cmd_machine.h"
#include "diagnostics/debug_reply.h"
#include "diagnostics/debug_server.h"

namespace {

const char *dma_kind_name(uint32_t kind)
{
    switch (kind) {
    case 'S': return "start";
    case 'W': return "write";
    case 'C': return "complete";
    default: return "unknown";
    }
}

}  // namespace

extern "C" {

void handle_dma_state(int id, const char *)
{
    DmaDebugState st{};
    dma_debug_get_state(&st);
    DmaGpuOtStats ot{};
    dma_debug_get_gpu_ot_stats(&ot);
    char buf[4096];
    size_t pos = 0;
    const auto put = [&](const char *fmt, auto... args) {
        if (pos >= sizeof buf) return;
        const int n = snprintf(buf + pos, sizeof buf - pos, fmt, args...);
        if (n > 0) pos += size_t(n);
        if (pos >= sizeof buf) pos = sizeof buf - 1;
    };
    put("{\"id\":%d,\"ok\":true,\"dpcr\":\"0x%08X\",\"dicr\":\"0x%08X\",\"channels\":[", id, st.dpcr, st.dicr);
    for (int ch = 0; ch < 7 && pos <= 3903; ch++) {
        const DmaChannelState &c = st.ch[ch];
        put("%s{\"ch\":%d,\"madr\":\"0x%08X\",\"bcr\":\"0x%08X\",\"chcr\":\"0x%08X\",\"active\":%u,"
            "\"remaining_words\":%u,\"cycles_accum\":%u}",
            ch ? "," : "", ch, c.madr, c.bcr, c.chcr, unsigned(c.busy), c.remaining_words, c.remaining_cycles);
    }
    put("],\"gpu_ot\":{\"starts\":%llu,\"starts_dropped\":%llu,\"completes\":%llu,\"cancels\":%llu,\"nodes_last\":%u,"
        "\"nodes_max\":%u,\"words_last\":%u,\"words_max\":%u,\"cycles_last\":%u,\"cycles_max\":%u,\"active\":%d},",
        (unsigned long long)ot.walks_started, (unsigned long long)ot.starts_while_busy,
        (unsigned long long)ot.walks_completed, (unsigned long long)ot.cancellations, ot.last_nodes, ot.max_nodes,
        ot.last_steps, ot.max_steps, ot.last_cycles, ot.max_cycles, dma_gpu_linked_list_active());
    put("\"gpu_ot_chcr\":{\"reads_total\":%llu,\"reads_in_walk\":%llu,\"cancel_ring_count\":%llu,"
        "\"initiator_pc\":\"0x%08X\"},\"gpu_ot_cancels\":[",
        (unsigned long long)ot.chcr_reads, (unsigned long long)ot.chcr_reads_in_walk,
        (unsigned long long)ot.cancelled_seq, g_dma_initiator_pc);
    const uint64_t held = ot.cancelled_seq < 8 ? ot.cancelled_seq : 8;
    for (uint64_t k = ot.cancelled_seq - held; k < ot.cancelled_seq && pos < 3904; k++) {
        const DmaCancelledWalk &w = ot.cancelled[k % 8];
        put("%s{\"pc\":\"0x%08X\",\"chcr\":\"0x%08X\",\"nodes\":%u,\"words\":%u,\"cycles\":%u,\"polls\":%u}",
            k == ot.cancelled_seq - held ? "" : ",", w.last_store_pc, w.chcr, w.nodes, w.steps, w.cycles, w.polls);
    }
    put("]}");
    debug_server_send_line(buf);
}

void handle_dma_trace_dump(int id, const char *request)
{
    const int count = debug_clamp(json_get_int(request, "count", 256), 1, 16384);
    std::vector<DmaTraceRecord> recs;
    try {
        recs.resize(size_t(count));
    } catch (const std::bad_alloc &) {
        return debug_server_send_error(id, "oom");
    }
    const uint32_t n = dma_debug_get_trace(recs.data(), uint32_t(count));
    const uint64_t total = dma_debug_trace_total();
    const size_t budget = size_t(count) * 512;
    DebugReply r;
    if (!r.begin(id, budget + 256)) return;
    r.add(",\"total\":%llu,\"oldest\":%llu,\"entries\":[", (unsigned long long)total,
          (unsigned long long)(total > 16384 ? total - 16384 : 0));
    uint32_t emitted = 0;
    for (uint32_t i = 0; i < n && r.size() <= budget - 256; i++) {
        const DmaTraceRecord &e = recs[i];
        r.add("%s{\"seq\":%llu,\"frame\":%u,\"kind\":\"%s\",\"ch\":%d,\"words\":%u,\"madr\":\"0x%08X\",\"bcr\":\"0x%08X\","
              "\"chcr\":\"0x%08X\",\"dpcr\":\"0x%08X\",\"dicr_before\":\"0x%08X\",\"dicr_after\":\"0x%08X\","
              "\"i_stat_before\":\"0x%08X\",\"i_stat_after\":\"0x%08X\",\"func\":\"0x%08X\",\"pc\":\"0x%08X\"}",
              emitted ? "," : "", (unsigned long long)e.seq, e.frame, dma_kind_name(e.kind), int32_t(e.channel),
              e.words, e.madr, e.bcr, e.chcr, e.dpcr, e.dicr_before, e.dicr_after, e.istat_before, e.istat_after,
              e.func, e.last_store_pc);
        emitted++;
    }
    r.add("],\"emitted\":%u", emitted);
    r.send();
}

void handle_dma_trace_clear(int id, const char *)
{
    dma_debug_clear_trace();
    debug_reply_members(id, "");
}

void handle_dma_hold_stats(int id, const char *)
{
    DmaGpuHoldStats s{};
    dma_debug_get_gpu_hold(&s, nullptr, 0);
    DebugReply r;
    if (!r.begin(id, 512)) return;
    r.add(",\"frame\":%llu,\"count\":%llu,\"held_cycles\":%llu,\"host_us\":%llu,\"words\":%llu,\"steps\":%llu,"
          "\"exc_count\":%llu,\"exc_held_cycles\":%llu,\"exc_host_us\":%llu",
          (unsigned long long)s_frame_count, (unsigned long long)s.holds, (unsigned long long)s.cycles,
          (unsigned long long)s.host_us, (unsigned long long)s.steps, (unsigned long long)s.iterations,
          (unsigned long long)s.exc_holds, (unsigned long long)s.exc_cycles, (unsigned long long)s.exc_host_us);
    r.send();
}

void handle_dma_hold_ring(int id, const char *request)
{
    const int count = debug_clamp(json_get_int(request, "count", 256), 1, 4096);
    const int lo = json_get_int(request, "frame_lo", -1), hi = json_get_int(request, "frame_hi", -1);
    std::vector<DmaGpuHoldRecord> recs;
    try {
        recs.resize(size_t(count));
    } catch (const std::bad_alloc &) {
        return debug_server_send_error(id, "oom");
    }
    DmaGpuHoldStats s{};
    const uint32_t n = dma_debug_get_gpu_hold(&s, recs.data(), uint32_t(count));
    const size_t budget = size_t(n) * 260;
    DebugReply r;
    if (!r.begin(id, budget + 256)) return;
    r.add(",\"total\":%llu,\"entries\":[", (unsigned long long)s.holds);
    const size_t body = r.size();
    uint32_t emitted = 0;
    for (uint32_t i = 0; i < n && r.size() - body + 4 <= budget; i++) {
        const DmaGpuHoldRecord &e = recs[i];
        if ((lo >= 0 && e.frame < uint32_t(lo)) || (hi >= 0 && e.frame > uint32_t(hi))) continue;
        r.add("%s{\"seq\":%llu,\"cycle\":%llu,\"frame\":%u,\"held_cycles\":%u,\"words\":%u,\"steps\":%u,\"host_us\":%u,"
              "\"kick_pc\":\"0x%08X\",\"madr\":\"0x%08X\",\"in_exc\":%u,\"still_active\":%u}",
              emitted ? "," : "", (unsigned long long)e.seq, (unsigned long long)e.start_cycle, e.frame, e.cycles,
              e.steps, e.iterations, e.host_us, e.last_store_pc, e.madr, unsigned(e.in_exception),
              unsigned(e.still_active));
        emitted++;
    }
    r.add("],\"emitted\":%u", emitted);
    r.send();
}

}  // extern "C"
