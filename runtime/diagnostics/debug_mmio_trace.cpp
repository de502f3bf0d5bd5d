// Device-register traces of the inspection server: the read ring (reads in
// a small table of address ranges) and the write ring (device writes) the
// bus hooks fill, their commands, and the reader of the bus's watched-word
// ring.
#include "diagnostics/debug_mmio_trace.h"

#include <stdlib.h>
#include <string.h>

#include "core/diag_sink.h"
#include "core/interrupts.h"
#include "diagnostics/debug_cmd_families.h"
#include "diagnostics/debug_reply.h"
#include "diagnostics/debug_request.h"
#include "diagnostics/debug_server.h"
#include "diagnostics/diag_hooks.h"
#include "psx_dispatch.h"
#include "psx_memory.h"

// Bus hooks append to two rings and the commands read, clear or describe them, all through this
// one state. An access passes the armed flag, then the range table (reads) or the GP0 exclusion
// (writes), and lands in the ring through record(). Each ring has a running sequence number and a
// head, the slot to be written next. debug_mmio_start must run first, since it allocates the rings
// and arms the hooks. The watched-word ring is separate, and its command just prints it.
DebugMmioState g_debug_mmio;

namespace {

DebugMmioState &M = g_debug_mmio;

// The GPU's command port carries whole packets; the write ring keeps the
// registers that steer devices.
constexpr uint32_t kGp0 = 0x1F801810u;

// The ring must be allocated; the hooks ensure that by testing armed first. The head is recomputed
// from the sequence number, so head == seq % DEBUG_MMIO_RING after every record.
void record(DebugMmioRecord *ring, uint64_t *seq, uint32_t *head, uint32_t addr, uint32_t value, int width,
            uint32_t pc)
{
    DebugMmioRecord &r = ring[*head];
    const CPUState *c = debug_cpu_ptr;
    r.seq = (*seq)++;
    r.addr = addr;
    r.val = value;
    r.func = g_debug_current_func_addr;
    // Without a current CPU state the register fields are recorded as 0; the access itself is
    // still kept.
    r.cpu_pc = c ? c->pc : 0;
    // Reads pass 0 and so take the CPU state's pc; writes pass the pc of the last store, which may
    // differ from cpu_pc.
    r.pc = pc ? pc : r.cpu_pc;
    r.ra = c ? c->gpr[31] : 0;
    r.sp = c ? c->gpr[29] : 0;
    r.a0 = c ? c->gpr[4] : 0;
    r.a1 = c ? c->gpr[5] : 0;
    r.a2 = c ? c->gpr[6] : 0;
    r.a3 = c ? c->gpr[7] : 0;
    r.sr = c ? c->cop0[12] : 0;
    r.epc = c ? c->cop0[14] : 0;
    r.i_stat = i_stat;
    r.i_mask = i_mask;
    r.frame = uint32_t(s_frame_count);
    r.w = uint8_t(width);
    *head = uint32_t(*seq % DEBUG_MMIO_RING);
}

// Fresh zero pages rather than clearing the old ring page by page.
DebugMmioRecord *ring_alloc(DebugMmioRecord *ring)
{
    // The old contents are lost, so the caller must also reset the sequence number and head. Null
    // comes back when memory runs out.
    free(ring);
    return static_cast<DebugMmioRecord *>(calloc(DEBUG_MMIO_RING, sizeof *ring));
}

// Sequence number of the oldest record still held: after 262147 records, numbers 0 to 2 are
// overwritten and the answer is 3.
uint64_t oldest(uint64_t total) { return total >= DEBUG_MMIO_RING ? total - DEBUG_MMIO_RING : 0; }

void dump(int id, const char *request, const DebugMmioRecord *ring, uint64_t total, uint32_t head,
          const char *absent)
{
    if (!ring) return debug_server_send_error(id, absent);
    uint32_t addr = 0;
    const bool one = debug_member_addr(request, "addr", &addr);
    // A negative bound means no bound; both bounds are inclusive.
    const int frame_lo = json_get_int(request, "frame_lo", -1), frame_hi = json_get_int(request, "frame_hi", -1);
    int count = json_get_int(request, "count", 65536);
    count = count < 1 ? 1 : count > int(DEBUG_MMIO_RING) ? int(DEBUG_MMIO_RING) : count;
    const bool newest_first = json_get_int(request, "newest", 0) != 0;
    const uint32_t avail = uint32_t(total < DEBUG_MMIO_RING ? total : DEBUG_MMIO_RING);
    // Budgets 512 bytes an entry plus 256 for the frame of the reply, limited to 128 MiB. The
    // default count of 65536 asks for about 32 MiB.
    size_t cap = size_t(count) * 512 + 256;
    if (cap > (size_t(128) << 20)) cap = size_t(128) << 20;
    DebugReply r;
    if (!r.begin(id, cap)) return;
    r.add(",\"total\":%llu,\"available\":%u,\"entries\":[", (unsigned long long)total, avail);
    // Before the ring is full the oldest record is in slot 0; afterwards it is at head, the slot
    // the next record will replace.
    const uint32_t start = total < DEBUG_MMIO_RING ? 0 : head;
    unsigned emitted = 0;
    // i counts the records looked at and emitted the ones that pass the filters, so a narrow
    // filter can search the whole ring and still return up to count entries.
    for (uint32_t i = 0; i < avail && emitted < unsigned(count) && r.size() + 256 < cap; i++) {
        // Newest first walks back from the slot before head: with head 0 and i 0 this is slot
        // 262143.
        const uint32_t at = newest_first ? (head + DEBUG_MMIO_RING - 1 - i) % DEBUG_MMIO_RING
                                         : (start + i) % DEBUG_MMIO_RING;
        const DebugMmioRecord &e = ring[at];
        if (one && e.addr != addr) continue;
        if (frame_lo >= 0 && e.frame < uint32_t(frame_lo)) continue;
        if (frame_hi >= 0 && e.frame > uint32_t(frame_hi)) continue;
        r.add("%s{\"seq\":%llu,\"addr\":\"0x%08X\",\"val\":\"0x%08X\",\"func\":\"0x%08X\",\"pc\":\"0x%08X\","
              "\"cpu_pc\":\"0x%08X\",\"ra\":\"0x%08X\",\"sp\":\"0x%08X\",\"a0\":\"0x%08X\",\"a1\":\"0x%08X\","
              "\"a2\":\"0x%08X\",\"a3\":\"0x%08X\",\"sr\":\"0x%08X\",\"epc\":\"0x%08X\",\"i_stat\":\"0x%08X\","
              "\"i_mask\":\"0x%08X\",\"frame\":%u,\"w\":%u}",
              emitted++ ? "," : "", (unsigned long long)e.seq, e.addr, e.val, e.func, e.pc, e.cpu_pc, e.ra, e.sp,
              e.a0, e.a1, e.a2, e.a3, e.sr, e.epc, e.i_stat, e.i_mask, e.frame, e.w);
    }
    r.add("],\"emitted\":%u", emitted);
    r.send();
}

// Empties one ring in place. The armed flag and the range table stay, so recording goes on from
// sequence number 0.
void clear(DebugMmioRecord *ring, uint64_t *seq, uint32_t *head)
{
    *seq = 0;
    *head = 0;
    if (ring) memset(ring, 0, DEBUG_MMIO_RING * sizeof *ring);
}

}  // namespace

extern "C" {

void debug_mmio_start(void)
{
    // A restart frees the earlier rings and drops added ranges. The counters are reset with the
    // rings, or a dump would report records the new memory does not hold.
    M.rring = ring_alloc(M.rring);
    M.wring = ring_alloc(M.wring);
    M.rseq = M.wseq = 0;
    M.rhead = M.whead = 0;
    // Ranges are half open: this one covers 0x1F801800 to 0x1F801803.
    M.ranges[0] = DebugMmioRange{0x1F801800u, 0x1F801804u};
    M.ranges[1] = DebugMmioRange{0x1F801070u, 0x1F801078u};
    M.range_count = 2;
    // Armed needs both allocations, which spares the hooks a null test.
    M.armed = M.rring && M.wring;
}

// The rings stay allocated, so the dumps still work after the stop.
void debug_mmio_stop(void) { M.armed = 0; }

void debug_server_trace_mmio_read(uint32_t addr, uint32_t value, int width)
{
    if (!M.armed) return;
    // Returns at the first matching range, so a read covered by overlapping ranges is recorded
    // once.
    for (int i = 0; i < M.range_count; i++)
        if (addr >= M.ranges[i].lo && addr < M.ranges[i].hi)
            return record(M.rring, &M.rseq, &M.rhead, addr, value, width, 0);
}

void debug_server_trace_mmio_write(uint32_t addr, uint32_t value, int width)
{
    if (!M.armed || addr == kGp0) return;
    record(M.wring, &M.wseq, &M.whead, addr, value, width, g_debug_last_store_pc);
}

void handle_rtrace_arm(int id, const char *request)
{
    if (M.range_count >= int(DEBUG_MMIO_RANGES)) return debug_server_send_error(id, "max ranges reached");
    uint32_t lo, hi;
    if (!debug_member_addr(request, "lo", &lo)) return debug_server_send_error(id, "missing lo");
    if (!debug_member_addr(request, "hi", &hi)) return debug_server_send_error(id, "missing hi");
    // The slot is taken after both bounds have parsed, so a refused request leaves the table as it
    // was. Slots are given back by debug_mmio_start alone.
    const int slot = M.range_count++;
    // Drops the top three address bits, so a range given as 0xBF801070 is stored as 0x1F801070. A
    // range with hi <= lo matches nothing but still uses a slot.
    M.ranges[slot] = DebugMmioRange{lo & 0x1FFFFFFFu, hi & 0x1FFFFFFFu};
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"slot\":%d,\"lo\":\"0x%08X\",\"hi\":\"0x%08X\"}", id, slot,
                          M.ranges[slot].lo, M.ranges[slot].hi);
}

void handle_rtrace_ranges(int id, const char *)
{
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"count\":%d,\"ranges\":[", id, M.range_count);
    for (int i = 0; i < M.range_count; i++) {
        if (i) debug_server_send_fmt(",");
        debug_server_send_fmt("{\"slot\":%d,\"lo\":\"0x%08X\",\"hi\":\"0x%08X\"}", i, M.ranges[i].lo, M.ranges[i].hi);
    }
    debug_server_send_fmt("]}");
}

void handle_rtrace_stats(int id, const char *)
{
    // With nothing recorded newest_seq is 0, the same as after one record; total tells the two
    // apart.
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"total\":%llu,\"capacity\":%u,\"oldest_seq\":%llu,"
                          "\"newest_seq\":%llu,\"ranges\":%d}",
                          id, (unsigned long long)M.rseq, DEBUG_MMIO_RING, (unsigned long long)oldest(M.rseq),
                          (unsigned long long)(M.rseq ? M.rseq - 1 : 0), M.range_count);
}

void handle_rtrace_clear(int id, const char *)
{
    clear(M.rring, &M.rseq, &M.rhead);
    debug_server_send_fmt("{\"id\":%d,\"ok\":true}", id);
}

void handle_mmio_clear(int id, const char *)
{
    clear(M.wring, &M.wseq, &M.whead);
    debug_server_send_fmt("{\"id\":%d,\"ok\":true}", id);
}

void handle_rtrace_dump(int id, const char *request)
{
    dump(id, request, M.rring, M.rseq, M.rhead, "rtrace not initialized");
}

void handle_mmio_dump(int id, const char *request)
{
    dump(id, request, M.wring, M.wseq, M.whead, "mmio trace not initialized");
}

void handle_d44_ring(int id, const char *)
{
    const uint64_t total = g_d44_seq;
    // The ring holds 32 stores, printed oldest first: with a total of 40, n is 32 and the first
    // entry is number 8, in slot 8.
    const uint32_t n = uint32_t(total < 32 ? total : 32);
    DebugReply r;
    if (!r.begin(id, 8192)) return;
    r.add(",\"total\":%llu,\"entries\":[", (unsigned long long)total);
    for (uint32_t i = 0; i < n && r.size() < 7936; i++) {
        const PsxGameWordStore &e = g_d44_ring[(total - n + i) % 32];
        r.add("%s{\"seq\":%llu,\"frame\":%u,\"old\":\"0x%08X\",\"new\":\"0x%08X\",\"store_pc\":\"0x%08X\","
              "\"dma_depth\":%d,\"dma_ch\":%d,\"dma_madr\":\"0x%08X\",\"dma_bcr\":\"0x%08X\"}",
              i ? "," : "", (unsigned long long)e.seq, e.frame, e.old_value, e.value, e.store_pc, int(e.dma_depth),
              int(e.dma_ch), e.dma_madr, e.dma_bcr);
    }
    r.add("]");
    r.send();
}

}  // extern "C"
