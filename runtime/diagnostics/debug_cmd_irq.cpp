// Guest thread, interrupt and timer commands: the guest-thread and
// context-restore event rings kept here (with their freeze-dump writers),
// the EvCB snapshot read from guest RAM and its ring, and read-only views of
// the core's thread-context ring, interrupt-context ring, interrupt-mask
// write trace, exception counters, root counters, device interrupt deadlines
// and VBlank pacing. None of them changes what the guest does.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <new>
#include <string>

#include "core/diag_sink.h"
#include "core/dma.h"
#include "core/interrupts.h"
#include "core/interrupts_internal.h"
#include "core/scheduler.h"
#include "core/timers.h"
#include "devices/cdrom/cdrom.h"
#include "devices/sio/sio.h"
#include "diagnostics/debug_cmd_machine.h"
#include "diagnostics/debug_reply.h"
#include "diagnostics/debug_server.h"
#include "diagnostics/fd_writer.h"
#include "diagnostics/freeze_watchdog.h"
#include "gpu/gpu_internal.h"
#include "psx_cpu_state.h"
#include "psx_guest_clock.h"
#include "psx_memory.h"

extern "C" {
// the core's video timing (declared with the frame pacer above this area)
int psx_video_timing_is_pal(void);
// Its value goes out as "video_standard_changes" in the reply of handle_vblank_rate, beside the
// current standard.
uint32_t psx_video_timing_generation(void);
}

namespace {

// Ring of guest-thread events: the entry numbered s lives in slot s % DEBUG_THREAD_TRACE_SIZE, so
// a new entry overwrites the oldest once the ring has filled. Readers must limit themselves to the
// last min(total, size) numbers, because an older number maps to a slot that now holds a newer
// entry.
DebugThreadEvent s_thread_trace[DEBUG_THREAD_TRACE_SIZE];
// Both the number the next entry will get and the count of entries added since start or the last
// clear. It is never wrapped to the ring size; only the slot index is.
uint64_t s_thread_trace_seq;
// Same scheme as the thread ring, with its own counter, so sequence numbers of the two rings
// cannot be compared with each other.
DebugRestoreEvent s_restore_trace[DEBUG_RESTORE_TRACE_SIZE];
uint64_t s_restore_trace_seq;

// State of the EvCB snapshot ring. The storage is on the heap and stays null until
// debug_machine_start has run and the allocation has succeeded, so code that indexes it has to
// test the pointer first.
struct EvcbRing {
    DebugEvcbSnapshot *ring = nullptr;
    uint64_t seq = 0, entry_count = 0, exit_count = 0, unwound_count = 0;
    int pending_active = 0;
};
EvcbRing s_evcb;

// Gives the "name" member that goes with the numeric kind. The results are string literals, so
// callers need not free or copy them, and a kind outside 1 to 4 still yields printable text.
const char *restore_kind_name(uint32_t kind)
{
    switch (kind) {
    case 1: return "restore_escape";
    case 2: return "rfe_escape";
    case 3: return "restore_resume";
    case 4: return "rfe_resume";
    default: return "unknown";
    }
}

// Returns 0 for a missing member and reports through present whether it was there, so a filter on
// the value 0 can be told from no filter at all. Callers that compare addresses cut the result to
// 32 bits.
uint64_t u64_member(const char *request, const char *key, bool *present)
{
    uint64_t v = 0;
    *present = debug_member_u64(request, key, &v);
    return v;
}

// Builds a little-endian word from four byte reads, so the address needs no alignment: bytes 78 56
// 34 12 give 0x12345678. Each byte is widened to uint32_t before its shift, which keeps a top byte
// of 0x80 or more out of the sign bit of an int.
uint32_t ram_word(uint32_t addr)
{
    return uint32_t(psx_read_byte(addr)) | uint32_t(psx_read_byte(addr + 1)) << 8 |
           uint32_t(psx_read_byte(addr + 2)) << 16 | uint32_t(psx_read_byte(addr + 3)) << 24;
}

// Appends one object to an array that is already open in the reply. The comma is written in front
// of the record, not after it, so the caller passes first as true exactly once and needs no
// clean-up after the last one.
void add_restore_entry(DebugReply &r, const DebugRestoreEvent &e, bool first)
{
    r.add("%s{\"seq\":%llu,\"kind\":%u,\"name\":\"%s\",\"jmp\":\"0x%08X\",\"target\":\"0x%08X\",\"cpu_pc\":\"0x%08X\","
          "\"func\":\"0x%08X\",\"store_pc\":\"0x%08X\",\"byte_seq\":%u,\"ra\":\"0x%08X\",\"sp\":\"0x%08X\","
          "\"v0\":\"0x%08X\",\"v1\":\"0x%08X\",\"a0\":\"0x%08X\",\"a1\":\"0x%08X\",\"a2\":\"0x%08X\",\"a3\":\"0x%08X\","
          "\"s0\":\"0x%08X\",\"s1\":\"0x%08X\",\"sr\":\"0x%08X\",\"epc\":\"0x%08X\",\"istat\":\"0x%08X\","
          "\"imask\":\"0x%08X\",\"frame\":%u,\"in_exc\":%u}",
          first ? "" : ",", (unsigned long long)e.seq, e.kind, restore_kind_name(e.kind), e.jmp, e.target, e.cpu_pc,
          e.func, e.store_pc, e.byte_seq, e.ra, e.sp, e.v0, e.v1, e.a0, e.a1, e.a2, e.a3, e.s0, e.s1, e.sr, e.epc,
          e.istat, e.imask, e.frame, unsigned(e.in_exc));
}

// The snapshot object in pieces: its head up to the entries' bracket, each
// entry, each comma, the closing.
void emit_evcb_snapshot_json(const DebugEvcbSnapshot &s)
{
    // One stack buffer is reused for the head and for each entry, since every piece is sent before
    // the next is formatted. The array opened in the head is closed by the last piece, so nothing
    // may return between the two.
    char line[768];
    snprintf(line, sizeof line,
             "{\"seq\":%llu,\"fn_entry_seq\":%llu,\"tag\":\"%s\",\"evcb_base\":\"0x%08X\",\"evcb_total_bytes\":%u,"
             "\"entry_count\":%u,\"a0\":\"0x%08X\",\"a1\":\"0x%08X\",\"v0\":\"0x%08X\",\"counter_7514\":%u,"
             "\"flag_755A\":\"0x%08X\",\"flag_75C0\":\"0x%08X\",\"frame\":%u,\"entries\":[",
             (unsigned long long)s.seq, (unsigned long long)s.fn_entry_seq, s.tag ? "exit" : "entry", s.evcb_base,
             s.evcb_total_bytes, s.entry_count, s.a0, s.a1, s.v0, s.counter_7514, s.flag_755A, s.flag_75C0, s.frame);
    debug_server_send_line(line);
    // Clamped again here although debug_evcb_read clamps too: snapshots in the ring come from
    // callers of debug_evcb_ring_add, and a larger count would index past the entries array.
    const uint32_t n = s.entry_count < DEBUG_EVCB_MAX_ENTRIES ? s.entry_count : DEBUG_EVCB_MAX_ENTRIES;
    for (uint32_t i = 0; i < n; i++) {
        if (i) debug_server_send_line(",");
        // An entry is seven words (28 bytes) of guest memory; the first five are printed.
        const uint32_t *w = s.entries[i];
        snprintf(line, sizeof line,
                 "{\"i\":%u,\"class\":\"0x%08X\",\"status\":\"0x%08X\",\"spec\":\"0x%08X\",\"mode\":\"0x%08X\","
                 "\"fhandler\":\"0x%08X\"}",
                 i, w[0], w[1], w[2], w[3], w[4]);
        debug_server_send_line(line);
    }
    debug_server_send_line("]}");
}

}  // namespace

extern "C" {

// Shared by the "thread_trace" reply and the freeze dump, so both name a kind alike. The numbering
// has gaps, for instance 14 to 19, and these fall through to "unknown" while the reply still
// carries the raw number.
const char *thread_kind_name(uint32_t kind)
{
    switch (kind) {
    case 1: return "save";
    case 2: return "restore";
    case 3: return "change_enter";
    case 4: return "invalid";
    case 5: return "same";
    case 6: return "inactive_current";
    case 7: return "target_missing";
    case 8: return "switch_to";
    case 9: return "switch_back";
    case 10: return "fiber_entry";
    case 11: return "fiber_done";
    case 12: return "fiber_return_restore";
    case 13: return "fiber_dispatch_exit";
    case 20: return "syscall3_enter";
    case 24: return "syscall3_enter_in_exc";
    case 26: return "fiber_dispatch_exit_in_exc";
    case 30: return "inexc_switch_escape";
    case 31: return "inexc_switch_defer";
    case 32: return "deferred_switch_escape";
    case 33: return "deferred_switch_stale";
    default: return "unknown";
    }
}

// Writes one record at buf + pos and returns the new end, or the old pos when the record did not
// fit. size is the end of the usable area counted from buf, not the room left. Comparing the
// result with the pos passed in tells whether anything was added.
size_t append_thread_entry(char *buf, size_t pos, size_t size, const DebugThreadEvent *e, int first)
{
    if (pos >= size) return pos;
    const int n = snprintf(
        buf + pos, size - pos,
        "%s{\"seq\":%llu,\"kind\":%u,\"name\":\"%s\",\"current_tcb\":\"0x%08X\",\"target_tcb\":\"0x%08X\","
        "\"current_state\":\"0x%08X\",\"target_state\":\"0x%08X\",\"current_ptr\":\"0x%08X\",\"target_pc\":\"0x%08X\","
        "\"func\":\"0x%08X\",\"store_pc\":\"0x%08X\",\"ra\":\"0x%08X\",\"sp\":\"0x%08X\",\"a0\":\"0x%08X\","
        "\"a1\":\"0x%08X\",\"a2\":\"0x%08X\",\"a3\":\"0x%08X\",\"s0\":\"0x%08X\",\"s1\":\"0x%08X\",\"s2\":\"0x%08X\","
        "\"s3\":\"0x%08X\",\"sr\":\"0x%08X\",\"epc\":\"0x%08X\",\"saved_a0\":\"0x%08X\",\"saved_a1\":\"0x%08X\","
        "\"saved_a2\":\"0x%08X\",\"saved_a3\":\"0x%08X\",\"saved_s0\":\"0x%08X\",\"saved_s1\":\"0x%08X\","
        "\"saved_s2\":\"0x%08X\",\"saved_s3\":\"0x%08X\",\"saved_sp\":\"0x%08X\",\"saved_ra\":\"0x%08X\","
        "\"saved_pc\":\"0x%08X\",\"saved_sr\":\"0x%08X\",\"task_ptr\":\"0x%08X\",\"task_state\":\"0x%08X\","
        "\"task_mode\":\"0x%08X\",\"task_submode\":\"0x%08X\",\"istat\":\"0x%08X\",\"imask\":\"0x%08X\","
        "\"frame\":%u,\"in_exc\":%u}",
        first ? "" : ",", (unsigned long long)e->seq, e->kind, thread_kind_name(e->kind), e->current_tcb,
        e->target_tcb, e->current_state, e->target_state, e->current_ptr, e->target_pc, e->func, e->store_pc, e->ra,
        e->sp, e->a0, e->a1, e->a2, e->a3, e->s0, e->s1, e->s2, e->s3, e->sr, e->epc, e->saved_a0, e->saved_a1,
        e->saved_a2, e->saved_a3, e->saved_s0, e->saved_s1, e->saved_s2, e->saved_s3, e->saved_sp, e->saved_ra,
        e->saved_pc, e->saved_sr, e->task_ptr, e->task_state, e->task_mode, e->task_submode, e->istat, e->imask,
        e->frame, unsigned(e->in_exc));
    // snprintf returns the length the full text would have had, so a result equal to the room left
    // already means truncation, as the terminator needs a byte. With 900 bytes left, a record of
    // 899 fits and one of 900 is dropped.
    if (n < 0 || size_t(n) >= size - pos) {
        buf[pos] = 0;  // a record that does not fit is left out whole
        return pos;
    }
    return pos + size_t(n);
}

void debug_thread_trace_add(const DebugThreadEvent *event)
{
    const uint64_t s = s_thread_trace_seq++;
    DebugThreadEvent &slot = s_thread_trace[s % DEBUG_THREAD_TRACE_SIZE];
    // The copy comes first and the number second; the other way round, the caller's own seq would
    // overwrite the one assigned here.
    slot = *event;
    slot.seq = s;
}

void debug_restore_trace_add(const DebugRestoreEvent *event)
{
    const uint64_t s = s_restore_trace_seq++;
    DebugRestoreEvent &slot = s_restore_trace[s % DEBUG_RESTORE_TRACE_SIZE];
    slot = *event;
    slot.seq = s;
}

void debug_machine_start(void)
{
    // A repeated call keeps the ring and its contents. The slots are not cleared here, which is
    // fine because readers go back at most as many entries as have been added. If the allocation
    // fails the pointer stays null and later adds are ignored.
    if (!s_evcb.ring) s_evcb.ring = new (std::nothrow) DebugEvcbSnapshot[DEBUG_EVCB_RING_SIZE];
}

void debug_evcb_ring_add(const DebugEvcbSnapshot *snap, int exit_tag)
{
    // Without a ring the call returns before any counter moves, so the total stays equal to
    // entry_count plus exit_count.
    if (!s_evcb.ring) return;
    const uint64_t s = s_evcb.seq++;
    DebugEvcbSnapshot &slot = s_evcb.ring[s % DEBUG_EVCB_RING_SIZE];
    slot = *snap;
    // seq and tag replace whatever the snapshot carried, including the all-ones seq set by
    // debug_evcb_read. fn_entry_seq is kept as the caller left it.
    slot.seq = s;
    slot.tag = exit_tag ? 1u : 0u;
    if (exit_tag) s_evcb.exit_count++;
    else s_evcb.entry_count++;
}

void debug_evcb_read(DebugEvcbSnapshot *out)
{
    // Filled in a zeroed local and copied out at the end, so members and entries that are not
    // reached below read as zero instead of stale data.
    DebugEvcbSnapshot s{};
    // All ones marks a snapshot that has no place in the ring; printed with %llu it appears as
    // 18446744073709551615.
    s.seq = s.fn_entry_seq = ~0ull;
    s.evcb_base = ram_word(0x120);
    s.evcb_total_bytes = ram_word(0x124);
    s.counter_7514 = ram_word(0x7514);
    s.flag_755A = psx_read_byte(0x755A);
    s.flag_75C0 = ram_word(0x75C0);
    // The registers are optional here: without a CPU pointer they stay 0 and the memory part is
    // still read. Indices 4, 5 and 2 are a0, a1 and v0 in the MIPS register numbering.
    if (debug_cpu_ptr) {
        s.a0 = debug_cpu_ptr->gpr[4];
        s.a1 = debug_cpu_ptr->gpr[5];
        s.v0 = debug_cpu_ptr->gpr[2];
    }
    s.frame = uint32_t(s_frame_count);
    // The table size is in bytes and an entry takes 28, so 448 bytes give 16 entries and a
    // trailing part of an entry is dropped. The size comes from guest memory and may be garbage,
    // hence the clamp before it is used as a loop bound.
    const uint32_t wanted = s.evcb_total_bytes / 28;
    s.entry_count = wanted < DEBUG_EVCB_MAX_ENTRIES ? wanted : DEBUG_EVCB_MAX_ENTRIES;
    // Strips the segment bits of a guest pointer to get a RAM offset: 0xA000E028 and 0x8000E028
    // both become 0xE028 under the 0x7FFFFF mask. The RAM mask then folds the offset into the
    // memory that is present.
    const uint32_t base = s.evcb_base & g_psx_ram_mask & 0x7FFFFFu;
    for (uint32_t i = 0; i < s.entry_count; i++) {
        const uint64_t at = uint64_t(base) + uint64_t(i) * 28;
        // Checks the whole entry, not just its start, so one that straddles the end of RAM is not
        // read. entry_count is not lowered, so the entries skipped here still appear in the reply,
        // as zeros.
        if (at + 28 > g_psx_ram_size) break;  // the rest stay zero
        for (uint32_t k = 0; k < 7; k++) s.entries[i][k] = ram_word(uint32_t(at) + 4 * k);
    }
    *out = s;
}

// Writes the last n entries as a JSON array, oldest first, straight from the ring to the writer
// with no buffer in between. Records are shorter than those of "thread_trace": the saved registers
// and task words are left out. With n at 0 or an empty ring the result is "[]".
void debug_server_freeze_dump_thread_trace_json(FdWriter *out, uint32_t n)
{
    if (!out) return;
    const uint64_t total = s_thread_trace_seq;
    const uint64_t held = total < DEBUG_THREAD_TRACE_SIZE ? total : DEBUG_THREAD_TRACE_SIZE;
    // k can never exceed total, so total - k below does not wrap below zero.
    const uint64_t k = n < held ? n : held;
    fd_writer_puts(out, "[");
    for (uint64_t s = total - k; s < total; s++) {
        const DebugThreadEvent &e = s_thread_trace[s % DEBUG_THREAD_TRACE_SIZE];
        fd_writer_printf(out,
                         "%s{\"seq\":%llu,\"kind\":%u,\"name\":\"%s\",\"current_tcb\":\"0x%08X\",\"target_tcb\":\"0x%08X\","
                         "\"current_state\":\"0x%08X\",\"target_state\":\"0x%08X\",\"target_pc\":\"0x%08X\","
                         "\"func\":\"0x%08X\",\"store_pc\":\"0x%08X\",\"ra\":\"0x%08X\",\"sp\":\"0x%08X\","
                         "\"a0\":\"0x%08X\",\"a1\":\"0x%08X\",\"sr\":\"0x%08X\",\"epc\":\"0x%08X\","
                         "\"istat\":\"0x%08X\",\"imask\":\"0x%08X\",\"frame\":%u,\"in_exc\":%u}",
                         s == total - k ? "" : ",", (unsigned long long)e.seq, e.kind, thread_kind_name(e.kind),
                         e.current_tcb, e.target_tcb, e.current_state, e.target_state, e.target_pc, e.func,
                         e.store_pc, e.ra, e.sp, e.a0, e.a1, e.sr, e.epc, e.istat, e.imask, e.frame,
                         unsigned(e.in_exc));
    }
    fd_writer_puts(out, "]");
}

// Counterpart for the context-restore ring, with the same choice of entries and order. It leaves
// out v0, v1, a0 to a3, s0 and s1, which the "restore_trace" command prints.
void debug_server_freeze_dump_restore_trace_json(FdWriter *out, uint32_t n)
{
    if (!out) return;
    const uint64_t total = s_restore_trace_seq;
    const uint64_t held = total < DEBUG_RESTORE_TRACE_SIZE ? total : DEBUG_RESTORE_TRACE_SIZE;
    const uint64_t k = n < held ? n : held;
    fd_writer_puts(out, "[");
    for (uint64_t s = total - k; s < total; s++) {
        const DebugRestoreEvent &e = s_restore_trace[s % DEBUG_RESTORE_TRACE_SIZE];
        fd_writer_printf(out,
                         "%s{\"seq\":%llu,\"kind\":%u,\"name\":\"%s\",\"jmp\":\"0x%08X\",\"target\":\"0x%08X\","
                         "\"cpu_pc\":\"0x%08X\",\"func\":\"0x%08X\",\"store_pc\":\"0x%08X\",\"byte_seq\":%u,"
                         "\"ra\":\"0x%08X\",\"sp\":\"0x%08X\",\"sr\":\"0x%08X\",\"epc\":\"0x%08X\","
                         "\"istat\":\"0x%08X\",\"imask\":\"0x%08X\",\"frame\":%u,\"in_exc\":%u}",
                         s == total - k ? "" : ",", (unsigned long long)e.seq, e.kind, restore_kind_name(e.kind),
                         e.jmp, e.target, e.cpu_pc, e.func, e.store_pc, e.byte_seq, e.ra, e.sp, e.sr, e.epc, e.istat,
                         e.imask, e.frame, unsigned(e.in_exc));
    }
    fd_writer_puts(out, "]");
}

void handle_thread_trace(int id, const char *request)
{
    const uint64_t T = s_thread_trace_seq;
    // T is the next sequence number, A how many entries are still held and O the oldest of them,
    // so the valid numbers run from O up to but not including T.
    const uint64_t A = T < DEBUG_THREAD_TRACE_SIZE ? T : DEBUG_THREAD_TRACE_SIZE, O = T - A;
    // The upper limit bounds the reply buffer: 2048 records at 1152 bytes make 2.25 MiB.
    const int count = debug_clamp(json_get_int(request, "count", 200), 0, 2048);
    const int newest = json_get_int(request, "newest", 0);
    bool has_seq_lo, has_cur, has_tgt, has_tcb;
    const uint64_t seq_lo = u64_member(request, "seq_lo", &has_seq_lo);
    const uint32_t cur = uint32_t(u64_member(request, "current_tcb", &has_cur));
    const uint32_t tgt = uint32_t(u64_member(request, "target_tcb", &has_tgt));
    const uint32_t tcb = uint32_t(u64_member(request, "tcb", &has_tcb));
    const bool has_kind = debug_member_present(request, "kind");
    const int kind = json_get_int(request, "kind", 0);
    const uint32_t frame_lo = uint32_t(json_get_int(request, "frame_lo", 0));
    const bool has_frame_hi = debug_member_present(request, "frame_hi");
    // Without the member the upper bound is the largest frame number, so the range test in visit
    // needs no separate case.
    const uint32_t frame_hi = has_frame_hi ? uint32_t(json_get_int(request, "frame_hi", -1)) : 0xFFFFFFFFu;
    // A frame_lo of 0 excludes nothing and so does not count as a filter. That matters because
    // filtering changes where the scan starts, not only what it keeps.
    const bool filtered = has_kind || has_cur || has_tgt || has_tcb || frame_lo != 0 || has_frame_hi;

    uint64_t n = A < uint64_t(count) ? A : uint64_t(count), s;
    if (has_seq_lo) {
        // Moves the requested start into O..T, then cuts n to what lies beyond it. With T at 1000
        // and all entries held, seq_lo 950 and count 200 give n = 50; a seq_lo past the end gives
        // n = 0 and an empty list.
        s = seq_lo > O ? seq_lo : O;
        if (s > T) s = T;
        if (s + n > T) n = T - s;
    } else {
        s = T - n;
    }
    // Matches may lie anywhere in the ring, so a filtered request scans from the oldest entry and
    // n becomes the limit on matches. Starting at T - n would find only matches among the last n
    // entries. An explicit seq_lo still sets the start.
    if (filtered && !has_seq_lo) s = O;

    // Room is reckoned per record, and the extra 256 bytes in the allocation are for the head and
    // the tail. With n at 0 neither loop below runs, so the empty budget is never written to.
    const size_t budget = size_t(n) * 1152;
    char *buf = static_cast<char *>(malloc(budget + 256));
    if (!buf) return debug_server_send_error(id, "oom");
    size_t pos = size_t(snprintf(buf, 256, "{\"id\":%d,\"ok\":true,\"total\":%llu,\"available\":%llu,\"entries\":[",
                                 id, (unsigned long long)T, (unsigned long long)A));
    const size_t body = pos;
    uint64_t emitted = 0;
    // Tests one entry and appends it if it passes. The filters are combined with AND; "tcb" alone
    // accepts a match on either side of a switch. A rejected entry does not count towards n, so
    // the scan goes on to the next.
    auto visit = [&](uint64_t q) {
        const DebugThreadEvent &e = s_thread_trace[q % DEBUG_THREAD_TRACE_SIZE];
        if (filtered) {
            if (e.frame < frame_lo || e.frame > frame_hi) return;
            if (has_kind && e.kind != uint32_t(kind)) return;
            if (has_cur && e.current_tcb != cur) return;
            if (has_tgt && e.target_tcb != tgt) return;
            if (has_tcb && e.current_tcb != tcb && e.target_tcb != tcb) return;
        }
        // Guards the budget before formatting; the subtraction removes the head, which is not
        // charged to the records.
        if (pos - body + 896 > budget) return;
        pos = append_thread_entry(buf, pos, body + budget, &e, emitted == 0);
        emitted++;
    };
    if (!newest) {
        for (uint64_t q = s; q < T && emitted < n; q++) visit(q);
    } else {
        // Newest first walks down from T and treats the start only as a floor. With T at 1000,
        // seq_lo 100 and count 50 it yields 999 down to 950, whereas the oldest-first loop yields
        // 100 to 149.
        const uint64_t low = s > O ? s : O;
        // q stays one above the entry visited, so the unsigned counter can stop at a floor of 0
        // without wrapping: T = 3 visits 2, 1, 0.
        for (uint64_t q = T; q > low && emitted < n; q--) visit(q - 1);
    }
    snprintf(buf + pos, 256, "],\"emitted\":%llu,\"oldest_seq\":%llu}", (unsigned long long)emitted,
             (unsigned long long)O);
    debug_server_send_line(buf);
    free(buf);
}

// Numbering restarts at 0 as well, so a seq_lo that a client kept from before the clear no longer
// points at the same entry.
void handle_thread_trace_clear(int id, const char *)
{
    memset(s_thread_trace, 0, sizeof s_thread_trace);
    s_thread_trace_seq = 0;
    debug_reply_members(id, "");
}

void handle_restore_trace_clear(int id, const char *)
{
    memset(s_restore_trace, 0, sizeof s_restore_trace);
    s_restore_trace_seq = 0;
    debug_reply_members(id, "");
}

void handle_restore_trace(int id, const char *request)
{
    const uint64_t T = s_restore_trace_seq;
    const uint64_t A = T < DEBUG_RESTORE_TRACE_SIZE ? T : DEBUG_RESTORE_TRACE_SIZE;
    const int count = debug_clamp(json_get_int(request, "count", 200), 0, 65536);
    const uint64_t n = A < uint64_t(count) ? A : uint64_t(count);
    // Up to 65536 records at 512 bytes, so the largest request asks for about 32 MiB. The loop
    // below stops once fewer than 256 bytes of the budget are left; as it runs oldest first, the
    // newest entries are the ones left out.
    const size_t budget = size_t(n) * 512;
    DebugReply r;
    if (!r.begin(id, budget + 256)) return;
    r.add(",\"total\":%llu,\"available\":%llu,\"entries\":[", (unsigned long long)T, (unsigned long long)A);
    bool first = true;
    for (uint64_t q = T - n; q < T && r.size() + 256 <= budget; q++) {
        add_restore_entry(r, s_restore_trace[q % DEBUG_RESTORE_TRACE_SIZE], first);
        first = false;
    }
    r.add("]");
    r.send();
}

// Lists the restore events whose byte_seq lies in a window around the given one. The window is
// over byte_seq values and not ring slots, so the whole ring is scanned. For byte_seq 20 the
// defaults 8 and 16 cover 12 to 36, both ends included.
void handle_restore_trace_window(int id, const char *request)
{
    // A negative value is refused with the same error as a missing one, which makes the unsigned
    // cast below valid.
    if (!debug_member_present(request, "byte_seq") || json_get_int(request, "byte_seq", -1) < 0)
        return debug_server_send_error(id, "missing byte_seq");
    const uint32_t at = uint32_t(json_get_int(request, "byte_seq", 0));
    int before = json_get_int(request, "before", 8), after = json_get_int(request, "after", 16);
    if (before < 0) before = 0;
    if (after < 0) after = 0;
    // Stops at 0 where the subtraction would wrap: byte_seq 5 with before 8 starts at 0. The upper
    // end is computed in 64 bits for the same reason.
    const uint32_t lo = uint32_t(before) >= at ? 0 : at - uint32_t(before);
    const uint64_t hi = uint64_t(at) + uint32_t(after);
    const uint64_t T = s_restore_trace_seq;
    const uint64_t A = T < DEBUG_RESTORE_TRACE_SIZE ? T : DEBUG_RESTORE_TRACE_SIZE;
    DebugReply r;
    if (!r.begin(id, 4u << 20)) return;
    r.add(",\"total\":%llu,\"available\":%llu,\"byte_seq\":%u,\"entries\":[", (unsigned long long)T,
          (unsigned long long)A, at);
    uint64_t emitted = 0;
    // The limit is the 4 MiB reply less 512 bytes, tested before each record.
    for (uint64_t q = T - A; q < T && r.size() <= 4193792; q++) {
        const DebugRestoreEvent &e = s_restore_trace[q % DEBUG_RESTORE_TRACE_SIZE];
        if (e.byte_seq < lo || e.byte_seq > hi) continue;
        add_restore_entry(r, e, emitted == 0);
        emitted++;
    }
    r.add("],\"emitted\":%llu", (unsigned long long)emitted);
    r.send();
}

void handle_thread_ctx_ring(int id, const char *request)
{
    const PsxThreadCtxRecord *ring = nullptr;
    // The ring belongs to the core; the call hands back a pointer to it and the running total. The
    // slot arithmetic is the same as for the rings kept here, and the ring is not touched when n
    // is 0.
    const uint64_t total = psx_thread_ctx_ring(&ring);
    const int count = debug_clamp(json_get_int(request, "count", 64), 0, int(PSX_THREAD_CTX_RING_SIZE));
    const uint64_t avail = total < PSX_THREAD_CTX_RING_SIZE ? total : PSX_THREAD_CTX_RING_SIZE;
    const uint64_t n = avail < uint64_t(count) ? avail : uint64_t(count);
    DebugReply r;
    if (!r.begin(id, size_t(n) * 240 + 256)) return;
    r.add(",\"total\":%llu,\"available\":%llu,\"entries\":[", (unsigned long long)total, (unsigned long long)avail);
    for (uint64_t q = total - n; q < total; q++) {
        const PsxThreadCtxRecord &e = ring[q % PSX_THREAD_CTX_RING_SIZE];
        r.add("%s{\"seq\":%llu,\"frame\":%u,\"op\":\"%s\",\"tcb\":\"0x%08X\",\"resume_pc\":\"0x%08X\",\"sp\":\"0x%08X\","
              "\"ra\":\"0x%08X\",\"sr\":\"0x%08X\",\"epc\":\"0x%08X\"}",
              q == total - n ? "" : ",", (unsigned long long)e.seq, e.frame, e.kind ? "restore" : "save", e.tcb, e.pc,
              e.sp, e.ra, e.sr, e.epc);
    }
    r.add("]");
    r.send();
}

void handle_irq_state(int id, const char *)
{
    // Without a CPU pointer SR and the three bits taken from it read as 0, while the interrupt and
    // DMA registers are still real. As an example, an SR of 0x00000401 gives IEc 1, IM2 1 and BEV
    // 0.
    const uint32_t sr = debug_cpu_ptr ? debug_cpu_ptr->cop0[PSX_COP0_SR] : 0;
    DebugReply r;
    if (!r.begin(id, 512)) return;
    r.add(",\"i_stat\":\"0x%08X\",\"i_mask\":\"0x%08X\",\"pending\":\"0x%08X\",\"cop0_sr\":\"0x%08X\",\"IEc\":%u,"
          "\"IM2\":%u,\"BEV\":%u,\"dpcr\":\"0x%08X\",\"dicr\":\"0x%08X\"",
          i_stat, i_mask, i_stat & i_mask, sr, sr & 1u, (sr >> 10) & 1u, (sr >> 22) & 1u, dma_get_dpcr(),
          dma_get_dicr());
    r.send();
}

void handle_irq_exc_stats(int id, const char *)
{
    // The order must match the index of the core's per-source arrays. The first eleven names
    // follow the bits of the interrupt status register, from vblank at bit 0 to lightpen at bit
    // 10.
    static const char *const kSrc[12] = {"vblank", "gpu",  "cdrom", "dma", "tmr0",     "tmr1",
                                         "tmr2",   "sio0", "sio1",  "spu", "lightpen", "sw"};
    DebugReply r;
    if (!r.begin(id, 2048)) return;
    r.add(",\"cycle\":%llu,\"frame\":%llu,\"deliveries\":%llu,\"exits\":%llu,\"exc_cycles\":%llu,\"src\":{",
          (unsigned long long)psx_get_cycle_count(), (unsigned long long)s_frame_count,
          (unsigned long long)g_irqctx_seq, (unsigned long long)g_exc_exits_total,
          (unsigned long long)g_exc_cycles_total);
    for (int i = 0; i < 12; i++)
        r.add("%s\"%s\":{\"n\":%llu,\"cyc\":%llu}", i ? "," : "", kSrc[i], (unsigned long long)g_exc_src_deliveries[i],
              (unsigned long long)g_exc_src_cycles[i]);
    r.add("}");
    r.send();
}

void handle_imask_trace(int id, const char *request)
{
    uint32_t next = 0;
    uint64_t total = 0;
    const PsxImaskTraceRecord *ring = memory_get_imask_trace(&next, &total);
    int count = json_get_int(request, "count", 64);
    if (count < 1) count = 1;
    // The window is raised to at least 1, then cut to the ring size and to what has been recorded,
    // so an empty trace still ends up at 0. "count" in the reply is this window, which can exceed
    // the number of entries sent when only_b7c is set.
    uint64_t window = uint64_t(count);
    if (window > PSX_IMASK_TRACE_SIZE) window = PSX_IMASK_TRACE_SIZE;
    if (window > total) window = total;
    const int only_b7c = json_get_int(request, "only_b7c", 0);
    char line[512];
    snprintf(line, sizeof line,
             "{\"id\":%d,\"ok\":true,\"bit7_sets\":%u,\"bit7_clears\":%u,\"total\":%llu,\"count\":%llu,\"entries\":[",
             id, memory_get_imask_bit7_set_count(), memory_get_imask_bit7_clear_count(), (unsigned long long)total,
             (unsigned long long)window);
    debug_server_send_line(line);
    bool first = true;
    for (uint64_t k = window; k > 0 && ring; k--) {
        // next is the slot to be written next, so going back k slots finds the k-th newest and
        // counting k down gives oldest first. The ring size is added before the subtraction to
        // keep it from wrapping: with next at 2 and k at 5 the slot is size - 3.
        const PsxImaskTraceRecord &e = ring[(next + PSX_IMASK_TRACE_SIZE - uint32_t(k)) % PSX_IMASK_TRACE_SIZE];
        if (only_b7c && !e.bit7_cleared) continue;
        // The comma depends on what has been sent and not on k, because the filter may skip the
        // first entries of the window.
        if (!first) debug_server_send_line(",");
        first = false;
        snprintf(line, sizeof line,
                 "{\"old\":\"0x%03X\",\"new\":\"0x%03X\",\"func\":\"0x%08X\",\"pc\":\"0x%08X\",\"w\":%u,\"b7s\":%u,"
                 "\"b7c\":%u,\"exc\":%u}",
                 e.old_mask, e.new_mask, e.func, e.store_pc, unsigned(e.width_bits), unsigned(e.bit7_set),
                 unsigned(e.bit7_cleared), unsigned(e.in_exception));
        debug_server_send_line(line);
    }
    debug_server_send_line("]}");
}

void handle_irqctx_ring(int id, const char *request)
{
    const int frame_lo = json_get_int(request, "frame_lo", -1), frame_hi = json_get_int(request, "frame_hi", -1);
    const int count = debug_clamp(json_get_int(request, "count", 128), 1, 4096);
    const uint64_t T = g_irqctx_seq;
    uint64_t n = uint64_t(count);
    if (n > T) n = T;
    // A slot older than the ring size has been overwritten, so n is cut to the ring as well as to
    // the total.
    if (n > PSX_IRQCTX_RING_SIZE) n = PSX_IRQCTX_RING_SIZE;
    const size_t budget = size_t(n) * 480;
    DebugReply r;
    if (!r.begin(id, budget + 512)) return;
    r.add(",\"total\":%llu,\"entries\":[", (unsigned long long)T);
    uint64_t emitted = 0;
    for (uint64_t q = T - n; q < T && r.size() < budget + 64; q++) {
        const PsxIrqCtxEntry &e = g_irqctx_ring[q % PSX_IRQCTX_RING_SIZE];
        // The frame bounds only thin out the last n deliveries and do not widen the search, unlike
        // the filters of "thread_trace". To reach older frames a client has to raise count. A
        // negative bound means no limit on that side.
        if (frame_lo >= 0 && e.frame < uint32_t(frame_lo)) continue;
        if (frame_hi >= 0 && e.frame > uint32_t(frame_hi)) continue;
        r.add("%s{\"seq\":%llu,\"cycle\":%llu,\"frame\":%u,\"vblank\":%u,\"d44\":\"0x%08X\",\"cdrom_active\":%u,"
              "\"dma_depth\":%d,\"sr\":\"0x%08X\",\"istat\":\"0x%08X\",\"imask\":\"0x%08X\",\"take_pc\":\"0x%08X\","
              "\"real_epc\":\"0x%08X\",\"exit_pc\":\"0x%08X\",\"exit_reason\":%u,\"same_thread\":%u,\"restored\":%u,",
              emitted ? "," : "", (unsigned long long)e.seq, (unsigned long long)e.entry_cycle, e.frame,
              e.vblank_pending, e.game_word, e.cdrom_dma_active, e.dma_depth, e.sr, e.i_stat, e.i_mask, e.latch_pc,
              e.epc, e.exit_pc, e.exit_reason, e.same_thread, e.restored);
        // the core keeps no ra pair per delivery
        r.add("\"v0_exit\":\"0x%08X\",\"v0_saved\":\"0x%08X\",\"v1_exit\":\"0x%08X\",\"v1_saved\":\"0x%08X\","
              "\"ra_exit\":\"0x00000000\",\"ra_saved\":\"0x00000000\",\"redirects\":%u,\"entry_sp\":\"0x%08X\","
              "\"pump_site\":%u,\"exit_cycle\":%llu}",
              e.v0_exit, e.v0_saved, e.v1_exit, e.v1_saved, e.restore_escapes, e.sp, e.pump_site,
              (unsigned long long)e.exit_cycle);
        emitted++;
    }
    r.add("],\"emitted\":%llu", (unsigned long long)emitted);
    r.send();
}

void handle_evcb_snapshot(int id, const char *)
{
    // Refused without a CPU, as the register members would otherwise show zeros that look like
    // real values. The check comes before the head is sent, since an error cannot follow a reply
    // already begun.
    if (!debug_cpu_ptr) return debug_server_send_error(id, "no cpu ptr");
    DebugEvcbSnapshot s;
    // Read fresh from guest RAM and not added to the ring, so asking for a snapshot does not
    // disturb the recorded history or its counters.
    debug_evcb_read(&s);
    char head[64];
    snprintf(head, sizeof head, "{\"id\":%d,\"ok\":true,\"snapshot\":", id);
    debug_server_send_line(head);
    emit_evcb_snapshot_json(s);
    debug_server_send_line("}");
}

void handle_evcb_walk_dump(int id, const char *request)
{
    if (!s_evcb.ring) return debug_server_send_error(id, "evcb ring not allocated");
    const int count = debug_clamp(json_get_int(request, "count", 8), 1, int(DEBUG_EVCB_RING_SIZE));
    // Cut to the number of snapshots ever added; the clamp above already keeps it within the ring.
    // At 0 the loop does not run and the list is empty.
    uint64_t shown = uint64_t(count);
    if (shown > s_evcb.seq) shown = s_evcb.seq;
    char head[256];
    snprintf(head, sizeof head,
             "{\"id\":%d,\"ok\":true,\"total\":%llu,\"entry_count\":%llu,\"exit_count\":%llu,\"shown\":%llu,"
             "\"snapshots\":[",
             id, (unsigned long long)s_evcb.seq, (unsigned long long)s_evcb.entry_count,
             (unsigned long long)s_evcb.exit_count, (unsigned long long)shown);
    debug_server_send_line(head);
    for (uint64_t q = s_evcb.seq - shown; q < s_evcb.seq; q++) {
        if (q != s_evcb.seq - shown) debug_server_send_line(",");
        emit_evcb_snapshot_json(s_evcb.ring[q % DEBUG_EVCB_RING_SIZE]);
    }
    debug_server_send_line("]}");
}

// Answers even when the ring was never allocated; the totals are then 0. "ring_cap" is the
// compiled-in capacity and does not show that the ring exists.
void handle_evcb_walk_stats(int id, const char *)
{
    DebugReply r;
    if (!r.begin(id, 512)) return;
    r.add(",\"total\":%llu,\"entry_count\":%llu,\"exit_count\":%llu,\"unwound_count\":%llu,\"pending_active\":%d,"
          "\"ring_cap\":%u,\"max_entries\":%u",
          (unsigned long long)s_evcb.seq, (unsigned long long)s_evcb.entry_count,
          (unsigned long long)s_evcb.exit_count, (unsigned long long)s_evcb.unwound_count, s_evcb.pending_active,
          DEBUG_EVCB_RING_SIZE, DEBUG_EVCB_MAX_ENTRIES);
    r.send();
}

void handle_timers_state(int id, const char *)
{
    uint16_t counters[3], targets[3];
    uint32_t modes[3], toggles[3], fracs[3];
    timers_get_snapshot(counters, modes, targets, toggles, fracs);
    DebugReply r;
    if (!r.begin(id, 1024)) return;
    r.add(",\"timers\":[");
    // "irq_line" is the counter's bit in the interrupt status register: counters 0, 1 and 2 raise
    // bits 4, 5 and 6, the same positions as tmr0 to tmr2 in "irq_exc_stats".
    for (int ch = 0; ch < 3; ch++)
        r.add("%s{\"ch\":%d,\"counter\":%u,\"mode\":\"0x%04X\",\"target\":%u,\"irq_line\":%d,\"frac\":%u}",
              ch ? "," : "", ch, unsigned(counters[ch]), modes[ch], unsigned(targets[ch]), 4 + ch, fracs[ch]);
    r.add("]");
    r.send();
}

void handle_cycles_to_next_event(int id, const char *)
{
    // Read once, so the mask in the reply is the one the four device deadlines were computed with.
    const uint32_t mask = i_mask;
    DebugReply r;
    if (!r.begin(id, 512)) return;
    r.add(",\"i_stat\":\"0x%08X\",\"i_mask\":\"0x%08X\",\"cycles_to_next_event\":%u,\"timers\":%u,\"cdrom\":%u,"
          "\"dma\":%u,\"sio\":%u",
          i_stat, mask, cycles_to_next_event(), timers_cycles_to_irq(mask), cdrom_cycles_to_irq(mask),
          dma_cycles_to_irq(mask), sio_cycles_to_irq(mask));
    r.send();
}

void handle_vblank_rate(int id, const char *)
{
    DebugReply r;
    if (!r.begin(id, 512)) return;
    // The raise and delivery counts are running totals that are not reset here, so a rate comes
    // from the difference between two calls. The cycle and line figures are the values in force at
    // the time of the call.
    r.add(",\"cycle_paced_raise\":%llu,\"delivered\":%llu,\"pollhack_raise\":%llu,\"doff_min\":%d,\"doff_max\":%d,"
          "\"doff_cnt\":%u,\"video_standard\":\"%s\",\"vblank_cycles\":%u,\"hblank_cycles\":%u,"
          "\"lines_per_frame\":%u,\"video_standard_changes\":%u",
          (unsigned long long)g_vblank_raise_count, (unsigned long long)g_vblank_deliver_count,
          (unsigned long long)gpu::g_pollhack_vblank_count, gpu::g_doff_min_last, gpu::g_doff_max_last,
          unsigned(gpu::g_doff_cnt_last), psx_video_timing_is_pal() ? "PAL" : "NTSC", g_psx_vblank_cycles,
          g_psx_hblank_cycles, g_psx_lines_per_frame, psx_video_timing_generation());
    r.send();
}

}  // extern "C"
