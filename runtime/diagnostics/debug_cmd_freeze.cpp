// Commands for a hang or a wrong turn: the instruction-log freeze the
// interpreter counts, the freeze target with its snapshot and the gate
// window, "freeze_check" with its histogram of recently entered functions,
// the call-focus ring and the frame loop's stack profile.
#include "diagnostics/debug_freeze.h"

#include <stdlib.h>
#include <string.h>

#include "core/exec_state.h"
#include "core/interrupts.h"
#include "core/interrupts_internal.h"
#include "devices/sio/sio.h"
#include "devices/sio/sio_diag.h"
#include "diagnostics/debug_cmd_families.h"
#include "diagnostics/debug_reply.h"
#include "diagnostics/debug_request.h"
#include "diagnostics/debug_server.h"
#include "diagnostics/diag_neighbours.h"
#include "diagnostics/report_neighbours.h"
#include "interp/interp_diag.h"
#include "interp/interp_dispatch.h"
#include "interp/interp_exec.h"
#include "interp/interp_state.h"
#include "interp/precise_slice.h"
#include "psx_dispatch.h"
#include "psx_memory.h"

// Lets a client stop the instruction log at a chosen place and then look at what led there. The
// arming commands write addresses and counters into state shared with the interpreter and clear
// the frozen flag; the status and snapshot commands read the outcome back. For a hang, one command
// gathers interrupt, serial, interpreter and slice counters with a histogram of recently entered
// functions. The call-focus ring needs debug_freeze_start before it can be dumped, and its records
// are addressed by a running sequence number, so a slot is trusted only when it carries the number
// expected.
DebugFreezeTarget g_debug_freeze_target;
// ring is allocated by debug_freeze_start and may be null before that or after a failed
// allocation, so its readers test it. seq is the number the next record will get, which is also
// the total so far.
DebugCallFocus g_debug_call_focus;

namespace {

void send_ok(int id) { debug_server_send_fmt("{\"id\":%d,\"ok\":true}", id); }

}  // namespace

extern "C" {

// Counts how often each address occurs in a table of fixed size, then sorts it; returns the
// entries used. out must have room for DEBUG_HIST_SLOTS entries. lo and hi cover all n inputs,
// including functions that found no place in the table, and are 0 when n is 0. Once the table has
// filled up the counts are a lower bound, since a displaced function starts again at 1.
int debug_freeze_hist(const uint32_t *funcs, uint32_t n, DebugHistEntry *out, uint32_t *lo, uint32_t *hi)
{
    int used = 0;
    *lo = *hi = 0;
    for (uint32_t i = 0; i < n; i++) {
        const uint32_t f = funcs[i];
        // The i == 0 case seeds both bounds; without it lo would stay at 0.
        if (i == 0 || f < *lo) *lo = f;
        if (i == 0 || f > *hi) *hi = f;
        int at = -1;
        for (int k = 0; k < used; k++)
            if (out[k].func == f) at = k;
        // A known function just gains a hit, even in a full table; replacement concerns newcomers
        // alone.
        if (at >= 0) {
            out[at].count++;
        } else if (used < int(DEBUG_HIST_SLOTS)) {
            out[used++] = DebugHistEntry{f, 1};
        } else {
            // a full table lets a newcomer take the place of a single
            // hit: the lowest such place
            int low = 0;
            // The strict comparison keeps the earliest of equal counts. With counts 3, 1, 1 the
            // newcomer replaces the second entry; with 3, 2, 2 nobody gives way and it is dropped,
            // so functions seen repeatedly are not pushed out by a stream of one-off calls.
            for (int k = 1; k < used; k++)
                if (out[k].count < out[low].count) low = k;
            if (out[low].count <= 1) out[low] = DebugHistEntry{f, 1};
        }
    }
    // highest count first, equal counts in table order
    for (int i = 1; i < used; i++) {
        const DebugHistEntry e = out[i];
        int j = i - 1;
        for (; j >= 0 && out[j].count < e.count; j--) out[j + 1] = out[j];
        out[j + 1] = e;
    }
    return used;
}

// Can be called again: the old ring is freed first, and freeing null on the first call does
// nothing. If calloc fails, ring is null and handle_call_focus_dump answers with an error.
void debug_freeze_start(void)
{
    DebugCallFocus &c = g_debug_call_focus;
    // fresh zero pages rather than clearing the old ring page by page
    free(c.ring);
    c.ring = static_cast<DebugCallFocusRecord *>(calloc(DEBUG_CALL_FOCUS_RING, sizeof(DebugCallFocusRecord)));
    c.seq = 0;
}

// Arms the freeze and restarts its count. A request without addr keeps the address set before, but
// nth goes back to 1 unless it is given again.
void handle_insn_freeze(int id, const char *request)
{
    uint32_t addr;
    // Drops the top three address bits, so the cached, uncached and plain forms of a RAM address
    // give the same value: 0x80012340 and 0xA0012340 both become 0x00012340.
    if (debug_member_addr(request, "addr", &addr)) g_interp.insn_freeze_addr = addr & 0x1FFFFFFFu;
    g_interp.insn_freeze_nth = uint32_t(json_get_int(request, "nth", 1));
    // The count belongs to the previous arming and has to restart, or hits from before would count
    // towards the new nth.
    g_interp.insn_freeze_count = 0;
    // Lets a log stopped by an earlier freeze run again; without this the new target would be
    // armed on a log that stands still.
    g_insn_log_frozen = 0;
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"freeze_addr\":\"0x%08X\",\"nth\":%u}", id,
                          g_interp.insn_freeze_addr, g_interp.insn_freeze_nth);
}

// Changes nothing, so it can be polled while waiting: count against nth shows the progress, and
// frozen tells whether the log has stopped.
void handle_insn_freeze_status(int id, const char *)
{
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"freeze_addr\":\"0x%08X\",\"nth\":%u,\"count\":%u,\"frozen\":%d,"
                          "\"insn_log_seq\":%llu}",
                          id, g_interp.insn_freeze_addr, g_interp.insn_freeze_nth, g_interp.insn_freeze_count,
                          g_insn_log_frozen, (unsigned long long)g_interp_insn_log_seq);
}

void handle_insn_freeze_target(int id, const char *request)
{
    DebugFreezeTarget &t = g_debug_freeze_target;
    // Written straight into the shared target, without the address mask that handle_insn_freeze
    // applies.
    debug_member_addr(request, "target", &t.on_target);
    g_insn_log_frozen = 0;
    // Marks the old snapshot as outdated. Its registers stay in memory, so a reader has to go by
    // the flag and not by the contents.
    t.snap_valid = 0;
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"freeze_on_target\":\"0x%08X\"}", id, t.on_target);
}

// Sends the stored registers whether or not a snapshot was taken; with "valid" at 0 the other
// snapshot values mean nothing.
void handle_insn_freeze_snapshot(int id, const char *)
{
    const DebugFreezeTarget &t = g_debug_freeze_target;
    DebugReply r;
    if (!r.begin(id, 2048)) return;
    r.add(",\"valid\":%d,\"pc\":\"0x%08X\",\"insn\":\"0x%08X\",\"tcb\":\"0x%08X\",\"target\":\"0x%08X\",\"regs\":{",
          t.snap_valid, t.snap_pc, t.snap_insn, t.snap_tcb, t.on_target);
    // snap_gpr and the name table share one index, so their orders must agree.
    for (int i = 0; i < 32; i++) r.add("%s\"%s\":\"0x%08X\"", i ? "," : "", g_debug_gpr_names[i], t.snap_gpr[i]);
    r.add("}");
    r.send();
}

// Sets the two bounds of the gate window as given and echoes the stored values, so the client sees
// what is in force.
void handle_dirty_insn_gate(int id, const char *request)
{
    DebugFreezeTarget &t = g_debug_freeze_target;
    debug_member_addr(request, "lo", &t.gate_lo);
    debug_member_addr(request, "hi", &t.gate_hi);
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"gate_lo\":\"0x%08X\",\"gate_hi\":\"0x%08X\"}", id, t.gate_lo,
                          t.gate_hi);
}

// Collects everything in one reply so that a stuck program can be judged from a single request. It
// reads counters and rings without resetting them; two calls some time apart show which values
// still move.
void handle_freeze_check(int id, const char *request)
{
    int window = json_get_int(request, "window", 256);
    // The upper limit is the size of the funcs array below; raising one means raising the other.
    window = window < 1 ? 1 : window > 65536 ? 65536 : window;
    uint64_t checks, dispatches, in_exc, cooldown, entries, reentry;
    psx_get_freeze_diag(&checks, &dispatches, &in_exc, &cooldown, &entries, &reentry);
    uint32_t sio_pending;
    int32_t sio_countdown;
    uint16_t sio_stat, sio_ctrl;
    int card_active;
    sio_get_freeze_diag(&sio_pending, &sio_countdown, &sio_stat, &sio_ctrl, &card_active);
    const SioIrqRecord *irq_ring;
    uint32_t irq_index;
    const uint32_t irq_total = sio_get_irq_ring(&irq_ring, &irq_index);

    // the histogram over the newest window records of the entry ring
    const DebugFnState &fn = g_debug_fn;
    uint32_t funcs_n = 0;
    // Static because 65536 entries take 256 KiB, a lot for a stack. The array is therefore shared
    // between calls, and two must not run at once.
    static uint32_t funcs[65536];
    if (fn.entry && fn.entry_seq) {
        // Takes the newest records: with entry_seq 1000 and window 256 it reads 744 to 999. With
        // just 100 records the start is held at 0, since the unsigned subtraction would wrap.
        const uint64_t t = fn.entry_seq, from = t > uint64_t(window) ? t - uint64_t(window) : 0;
        for (uint64_t s = from; s < t; s++) funcs[funcs_n++] = fn.entry[s % DEBUG_FN_RING].func;
    }
    DebugHistEntry hist[DEBUG_HIST_SLOTS];
    uint32_t lo, hi;
    // With no entries recorded, funcs_n is 0 and the reply carries an empty histogram with both
    // bounds 0.
    const int used = debug_freeze_hist(funcs, funcs_n, hist, &lo, &hi);

    DebugReply r;
    if (!r.begin(id, 8192)) return;
    r.add(",\"current_func\":\"0x%08X\",\"last_store_pc\":\"0x%08X\",\"total_checks\":%llu,\"dispatch_count\":%u,"
          "\"in_exception\":%d,\"post_exception_cooldown\":%d,\"exception_entries\":%llu,"
          "\"exception_reentry_blocks\":%llu",
          g_debug_current_func_addr, g_debug_last_store_pc, (unsigned long long)checks, unsigned(dispatches),
          int(in_exc), int(cooldown), (unsigned long long)entries, (unsigned long long)reentry);
    r.add(",\"sio_irq_pending\":%d,\"sio_irq_countdown\":%d,\"sio_stat\":\"0x%04X\",\"sio_ctrl\":\"0x%04X\","
          "\"sio_card_active\":%d,\"i_stat\":\"0x%08X\",\"i_mask\":\"0x%08X\"",
          int(sio_pending), sio_countdown, sio_stat, sio_ctrl, card_active, i_stat, i_mask);
    // "async_rfe_set" is a fixed 0 in the text, not a reading; clients should not draw conclusions
    // from it.
    r.add(",\"async_rfe_resume_pc\":\"0x%08X\",\"dirty_safe_resume_pc\":\"0x%08X\",\"async_rfe_set\":0,"
          "\"async_rfe_fire\":%llu,\"reach_dirty\":%llu,\"reach_traps\":%llu,\"reach_async\":\"0x%08X\"",
          g_async_rfe_resume_pc, g_dirty_safe_resume_pc, (unsigned long long)g_async_rfe_fire_count,
          (unsigned long long)g_interp.sentinel_reach_dirty, (unsigned long long)g_sentinel_reach_traps,
          uint32_t(g_sentinel_reach_async));
    r.add(",\"dirty_ram_blocks\":%llu,\"dirty_ram_insns\":%llu,\"dirty_ram_aborts\":%llu,"
          "\"dirty_ram_guard_yields\":%llu,\"slice_fired\":%llu,\"slice_irq_taken\":%llu",
          (unsigned long long)g_interp.blocks_run, (unsigned long long)g_interp_insns_run,
          (unsigned long long)g_interp_aborts, (unsigned long long)g_interp.guard_yields,
          (unsigned long long)g_slice_fired, (unsigned long long)g_slice_irq_taken);
    r.add(",\"slice_block\":\"0x%08X\",\"slice_first_pc\":\"0x%08X\",\"slice_first_insn\":\"0x%08X\","
          "\"slice_committed\":\"0x%08X\",\"slice_istat\":\"0x%08X\",\"slice_imask\":\"0x%08X\","
          "\"slice_sr\":\"0x%08X\",\"slice_entry_deliverable\":%u,\"fn_entry_total\":%llu,\"sio_irq_total\":%u",
          g_slice_last_block, g_slice_last_first_pc, g_slice_last_first_insn, g_slice_last_committed,
          g_slice_last_istat, g_slice_last_imask, g_slice_last_sr, g_slice_entry_deliverable,
          (unsigned long long)fn.entry_seq, irq_total);
    // "paused", "step_count" and "run_to" are likewise fixed at 0. "window" is the value after
    // clamping, so the client can tell how far back the histogram reached.
    r.add(",\"sio_byte_seq\":%u,\"mc_max_state\":%d,\"mc_aborts\":%d,\"mc_read_done\":%d,\"tx_writes\":%d,"
          "\"psx_cycle_count\":%llu,\"frame_count\":%llu,\"paused\":0,\"step_count\":0,\"run_to\":0,"
          "\"client_connected\":%d,\"window\":%d",
          sio_get_seq(), int(sio_get_mc_max_state()), int(sio_get_mc_abort_count()), int(sio_get_mc_read_done()),
          int(sio_get_tx_writes()), (unsigned long long)diag_nb_guest_cycle(), (unsigned long long)s_frame_count,
          debug_server_is_connected(), window);
    r.add(",\"recent_func_min\":\"0x%08X\",\"recent_func_max\":\"0x%08X\",\"recent_total\":%u,\"pczero_count\":%llu,"
          "\"pczero_addr\":\"0x%08X\",\"pczero_ra\":\"0x%08X\",\"pczero_in_exc\":%u,\"pczero_async_rfe\":\"0x%08X\","
          "\"pczero_dirty_safe\":\"0x%08X\"",
          lo, hi, funcs_n, (unsigned long long)g_interp.pczero_count, g_interp.pczero_addr, g_interp.pczero_ra,
          g_interp.pczero_in_exc, g_interp.pczero_async_rfe, g_interp.pczero_dirty_safe);
    r.add(",\"nestgate_depth\":%llu,\"nestgate_rfepend\":%llu,\"nestgate_escreason\":%llu,\"nestgate_iec\":%llu,"
          "\"hist\":[",
          (unsigned long long)g_nestgate_depth, (unsigned long long)g_nestgate_rfepend,
          (unsigned long long)g_nestgate_escreason, (unsigned long long)g_nestgate_iec);
    // An entry takes at most 36 characters here, since a count cannot exceed 65536. Starting below
    // 8128 therefore ends by 8163, inside the 8192 requested. If space does run short, the entries
    // with the lowest counts are the ones lost.
    for (int i = 0; i < used && r.size() < 8128; i++)
        r.add("%s{\"func\":\"0x%08X\",\"count\":%u}", i ? "," : "", hist[i].func, hist[i].count);
    r.add("]");
    r.send();
}

// Lists the records that pass a sequence range, a function range and a frame range. The upper end
// of all three is exclusive.
void handle_call_focus_dump(int id, const char *request)
{
    const DebugCallFocus &c = g_debug_call_focus;
    if (!c.ring) return debug_server_send_error(id, "call_focus not initialized");
    const uint64_t total = c.seq, avail = total < DEBUG_CALL_FOCUS_RING ? total : DEBUG_CALL_FOCUS_RING;
    const uint64_t oldest = total - avail;
    // Pulls a requested number into what the ring can still hold, from oldest up to total. With
    // oldest 500 and total 900, a seq_lo of 20 becomes 500 and a seq_hi of 5000 becomes 900.
    const auto clampq = [&](uint64_t v) { return v < oldest ? oldest : v > total ? total : v; };
    const uint64_t seq_lo = clampq(debug_member_u64_or(request, "seq_lo", oldest)), seq_hi = clampq(debug_member_u64_or(request, "seq_hi", total));
    uint32_t func_lo = 0, func_hi = 0xFFFFFFFFu, func;
    if (debug_member_addr(request, "func", &func)) {
        // A single function is turned into a range of one address, so the loop needs one test for
        // both forms; func then overrides func_lo and func_hi.
        func_lo = func;
        func_hi = func + 1;
    } else {
        debug_member_addr(request, "func_lo", &func_lo);
        debug_member_addr(request, "func_hi", &func_hi);
    }
    const uint64_t frame_lo = debug_member_u64_or(request, "frame_lo", 0), frame_hi = debug_member_u64_or(request, "frame_hi", 0xFFFFFFFFu);
    int count = json_get_int(request, "count", 128);
    count = count < 1 ? 1 : count > 512 ? 512 : count;
    const bool newest_first = json_get_int(request, "newest", 0) != 0;
    // Lies 1280 bytes below the size passed to begin, which is the allowance for one more record.
    // For a count of 1 the limit is 256 and the size 1536.
    const size_t limit = size_t(count) * 1280 - 1024;
    DebugReply r;
    if (!r.begin(id, size_t(count) * 1280 + 256)) return;
    r.add(",\"total\":%llu,\"available\":%llu,\"oldest\":%llu,\"seq_lo\":%llu,\"seq_hi\":%llu,\"entries\":[",
          (unsigned long long)total, (unsigned long long)avail, (unsigned long long)oldest,
          (unsigned long long)seq_lo, (unsigned long long)seq_hi);
    int emitted = 0;
    // A reversed range gives 0 here; the bare unsigned difference would wrap to an enormous loop
    // count.
    const uint64_t n = seq_hi > seq_lo ? seq_hi - seq_lo : 0;
    for (uint64_t i = 0; i < n && emitted < count && r.size() < limit; i++) {
        // For the range 10 to 20, newest first visits 19, 18 and so on down to 10. The order
        // matters when count cuts the list short, as it decides which end is kept.
        const uint64_t s = newest_first ? seq_hi - 1 - i : seq_lo + i;
        const DebugCallFocusRecord &e = c.ring[s % DEBUG_CALL_FOCUS_RING];
        // The sequence test comes first: a slot whose record carries another number does not hold
        // record s, and its remaining fields are not compared.
        if (e.seq != s || e.func < func_lo || e.func >= func_hi || e.frame < frame_lo || e.frame >= frame_hi) continue;
        // emitted also decides the comma: it is 0 for the first record and grows as part of the
        // test.
        r.add("%s{\"seq\":%llu,\"func\":\"0x%08X\",\"ra\":\"0x%08X\",\"pc\":\"0x%08X\",\"frame\":%u", emitted++ ? "," : "",
              (unsigned long long)e.seq, e.func, e.ra, e.pc, e.frame);
        // The position of a name is its index in e.w, so the order must match the code that fills
        // the record: "stk10" is w[13] and "obj" is w[18]. The length of the list also sets how
        // many words are read.
        static const char *const kRegs[] = {"sp", "v0", "v1", "a0", "a1", "a2", "a3", "t0", "t1",
                                            "s0", "s1", "s2", "s3", "stk10", "stk14", "stk18", "stk20", "stk40",
                                            "obj", "obj10", "obj14", "obj18", "obj30"};
        for (unsigned k = 0; k < sizeof kRegs / sizeof kRegs[0]; k++) r.add(",\"%s\":\"0x%08X\"", kRegs[k], e.w[k]);
        r.add(",\"obj30_0\":%u,\"obj30_1\":%u,\"obj34\":%u,\"obj35\":%u,\"obj36\":%u,\"obj37\":%u,\"obj38\":%u,"
              "\"obj3c\":\"0x%08X\",\"obj40\":\"0x%08X\"",
              e.obj30_0, e.obj30_1, e.obj34, e.obj35, e.obj36, e.obj37, e.obj38, e.obj3c, e.obj40);
        // The same rule applies to e.tail: "obj44" is tail[0] and "obje0" is tail[6].
        static const char *const kTail[] = {"obj44", "obj45", "obj46", "obj49", "obj4a", "obj50", "obje0",
                                            "obje3", "obje4", "obje5", "obje6", "obje8", "obje9", "objea"};
        for (unsigned k = 0; k < sizeof kTail / sizeof kTail[0]; k++) r.add(",\"%s\":%u", kTail[k], e.tail[k]);
        r.add("}");
    }
    r.add("],\"emitted\":%d", emitted);
    r.send();
}

// Works without a ring, as it uses the sequence counter alone. An empty ring and one with a single
// record both show 0 as oldest and newest; total tells them apart.
void handle_call_focus_stats(int id, const char *)
{
    const uint64_t total = g_debug_call_focus.seq;
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"total\":%llu,\"capacity\":%u,\"oldest_seq\":%llu,"
                          "\"newest_seq\":%llu}",
                          id, (unsigned long long)total, DEBUG_CALL_FOCUS_RING,
                          (unsigned long long)(total >= DEBUG_CALL_FOCUS_RING ? total - DEBUG_CALL_FOCUS_RING : 0),
                          (unsigned long long)(total ? total - 1 : 0));
}

// Starts the numbering again in the existing allocation. Clearing the records removes their old
// sequence numbers, which could otherwise match the new numbering. Without a ring it still answers
// ok.
void handle_call_focus_reset(int id, const char *)
{
    DebugCallFocus &c = g_debug_call_focus;
    c.seq = 0;
    if (c.ring) memset(c.ring, 0, DEBUG_CALL_FOCUS_RING * sizeof(DebugCallFocusRecord));
    send_ok(id);
}

void handle_stack_profile(int id, const char *)
{
    // Static to keep 24 KiB off the stack; each call overwrites the text of the one before.
    static char buf[24576];
    buf[0] = 0;
    const size_t n = diag_host_row()->stack_profile_json(buf, sizeof buf);
    // The profile is inserted as raw JSON, so an empty result must become an empty object for the
    // reply to remain valid.
    if (n == 0) snprintf(buf, sizeof buf, "{}");
    DebugReply r;
    if (!r.begin(id, sizeof buf + 64)) return;
    r.add(",\"sp\":%s", buf);
    r.send();
}

}  // extern "C"
