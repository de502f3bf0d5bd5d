// Overlay, autocompile, data-shard and lockstep commands: thin wrappers over
// those subsystems' queries and switches. Files they write go to the
// commands' output folder under bare names.
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "core/crc32.h"
#include "core/dirty_ram.h"
#include "core/interrupts.h"
#include "diagnostics/debug_cmd_families.h"
#include "diagnostics/debug_out.h"
#include "diagnostics/debug_reply.h"
#include "diagnostics/debug_server.h"
#include "interp/lockstep.h"
#include "overlay/autocompile.h"
#include "overlay/code_provider.h"
#include "overlay/data_shards.h"
#include "overlay/overlay_callbacks.h"
#include "overlay/overlay_capture.h"
#include "overlay/overlay_inspect.h"
#include "overlay/overlay_loader.h"
#include "overlay/overlay_loader_internal.h"
#include "overlay/overlay_loader_log.h"
#include "psx_guest_clock.h"
#include "psx_memory.h"

namespace {

void reply_ok(int id) { debug_server_send_fmt("{\"id\":%d,\"ok\":true}", id); }

// A subsystem's JSON text placed as the value of member name.
void reply_member_text(int id, const char *name, const char *text)
{
    // The capacity follows the text's length, with 128 bytes over for the id, the member name and
    // the braces.
    DebugReply r;
    if (!r.begin(id, strlen(text) + 128)) return;
    r.add(",\"%s\":", name);
    // The text goes in without quotes or escaping, so it has to be complete JSON already. An empty
    // text becomes null, because a member without a value would break the reply.
    r.text += text[0] ? text : "null";
    r.send();
}

// Shared by the two commands that turn suppression on: one passes rate 0, the other a rate of at
// least 1.
void reply_irq(int id, int on, uint32_t rate)
{
    overlay_loader_set_irq_suppress(on, rate);
    if (!on) return debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"irq_suppress\":0,\"was_suppressed\":0}", id);
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"irq_suppress\":1,\"ratelimit\":%u}", id, rate);
}

// Callback for debug_out_write_via. It leaves the entry count in the int32_t behind ctx; a
// negative count means failure, while zero entries still count as a written file.
bool write_fp(const char *path, void *ctx)
{
    *static_cast<int32_t *>(ctx) = overlay_loader_write_fp_file(path);
    return *static_cast<int32_t *>(ctx) >= 0;
}

// The lockstep commands share their members; each names its checker.
void lockstep_reply(int id, const char *request, const char *member, void (*set_record_only)(int32_t),
                    void (*set_window)(uint32_t, uint32_t), size_t (*json)(char *, size_t), size_t cap)
{
    // -1 stands for "not given". A request with none of these members changes no setting and just
    // fetches the report.
    const int lo = json_get_int(request, "lo", -1), hi = json_get_int(request, "hi", -1);
    const int record_only = json_get_int(request, "record_only", -1);
    if (record_only >= 0) set_record_only(record_only);
    // The window needs both ends: lo=100 without hi leaves the current window as it was. The
    // setters run before the report is fetched, so the reply comes after the change.
    if (lo >= 0 && hi >= 0) set_window(uint32_t(lo), uint32_t(hi));
    std::vector<char> buf(cap, 0);
    json(buf.data(), buf.size());
    // Forces a terminator in the last byte, since reply_member_text measures the buffer with
    // strlen.
    buf.back() = 0;
    reply_member_text(id, member, buf.data());
}

}  // namespace

extern "C" {

void handle_overlay_rescan(int id, const char *)
{
    overlay_loader_rescan();
    reply_ok(id);
}

void handle_overlay_capture_dump(int id, const char *)
{
    overlay_capture_write_json();
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"capture_entries\":%d}", id, overlay_capture_count());
}

void handle_overlay_cps_probe(int id, const char *request)
{
    uint32_t addr;
    // With addr the probe is set to that address first; without it the command reads the probe as
    // it stands. One request can therefore set it and later ones poll it.
    if (debug_member_addr(request, "addr", &addr)) overlay_loader_cps_probe_set(addr);
    uint32_t pc = 0, chosen = 0;
    uint64_t count = 0;
    int32_t ci = 0, nranges = 0, matched = 0, outcome = 0, in_range = 0;
    // The getter's argument order differs from the reply's: in_range is the last output here but
    // is printed before matched.
    overlay_loader_cps_probe_get(&pc, &count, &chosen, &ci, &nranges, &matched, &outcome, &in_range);
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"probe_pc\":\"0x%08X\",\"count\":%llu,\"chosen_addr\":\"0x%08X\","
                          "\"ci\":%d,\"chosen_nranges\":%d,\"cands_in_range\":%d,\"crc_matched\":%d,\"outcome\":%d}",
                          id, pc, (unsigned long long)count, chosen, ci, nranges, in_range, matched, outcome);
}

// Clears, adds and then lists, in that order, so a request with both clear and addr replaces the
// whole list by that one address. With neither member it is a plain query.
void handle_overlay_native_block(int id, const char *request)
{
    if (json_get_int(request, "clear", 0)) overlay_loader_native_block_clear();
    uint32_t addr;
    // Drops the top three address bits, so the cached and uncached views of a location give the
    // same entry: 0x80012340 and 0xA0012340 both become 0x00012340.
    if (debug_member_addr(request, "addr", &addr)) overlay_loader_native_block_add(addr & 0x1FFFFFFFu);
    uint32_t list[64];
    const uint32_t n = overlay_loader_native_block_list(list, 64);
    DebugReply r;
    if (!r.begin(id, 2048)) return;
    r.add(",\"count\":%u,\"hits\":%llu,\"blocked\":[", n, (unsigned long long)overlay_loader_native_block_hits());
    // The second bound keeps the loop inside list[] should the returned count exceed 64.
    for (uint32_t i = 0; i < n && i < 64; i++) r.add("%s\"0x%08X\"", i ? "," : "", list[i]);
    r.add("]");
    r.send();
}

// The reply states the value just passed to the setter; it is not read back from the loader. The
// other on and off commands of this kind do the same.
void handle_overlay_native_off(int id, const char *)
{
    overlay_loader_set_native_exec(0);
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"native_exec\":0}", id);
}

void handle_overlay_native_on(int id, const char *)
{
    overlay_loader_set_native_exec(1);
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"native_exec\":1}", id);
}

void handle_overlay_diff_off(int id, const char *)
{
    overlay_loader_set_diff_mode(0);
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"diff_mode\":0}", id);
}

void handle_overlay_diff_on(int id, const char *)
{
    overlay_loader_set_diff_mode(1);
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"diff_mode\":1}", id);
}

// Rate 0 sets this apart from the rate-limited form, which cannot pass 0 because it raises n to at
// least 1.
void handle_overlay_irq_suppress_on(int id, const char *) { reply_irq(id, 1, 0); }

void handle_overlay_irq_ratelimit(int id, const char *request)
{
    // A missing n counts as 1, and so do zero and negative values, which the cast below would
    // otherwise turn into huge rates or into plain suppression.
    int n = json_get_int(request, "n", 1);
    if (n < 1) n = 1;
    reply_irq(id, 1, uint32_t(n));
}

void handle_overlay_irq_suppress_off(int id, const char *)
{
    uint64_t was = 0;
    // The count is read before the switch is turned off, so the reply does not depend on what
    // turning it off does to the counter. The two null arguments are outputs this command has no
    // use for.
    overlay_loader_get_irq_suppress(nullptr, nullptr, &was);
    overlay_loader_set_irq_suppress(0, 0);
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"irq_suppress\":0,\"was_suppressed\":%llu}", id,
                          (unsigned long long)was);
}

void handle_overlay_native_ring(int id, const char *)
{
    std::vector<char> buf;
    // This is a 2 MiB buffer, so failure to allocate it is caught here and answered as an error
    // instead of leaving the handler as an exception.
    try {
        buf.assign(2u << 20, 0);
    } catch (const std::bad_alloc &) {
        return debug_server_send_error(id, "oom");
    }
    overlay_loader_dump_native_ring(buf.data(), int32_t(buf.size()));
    // The dump is passed on as a C string, so the last byte is set to zero whatever the loader
    // wrote there.
    buf.back() = 0;
    reply_member_text(id, "ring", buf.data());
}

void handle_overlay_candidates(int id, const char *request)
{
    std::vector<char> buf(64u << 10, 0);
    uint32_t pc;
    // Three cases: no pc dumps the general candidate list, pc with a nonzero lazy asks for the
    // lazy entries at that address, and pc alone asks for the candidates there. lazy without pc
    // has no effect.
    if (!debug_member_addr(request, "pc", &pc)) overlay_loader_dump_candidates(buf.data(), int32_t(buf.size()));
    else if (json_get_int(request, "lazy", 0)) overlay_loader_dump_lazy_at(pc, buf.data(), int32_t(buf.size()));
    else overlay_loader_dump_candidates_at(pc, buf.data(), int32_t(buf.size()));
    buf.back() = 0;
    reply_member_text(id, "candidates", buf.data());
}

void handle_overlay_shadow_detail(int id, const char *)
{
    std::vector<char> buf(8u << 10, 0);
    overlay_loader_dump_shadow_detail(buf.data(), int32_t(buf.size()));
    buf.back() = 0;
    reply_member_text(id, "detail", buf.data());
}

void handle_overlay_shadow_dump(int id, const char *)
{
    std::vector<char> buf(256u << 10, 0);
    overlay_loader_dump_shadow(buf.data(), int32_t(buf.size()));
    buf.back() = 0;
    reply_member_text(id, "shadow", buf.data());
}

void handle_overlay_fp_dump(int id, const char *request)
{
    // Default name, for a request that gives no path.
    char path[512] = "overlay_fp.json";
    debug_member_text(request, "path", path, sizeof path);
    int32_t entries = 0;
    // write_fp fills entries during this call, so the count goes into the reply only after the
    // result has been checked.
    const DebugOutResult w = debug_out_write_via(nullptr, path, write_fp, &entries);
    if (w != DebugOutResult::written) return debug_server_send_error(id, debug_out_result_text(w));
    DebugReply r;
    if (!r.begin(id, 1024)) return;
    r.add(",\"file\":");
    // The name can come from the request, so it goes through add_string instead of being pasted
    // between quotes.
    r.add_string(path);
    r.add(",\"entries\":%d", entries);
    r.send();
}

// Walks the dirty-page bitmap upwards from lo, joins neighbouring dirty pages into runs, and
// writes each run of guest RAM to a file named after its CRC-32. The reply lists address, size,
// checksum and file for the runs that fit.
void handle_overlay_dump(int id, const char *request)
{
    uint64_t lo = 0x00098000u;
    debug_member_u64(request, "lo", &lo);
    char dir[512] = "overlays";
    debug_member_text(request, "dir", dir, sizeof dir);
    // Checked before the walk, so a bad folder name gets one error reply and no page is read.
    if (!debug_out_name_ok(dir)) return debug_server_send_error(id, debug_out_result_text(DebugOutResult::bad_name));
    // Each bitmap word covers 32 pages. The walk ends at the smaller of the bitmap's and the RAM's
    // page count, so it reads past the end of neither.
    const uint32_t pages = dirty_ram_get_bitmap_word_count() * 32u;
    const uint32_t ram_pages = g_psx_ram_size >> DIRTY_RAM_PAGE_SHIFT;
    const uint32_t end = pages < ram_pages ? pages : ram_pages;
    DebugReply r;
    if (!r.begin(id, 64u << 10)) return;
    r.add(",\"regions\":[");
    bool first = true;
    // The shift rounds lo down to the start of its page, so a run can begin slightly below the
    // address asked for.
    uint32_t p = uint32_t(lo >> DIRTY_RAM_PAGE_SHIFT);
    while (p < end) {
        // Page p is bit p % 32 of word p / 32: page 70 is bit 6 of word 2.
        if (!((dirty_ram_get_bitmap_word(p / 32) >> (p % 32)) & 1u)) {
            p++;
            continue;
        }
        const uint32_t start = p;
        while (p < end && ((dirty_ram_get_bitmap_word(p / 32) >> (p % 32)) & 1u)) p++;
        // After the inner loop p is the first page past the run, so p - start is the page count.
        // Dirty pages 152 to 154 give start 152, p 155 and a size of three pages.
        const uint32_t addr = start << DIRTY_RAM_PAGE_SHIFT, size = (p - start) << DIRTY_RAM_PAGE_SHIFT;
        const uint32_t crc = crc32_compute(g_psx_ram + addr, size);
        char name[16];
        // Eight hex digits, ".bin" and the terminator take 13 of the 16 bytes.
        snprintf(name, sizeof name, "%08X.bin", crc);
        // a run already written under its checksum has these very bytes
        debug_out_write(dir, name, g_psx_ram + addr, size);
        // Once fewer than 128 bytes of the reply are left, further runs are still written to disk
        // but no longer listed. The continue cannot stall the walk, because p already stands past
        // this run.
        if (r.size() + 128 > (64u << 10)) continue;
        r.add("%s{\"addr\":\"0x%08X\",\"size\":%u,\"crc32\":\"%08X\",\"file\":\"%s\"}", first ? "" : ",", addr, size,
              crc, name);
        // Cleared after a run is listed, not after one is found, so the commas match the entries
        // actually in the reply.
        first = false;
    }
    r.add("]");
    r.send();
}

// Collects the loader's state group by group into one flat reply. Each getter fills locals that
// are printed right after it, and the groups are read one after another, so counters of different
// groups need not belong to the same instant.
void handle_overlay_loader_status(int id, const char *)
{
    int32_t active = 0, valid = 0, checked = 0, copied = 0, found = 0;
    char cache_dir[766] = "", game[64] = "";
    uint32_t regions[8] = {0}, last_crc = 0;
    // Up to eight region checksums are returned; checked is the total and copied the number placed
    // in regions[].
    overlay_loader_get_status(&active, &valid, &checked, cache_dir, sizeof cache_dir, game, sizeof game, regions, 8,
                              &copied, &last_crc, &found);
    DebugReply r;
    if (!r.begin(id, 8192)) return;
    r.add(",\"active\":%d,\"registered\":%d,\"regions_checked\":%d,\"last_crc\":\"0x%08X\",\"file_found\":%d,"
          "\"cache_dir\":",
          active, valid, checked, last_crc, found);
    r.add_string(cache_dir);
    r.add(",\"game_id\":");
    r.add_string(game);
    char msg[510];
    // A null message becomes an empty string, and a long one is cut to 509 characters.
    snprintf(msg, sizeof msg, "%s", overlay_loader_last_msg() ? overlay_loader_last_msg() : "");
    r.add(",\"last_msg\":");
    r.add_string(msg);
    // The list is left out when nothing was checked. Its length follows copied, so it can hold
    // fewer entries than regions_checked says.
    if (checked > 0) {
        r.add(",\"checked\":[");
        for (int32_t i = 0; i < copied && i < 8; i++) r.add("%s\"0x%08X\"", i ? "," : "", regions[i]);
        r.add("]");
    }
    int32_t modules = 0, again = 0;
    uint32_t inval = 0, no_manifest = 0, wpc = 0, waddr = 0, wsize = 0, reval = 0;
    uint64_t native = 0, interp = 0, stale = 0;
    // Some reply names differ from the locals: modules is sent as regions, again as loads and
    // no_manifest as unregistered_funcs.
    overlay_loader_get_counters(&modules, &inval, &no_manifest, &native, &interp, &stale, &wpc, &waddr, &wsize, &again,
                                &reval);
    r.add(",\"regions\":%d,\"loads\":%d,\"invalidations\":%u,\"revalidations\":%u,\"unregistered_funcs\":%u,"
          "\"dispatch_native\":%llu,\"dispatch_interp_fallback\":%llu,\"stale_blocked\":%llu,"
          "\"last_write_pc\":\"0x%08X\",\"last_write_addr\":\"0x%08X\",\"last_write_size\":%u",
          modules, again, inval, reval, no_manifest, (unsigned long long)native, (unsigned long long)interp,
          (unsigned long long)stale, wpc, waddr, wsize);
    int32_t r0_valid = 0, r0_lo = 0, r0_hi = 0;
    uint32_t r0_writes = 0, r0_crc = 0, reh = 0, reh_miss = 0, reval_crc = 0;
    // reh and reh_miss go out as reval_attempts and reval_crc_miss. The function bounds arrive as
    // signed integers and are cast so that they print as plain hex addresses.
    overlay_loader_get_reload_debug(&r0_valid, &r0_writes, &r0_lo, &r0_hi, &r0_crc, &reh, &reh_miss, &reval_crc);
    r.add(",\"r0_valid\":%d,\"r0_writes_since_invalid\":%u,\"r0_fn_lo\":\"0x%08X\",\"r0_fn_hi\":\"0x%08X\","
          "\"r0_crc_live\":\"0x%08X\",\"reval_attempts\":%u,\"reval_crc_miss\":%u,\"last_reval_crc\":\"0x%08X\","
          "\"gen_fastpath\":%llu,\"range_links\":%d,\"range_index_overflow\":%d,\"lazy_manifests\":%d,"
          "\"lazy_manifest_overflow\":%d,\"candidate_overflow\":%llu,\"pair_aliases\":%llu,"
          "\"segment_alias_interp\":%llu,\"segment_native\":%llu",
          r0_valid, r0_writes, uint32_t(r0_lo), uint32_t(r0_hi), r0_crc, reh, reh_miss, reval_crc,
          (unsigned long long)overlay_loader_gen_fastpath(), overlay_loader_range_link_count(),
          overlay_loader_range_index_overflow(), overlay_loader_lazy_manifest_count(),
          overlay_loader_lazy_manifest_overflow(), (unsigned long long)overlay_loader_candidate_overflow(),
          (unsigned long long)overlay_loader_pair_aliases(), (unsigned long long)overlay_loader_segment_alias_interp(),
          (unsigned long long)overlay_loader_segment_native());
    uint64_t d[6] = {0};
    // The six outputs are matched to the reply names by position alone, so a change in the order
    // here has to be made in the format below as well. The same holds for the ci_skip group.
    psx_interrupt_delivery_diag(&d[0], &d[1], &d[2], &d[3], &d[4], &d[5]);
    r.add(",\"irq_need_defer\":%llu,\"irq_need_delivery\":%llu,\"irq_skip_none\":%llu,\"irq_skip_sr\":%llu,"
          "\"irq_skip_cooldown\":%llu,\"irq_skip_nested\":%llu",
          (unsigned long long)d[0], (unsigned long long)d[1], (unsigned long long)d[2], (unsigned long long)d[3],
          (unsigned long long)d[4], (unsigned long long)d[5]);
    uint64_t c[6] = {0};
    overlay_loader_get_ci_skip_diag(&c[0], &c[1], &c[2], &c[3], &c[4], &c[5]);
    r.add(",\"ci_skip_unit\":%llu,\"ci_skip_supp\":%llu,\"ci_skip_none\":%llu,\"ci_skip_sr\":%llu,"
          "\"ci_skip_deliv\":%llu,\"ci_enter\":%llu,\"call_unit_depth\":%d",
          (unsigned long long)c[0], (unsigned long long)c[1], (unsigned long long)c[2], (unsigned long long)c[3],
          (unsigned long long)c[4], (unsigned long long)c[5], overlay_loader_call_unit_depth());
    r.add(",\"image_warm_loaded\":%d,\"image_warm_pending\":%d", g_overlay_image_warm_loaded.load(),
          g_overlay_image_warm_pending.load());
    if (r.size() > 4095) r.text.resize(4095);
    r.send();
}

// Answers any request with this error and consults no loader state, so a client gets a reason in
// place of data.
void handle_overlay_static_entries(int id, const char *)
{
    debug_server_send_error(id, "no static overlay dispatcher linked (GAME_OVERLAY_STATIC_C unset)");
}

void handle_overlay_native_event_granularity(int id, const char *request)
{
    char mode[32];
    if (!json_get_str(request, "mode", mode, sizeof mode))
        return debug_server_send_error(id, "missing mode (conservative|normal)");
    // Only the exact lowercase word "conservative" selects that mode; any other text, a
    // misspelling included, selects normal. The reply is built from the flag, so the client can
    // see which mode took effect.
    g_event_step_conservative = strcmp(mode, "conservative") == 0 ? 1u : 0u;
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"event_granularity\":\"%s\"}", id,
                          g_event_step_conservative ? "conservative" : "normal");
}

void handle_autocompile_run(int id, const char *)
{
    const code_provider_ops *p = code_provider_active();
    // A provider may have no request function; nothing is started then and the reply says started
    // 0.
    const int started = p->request ? p->request() : 0;
    DebugReply r;
    if (!r.begin(id, 256)) return;
    r.add(",\"started\":%d,\"backend\":", started);
    // "gcc" is the name reported when the provider gives none.
    r.add_string(p->name ? p->name : "gcc");
    r.send();
}

void handle_autocompile_status(int id, const char *)
{
    int32_t enabled = 0;
    uint32_t triggers = 0, backoff = 0, futile = 0;
    uint64_t pressure = 0;
    overlay_autocapture_get_status(&enabled, &triggers, &pressure);
    overlay_autocapture_get_futility(&backoff, &futile);
    // Feeds the wedged flag below: it is 1 when autocapture is enabled and more than 30000 ms have
    // passed since the last sample. At exactly 30000, or with autocapture disabled, it is 0.
    const uint64_t since = overlay_autocapture_ms_since_sample();
    int32_t active = 0, wstate = 0, job = 0;
    uint32_t job_attempts = 0, prov_attempts = 0;
    uint64_t prov_pending = 0;
    overlay_autocapture_get_gates(&active, &wstate, &job, &job_attempts, &prov_pending, &prov_attempts);
    // Starts empty, so that if nothing is written the compile member becomes null. Text that is
    // written goes in unquoted as a JSON value.
    char compile[4096] = "";
    autocompile_status_json(compile, sizeof compile);
    DebugReply r;
    if (!r.begin(id, 8192)) return;
    r.add(",\"autocapture_enabled\":%d,\"triggers\":%u,\"futile_skips\":%u,\"backoff_mult\":%u,"
          "\"last_pressure\":%llu,\"last_insns_pressure\":%llu,\"autocapture\":{\"wedged\":%d,\"gate\":",
          enabled, triggers, futile, backoff, (unsigned long long)pressure,
          (unsigned long long)overlay_autocapture_last_insns_delta(), enabled && since > 30000 ? 1 : 0);
    r.add_string(overlay_autocapture_gate_name(overlay_autocapture_last_gate()));
    r.add(",\"ms_since_sample\":%llu,\"capture_active\":%d,\"write_state\":%d,\"write_job_pending\":%d,"
          "\"write_job_attempts\":%u,\"provider_pending\":%llu,\"provider_attempts\":%u},\"compile\":%s",
          (unsigned long long)since, active, wstate, job, job_attempts, (unsigned long long)prov_pending,
          prov_attempts, compile[0] ? compile : "null");
    r.send();
}

void handle_data_shards(int id, const char *request)
{
    const int en = json_get_int(request, "enable", -1);
    // Only 0 and 1 change the switch. A missing member reads as -1 and leaves it alone, as does
    // any other number. The statistics are fetched afterwards.
    if (en == 0 || en == 1) ds_set_enabled(en);
    char stats[4096] = "";
    ds_stats_json(stats, sizeof stats);
    debug_reply_members(id, stats);
}

// Uses the ls_ setters and report, while the _func command uses the ls_func_ ones. The two take
// the same request members but reach different functions, and the _func report gets a buffer twice
// as large.
void handle_lockstep(int id, const char *request)
{
    lockstep_reply(id, request, "lockstep", ls_set_record_only, ls_set_window, ls_get_diverge_json, 4096);
}

void handle_lockstep_func(int id, const char *request)
{
    lockstep_reply(id, request, "lockstep_func", ls_func_set_record_only, ls_func_set_window, ls_get_func_json, 8192);
}

}  // extern "C"
