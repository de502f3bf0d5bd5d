// Dirty-RAM and code-tracking commands: the RAM interpreter's counters and
// per-PC table, the dirty and text bitmaps, its three last-record logs with
// their file dumps, and single-purpose commands over the same machinery
// (kernel blessing, function overrides, renderer batch sites, idle skipping,
// the backdrop layout's fresh-column fix).
#include <stdio.h>
#include <string.h>

#include <string>

#include "core/dirty_ram.h"
#include "core/func_override.h"
#include "core/psx_idle_skip.h"
#include "diagnostics/debug_cmd_families.h"
#include "diagnostics/debug_out.h"
#include "diagnostics/debug_reply.h"
#include "diagnostics/debug_server.h"
#include "diagnostics/fd_writer.h"
#include "diagnostics/freeze_watchdog.h"
#include "gpu/ws_bg2d.h"
#include "interp/interp_exec.h"
#include "interp/interp_state.h"
#if !defined(_WIN32)
#include "gpu/gl_rt.h"
#endif

// Serves the commands that report on the RAM interpreter and its tracking of changed code, along
// with a few switches and counters of related subsystems. Each of the three logs defined here
// holds a single record, the latest, beside a counter that tells whether one exists. The log
// commands filter that record by an address window and wrap it in a DebugReply, while the file
// commands pass the same kind of text to dump_file. The freeze dump writes the block record
// straight to an FdWriter, without a request or reply. Record text is built by small formatters,
// whose field order and selection differ between these outputs.
DirtyInsnLogRecord g_dirty_ram_insn_log;
DirtyBlockLogRecord g_dirty_ram_block_log;
DirtyFlowLogRecord g_dirty_ram_flow_log;
// Zero means that nothing was logged yet, and the readers must test for it: the records start
// zeroed and would otherwise look like a genuine entry at address 0. The freeze dump expects a
// record's own seq to be one below its counter.
uint64_t g_dirty_ram_insn_log_seq, g_dirty_ram_block_log_seq, g_dirty_ram_flow_log_seq;

namespace {

// Stops adding words when the reply grows to the limit but still closes the array, so the list can
// be shorter than the bitmap. The flag chooses whether a reply of exactly the limit may take one
// more word. The callers' pairs agree: 65471 with true and 65472 with false both stop from 65472
// characters on.
void bitmap_list(DebugReply &r, const char *name, uint32_t (*word)(uint32_t), size_t limit, bool passes)
{
    r.add(",\"%s\":[", name);
    const uint32_t n = dirty_ram_get_bitmap_word_count();
    for (uint32_t i = 0; i < n; i++) {
        if (passes ? r.size() > limit : r.size() >= limit) break;
        r.add("%s\"0x%08X\"", i ? "," : "", word(i));
    }
    r.add("]");
}

std::string insn_text(const DirtyInsnLogRecord &e, bool full)
{
    char b[1024];
    // snprintf returns a length, and n carries it as the offset for the next piece. That holds
    // only while the text fits the buffer, so new fields need a check of the size: with n past the
    // end, the remaining size would wrap to a huge value.
    int n = snprintf(b, sizeof b,
                     "{\"seq\":%llu,\"pc\":\"0x%08X\",\"insn\":\"0x%08X\",\"next_pc\":\"0x%08X\",\"target\":\"0x%08X\","
                     "\"before_s0\":\"0x%08X\",\"after_s0\":\"0x%08X\",\"sp\":\"0x%08X\",\"ra\":\"0x%08X\","
                     "\"v0\":\"0x%08X\",\"v1\":\"0x%08X\",\"a0\":\"0x%08X\",\"a1\":\"0x%08X\",\"a2\":\"0x%08X\","
                     "\"a3\":\"0x%08X\",\"t0\":\"0x%08X\",\"t1\":\"0x%08X\",\"t2\":\"0x%08X\"",
                     (unsigned long long)e.seq, e.pc, e.insn, e.next_pc, e.target, e.before_s0, e.after_s0, e.sp, e.ra,
                     e.v0, e.v1, e.a0, e.a1, e.a2, e.a3, e.t0, e.t1, e.t2);
    // The log command asks for these extra registers and task fields; the file dump leaves them
    // out.
    if (full)
        n += snprintf(b + n, sizeof b - size_t(n),
                      ",\"at\":\"0x%08X\",\"k0\":\"0x%08X\",\"k1\":\"0x%08X\",\"current_tcb\":\"0x%08X\","
                      "\"task_ptr\":\"0x%08X\",\"task_mode\":\"0x%08X\",\"task_submode\":\"0x%08X\"",
                      e.at, e.k0, e.k1, e.current_tcb, e.task_ptr, e.task_mode, e.task_submode);
    snprintf(b + n, sizeof b - size_t(n), ",\"frame\":%u,\"transferred\":%u}", e.frame, unsigned(e.transferred));
    return b;
}

// The block log's record in the order of the files and the freeze dump.
std::string block_text(const DirtyBlockLogRecord &e, bool with_t2)
{
    char b[512];
    int n = snprintf(b, sizeof b,
                     "{\"seq\":%llu,\"target\":\"0x%08X\",\"ra\":\"0x%08X\",\"a0\":\"0x%08X\",\"a1\":\"0x%08X\","
                     "\"a2\":\"0x%08X\",\"a3\":\"0x%08X\",\"t0\":\"0x%08X\",\"t1\":\"0x%08X\"",
                     (unsigned long long)e.seq, e.target, e.ra, e.a0, e.a1, e.a2, e.a3, e.t0, e.t1);
    // The file dump includes t2 and the freeze dump does not, so the two outputs differ in this
    // one member.
    if (with_t2) n += snprintf(b + n, sizeof b - size_t(n), ",\"t2\":\"0x%08X\"", e.t2);
    snprintf(b + n, sizeof b - size_t(n), ",\"sp\":\"0x%08X\",\"frame\":%u}", e.sp, e.frame);
    return b;
}

// The defaults span the address range for a request that names neither bound. Callers treat the
// upper bound as exclusive, so a window from 0x1000 to 0x1004 covers one instruction.
void addr_window(const char *request, const char *klo, const char *khi, uint32_t *lo, uint32_t *hi)
{
    *lo = 0;
    *hi = 0xFFFFFFFFu;
    debug_member_addr(request, klo, lo);
    debug_member_addr(request, khi, hi);
}

void dump_file(int id, const char *request, const char *fallback, const std::string &record)
{
    char path[512];
    snprintf(path, sizeof path, "%s", fallback);
    debug_member_text(request, "path", path, sizeof path);
    // An empty record string stands for an empty log. The file is then still written, holding just
    // "[]", and the reply gives 0 entries.
    const std::string text = "[" + record + "]\n";
    const DebugOutResult w = debug_out_write(nullptr, path, text.data(), text.size());
    // A failed write has its own fixed message, while the remaining unsuccessful results are
    // described by debug_out_result_text. The success reply is begun only after the file is
    // written.
    if (w == DebugOutResult::failed) return debug_server_send_error(id, "open failed");
    if (w != DebugOutResult::written) return debug_server_send_error(id, debug_out_result_text(w));
    DebugReply r;
    if (!r.begin(id, 1024)) return;
    r.add(",\"file\":");
    r.add_string(path);
    r.add(",\"entries\":%d", record.empty() ? 0 : 1);
    r.send();
}

}  // namespace

extern "C" {

void handle_dirty_ram_stats(int id, const char *request)
{
    uint32_t lo = 0, hi = 0xFFFFFFFFu;
    debug_member_addr(request, "lo", &lo);
    debug_member_addr(request, "hi", &hi);
    // Clearing the top three bits maps the cached and uncached MIPS views onto one physical
    // address: 0x80010000 and 0xA0010000 both become 0x00010000. The rows are masked the same way
    // before the comparison, so a client may use either form.
    lo &= 0x1FFFFFFFu;
    hi &= 0x1FFFFFFFu;
    int skip = json_get_int(request, "skip", 0);
    if (skip < 0) skip = 0;
    constexpr size_t kCap = 64u << 10;
    DebugReply r;
    if (!r.begin(id, kCap + 4096)) return;
    // dirty_bitmap carries only word 0; the list of words follows later in the reply, under its
    // own name.
    r.add(",\"blocks_run\":%llu,\"insns_run\":%llu,\"aborts\":%llu,\"guard_yields\":%llu,\"native_handoffs\":%llu,"
          "\"dirty_bitmap\":\"0x%08X\",\"per_pc\":[",
          (unsigned long long)g_interp.blocks_run, (unsigned long long)g_interp_insns_run,
          (unsigned long long)g_interp_aborts, (unsigned long long)g_interp.guard_yields,
          (unsigned long long)g_interp.native_handoffs, dirty_ram_get_bitmap_word(0));
    uint64_t matching = 0, emitted = 0;
    for (uint32_t i = 0; i < INTERP_PC_TABLE_ROWS; i++) {
        const InterpPcRow &e = g_interp.pc_table[i];
        // Rows without a PC or without hits are treated as unused and do not count as matching.
        if (!e.pc || !e.hits) continue;
        const uint32_t p = e.pc & 0x1FFFFFFFu;
        if (p < lo || p >= hi) continue;
        matching++;
        // Matching rows are counted even when they are skipped or no longer fit, so
        // per_pc_matching is the full total. The reply never shrinks, so once the room is used up
        // no later row slips in and the rows sent are consecutive matches. A client pages by
        // adding per_pc_emitted to its skip: after a skip of 100 and 80 rows, the next skip is
        // 180.
        if (matching <= uint64_t(skip) || r.size() > 63487) continue;
        r.add("%s{\"pc\":\"0x%08X\",\"hits\":%llu,\"insns\":%llu,\"entries\":%llu,\"occ_crc\":\"0x%08X\","
              "\"occ_ok\":%u,\"ext_ra\":\"0x%08X\"}",
              emitted ? "," : "", e.pc, (unsigned long long)e.hits, (unsigned long long)e.insns,
              (unsigned long long)e.fresh, e.resident_crc, unsigned(e.resident_crc_valid), e.last_ra);
        emitted++;
    }
    // Reports the rows really passed over: a skip of 100 with only 30 matches gives 30.
    const uint64_t skipped = matching < uint64_t(skip) ? matching : uint64_t(skip);
    r.add("],\"per_pc_matching\":%llu,\"per_pc_skipped\":%llu,\"per_pc_emitted\":%llu", (unsigned long long)matching,
          (unsigned long long)skipped, (unsigned long long)emitted);
    bitmap_list(r, "dirty_bitmap_words", dirty_ram_get_bitmap_word, 65471, true);
    uint64_t mism = 0;
    PsxTextMismatch last{};
    dirty_ram_text_exact_mismatch_stats(&mism, &last);
    r.add(",\"text_native_blocked\":%llu,\"text_diverged_pages\":%u,\"text_exact_mismatches\":%llu,"
          "\"text_exact_last_range\":%u,\"text_exact_last_len\":%u,\"text_exact_last_mismatch\":%u,"
          "\"text_exact_last_live\":%u,\"text_exact_last_ref\":%u",
          (unsigned long long)dirty_ram_text_native_blocked(), dirty_ram_text_diverged_pages(),
          (unsigned long long)mism, last.range_lo, last.range_len, last.mismatch_addr, last.live, last.ref);
    bitmap_list(r, "text_modified_bitmap_words", dirty_ram_text_modified_bitmap_word, 65472, false);
    bitmap_list(r, "text_diverged_bitmap_words", dirty_ram_text_diverged_bitmap_word, 65472, false);
    r.send();
}

void handle_dirty_ram_unsupported(int id, const char *)
{
    DebugReply r;
    if (!r.begin(id, 1024)) return;
    r.add(",\"aborts\":%llu,\"midblock\":%llu,\"entry\":\"0x%08X\",\"entry_ra\":\"0x%08X\",\"entry_sp\":\"0x%08X\","
          "\"entry_insns\":%llu,\"last_pc\":\"0x%08X\",\"last_insn\":\"0x%08X\",\"reason\":",
          (unsigned long long)g_interp_aborts, (unsigned long long)g_interp.unsupported_midblock,
          g_interp.last_unsupported_entry, g_interp.last_unsupported_entry_ra, g_interp.last_unsupported_entry_sp,
          (unsigned long long)g_interp.last_unsupported_insns, g_interp.last_unsupported_pc,
          g_interp.last_unsupported_insn);
    // The reason may be null, which is replaced by an empty text so that the member keeps its
    // string type.
    r.add_string(g_interp.last_unsupported_reason ? g_interp.last_unsupported_reason : "");
    r.send();
}

void handle_dirty_insn_log(int id, const char *request)
{
    uint32_t lo, hi;
    addr_window(request, "pc_lo", "pc_hi", &lo, &hi);
    // Any non-zero value turns the filter on, and the reply echoes it as 1.
    const int changed = json_get_int(request, "changed_only", 0) ? 1 : 0;
    DebugReply r;
    if (!r.begin(id, 16u << 20)) return;
    const uint64_t t = g_dirty_ram_insn_log_seq;
    const DirtyInsnLogRecord &e = g_dirty_ram_insn_log;
    // The counter is tested first because the default window starts at 0 and would accept the
    // zeroed record of an empty log. The changed filter compares s0 alone, so an instruction that
    // altered another register counts as unchanged.
    const bool emit = t && e.pc >= lo && e.pc < hi && (!changed || e.before_s0 != e.after_s0);
    // The temporary string behind c_str lives until the end of this whole statement, which is long
    // enough for the call to read it. available says a record exists and emitted says it passed
    // the filters, so 1 and 0 together mean that it was filtered out.
    r.add(",\"total\":%llu,\"available\":%d,\"pc_lo\":\"0x%08X\",\"pc_hi\":\"0x%08X\",\"changed_only\":%d,"
          "\"entries\":[%s],\"emitted\":%d",
          (unsigned long long)t, t ? 1 : 0, lo, hi, changed, emit ? insn_text(e, true).c_str() : "", emit ? 1 : 0);
    r.send();
}

}  // extern "C"

namespace {

// Shared by the block and flow logs, which differ in record type, formatter and reply size. Both
// are filtered on the target address, so for the flow log the window applies to where control went
// and not to the PC it came from.
template <typename Rec, typename Text>
void target_log(int id, const char *request, size_t cap, uint64_t t, const Rec &e, Text text)
{
    uint32_t lo, hi;
    addr_window(request, "target_lo", "target_hi", &lo, &hi);
    DebugReply r;
    if (!r.begin(id, cap)) return;
    const bool emit = t && e.target >= lo && e.target < hi;
    r.add(",\"total\":%llu,\"available\":%d,\"target_lo\":\"0x%08X\",\"target_hi\":\"0x%08X\",\"entries\":[%s],"
          "\"emitted\":%d",
          (unsigned long long)t, t ? 1 : 0, lo, hi, emit ? text(e).c_str() : "", emit ? 1 : 0);
    r.send();
}

std::string flow_text(const DirtyFlowLogRecord &e)
{
    char b[512];
    snprintf(b, sizeof b,
             "{\"seq\":%llu,\"pc\":\"0x%08X\",\"target\":\"0x%08X\",\"ra\":\"0x%08X\",\"a0\":\"0x%08X\",\"a1\":\"0x%08X\","
             "\"a2\":\"0x%08X\",\"a3\":\"0x%08X\",\"sp\":\"0x%08X\",\"frame\":%u}",
             (unsigned long long)e.seq, e.pc, e.target, e.ra, e.a0, e.a1, e.a2, e.a3, e.sp, e.frame);
    return b;
}

// The command's own order: t2 before sp.
std::string block_log_text(const DirtyBlockLogRecord &e)
{
    char b[512];
    snprintf(b, sizeof b,
             "{\"seq\":%llu,\"target\":\"0x%08X\",\"ra\":\"0x%08X\",\"a0\":\"0x%08X\",\"a1\":\"0x%08X\",\"a2\":\"0x%08X\","
             "\"a3\":\"0x%08X\",\"sp\":\"0x%08X\",\"t0\":\"0x%08X\",\"t1\":\"0x%08X\",\"t2\":\"0x%08X\",\"frame\":%u}",
             (unsigned long long)e.seq, e.target, e.ra, e.a0, e.a1, e.a2, e.a3, e.sp, e.t0, e.t1, e.t2, e.frame);
    return b;
}

}  // namespace

extern "C" {

void handle_dirty_block_log(int id, const char *request)
{
    target_log(id, request, 4u << 20, g_dirty_ram_block_log_seq, g_dirty_ram_block_log, block_log_text);
}

void handle_dirty_flow_log(int id, const char *request)
{
    target_log(id, request, 2u << 20, g_dirty_ram_flow_log_seq, g_dirty_ram_flow_log, flow_text);
}

void handle_dirty_insn_dump_file(int id, const char *request)
{
    // An empty string is passed while nothing has been logged, so that dump_file writes an empty
    // array instead of a record of zeros.
    dump_file(id, request, "dirty_insn_log.json",
              g_dirty_ram_insn_log_seq ? insn_text(g_dirty_ram_insn_log, false) : std::string());
}

void handle_dirty_block_dump_file(int id, const char *request)
{
    dump_file(id, request, "dirty_block_log.json",
              g_dirty_ram_block_log_seq ? block_text(g_dirty_ram_block_log, true) : std::string());
}

void debug_server_freeze_dump_dirty_block_json(FdWriter *out, uint32_t n)
{
    if (!out) return;
    fd_writer_puts(out, "[");
    const uint64_t t = g_dirty_ram_block_log_seq;
    // n is the largest number of records wanted; here any value from 1 up gives at most one. The
    // record is written only if it belongs to the latest count: a counter of 8 needs a seq of 7.
    // Otherwise the output is a valid empty array.
    if (n >= 1 && t && g_dirty_ram_block_log.seq == t - 1)
        fd_writer_puts(out, block_text(g_dirty_ram_block_log, false).c_str());
    fd_writer_puts(out, "]");
}

void handle_kernel_bless(int id, const char *)
{
    // The eight positions must keep the order in which psx_kernel_bless_stats fills them, since
    // the reply names them by index alone.
    uint64_t s[8] = {0};
    psx_kernel_bless_stats(s);
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"entries\":%llu,\"clean\":%llu,\"mismatch\":%llu,"
                          "\"native_hits\":%llu,\"verifies\":%llu,\"invalidations\":%llu,\"patch_ranges\":%llu,"
                          "\"patch_skips\":%llu}",
                          id, (unsigned long long)s[0], (unsigned long long)s[1], (unsigned long long)s[2],
                          (unsigned long long)s[3], (unsigned long long)s[4], (unsigned long long)s[5],
                          (unsigned long long)s[6], (unsigned long long)s[7]);
}

void handle_func_override(int id, const char *)
{
    DebugReply r;
    if (!r.begin(id, 16u << 10)) return;
    r.add(",\"count\":%d,\"overrides\":[", func_override_count());
    // The list ends when the lookup finds no entry at this index, not at the count reported above.
    // The size test also stops it once the reply is longer than 16127 characters.
    for (int i = 0; r.size() <= 16127; i++) {
        char name[64] = "";
        uint32_t phys = 0, guards = 0;
        uint64_t calls = 0, misses = 0;
        int32_t credit = 0;
        if (!func_override_get_ex(i, name, sizeof name, &phys, &calls, &misses, &guards, &credit)) break;
        r.add("%s{\"id\":", i ? "," : "");
        r.add_string(name);
        r.add(",\"addr\":\"0x%08X\",\"calls\":%llu,\"guard_misses\":%llu,\"guarded\":%d,\"credit\":", phys,
              (unsigned long long)calls, (unsigned long long)misses, int(guards));
        // A negative credit is sent as the text "self" and other values as a number, so clients
        // must accept both types. Either branch also closes the entry's object.
        if (credit < 0) r.add("\"self\"}");
        else r.add("%d}", credit);
    }
    if (r.size() > 16128) r.text.resize(16128);
    r.add("]");
    r.send();
}

#if !defined(_WIN32)
void handle_batch_sites(int id, const char *)
{
    DebugReply r;
    if (!r.begin(id, 8192)) return;
    // Table 0 is reported as "tex" and table 1 as "flat", each as pairs of site and count. The
    // arrays hold 128 pairs, which is also the limit given to the renderer.
    for (int table = 0; table < 2; table++) {
        int32_t sites[128];
        uint64_t counts[128];
        const int n = gl_renderer_batch_sites(table, sites, counts, 128);
        r.add(",\"%s\":[", table ? "flat" : "tex");
        // Stopping at 8128 characters cuts the pairs short, but the bracket is still added, so a
        // crowded first table can leave the second one empty.
        for (int i = 0; i < n && r.size() < 8128; i++)
            r.add("%s[%d,%llu]", i ? "," : "", sites[i], (unsigned long long)counts[i]);
        r.add("]");
    }
    r.send();
}
#endif

void handle_idle_skip(int id, const char *request)
{
    const int en = json_get_int(request, "enable", -1);
    // Only 0 and 1 change the setting. An absent member, or another number such as 2, makes this a
    // plain query, and the reply shows the value now in force.
    if (en == 0 || en == 1) g_idle_skip_enabled = en;
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"enabled\":%d,\"skips\":%llu,\"cycles_skipped\":%llu,"
                          "\"last_pc\":\"0x%08X\",\"last_quantum\":%u}",
                          id, g_idle_skip_enabled, (unsigned long long)g_idle_skip_count,
                          (unsigned long long)g_idle_skip_cycles, g_idle_skip_last_pc, g_idle_skip_last_quantum);
}

void handle_tqz8_freshfix(int id, const char *request)
{
    const int on = json_get_int(request, "on", -1);
    // Any positive number switches it on, 0 switches it off, and a negative or absent value leaves
    // it alone. This comes before the validation, so one request can change the setting and then
    // check under it.
    if (on >= 0) gpu_ws_tqz8_set_freshfix(on != 0);
    uint32_t total = 0;
    // -1 says that no validation was run, which keeps it apart from a run that found 0 mismatches.
    // The signed 64-bit type holds that mark as well as every 32-bit count.
    int64_t bad = -1;
    if (json_get_int(request, "validate", 0) >= 1) {
        uint32_t mism = 0;
        total = gpu_ws_tqz8_validate(&mism);
        bad = mism;
    }
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"freshfix\":%d,\"last_refill_cols\":%d,\"validate_total\":%u,"
                          "\"validate_bad\":%lld}",
                          id, gpu_ws_tqz8_freshfix_get(), gpu_ws_tqz8_refill_cols(), total, (long long)bad);
}

}  // extern "C"
