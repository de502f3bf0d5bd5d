// Probes of the inspection server: the PC probe table with its samples, the
// cycle watch's settings and hit ring, the probe trace ring, the window of
// the interpreter's call/return ring and its cross-probe, and the two
// register watches, with their commands and the start-up arming from
// PSX_PC_PROBE, PSX_QV_INTRO_PROBE, PSX_CYC_WATCH and PSX_CYC_WATCH_N.
#include "diagnostics/debug_probes.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "config/psx_switches.h"
#include "diagnostics/debug_cmd_families.h"
#include "diagnostics/debug_reply.h"
#include "diagnostics/debug_request.h"
#include "diagnostics/debug_server.h"
#include "interp/interp_calls.h"
#include "interp/interp_diag.h"
#include "interp/interp_state.h"

// The start-up switches and the request handlers set up the same global tables, and the dump
// handlers print them. Both routes go through probe_arm and cyc_arm, so addresses are reduced the
// same way and every arming starts from empty results. Dumps change nothing; the clear commands
// disarm the PC probe and the cycle watch, but keep their size limits. The call/return window and
// the cross-probe belong to the interpreter and are reached through its state and functions, while
// the two register watches are held further down.
DebugPcProbe g_debug_pc_probe;
DebugCycWatch g_debug_cyc_watch;
DebugProbeTrace g_debug_probe_trace;

namespace {

DebugPcProbe &P = g_debug_pc_probe;
DebugCycWatch &C = g_debug_cyc_watch;

DebugProbeTrace &PT = g_debug_probe_trace;

// The title's preset PC lists, by qv_intro number.
constexpr uint32_t kPreset1[] = {0x80044580u, 0x80044C80u, 0x80044CB0u, 0x80044CDCu, 0x80044D10u,
                                 0x80044D18u, 0x80044DA4u, 0x80044E58u, 0x80044EC8u};
constexpr uint32_t kPreset2[] = {0x80044580u, 0x800440A0u, 0x80044120u, 0x80044154u,
                                 0x800441A8u, 0x800441C0u, 0x80044268u, 0x80044DA4u};
constexpr uint32_t kPreset3[] = {0x8006A52Cu, 0x8006A564u, 0x8006A57Cu, 0x8006A590u,
                                 0x8006A5B4u, 0x8006A610u, 0x8006A69Cu, 0x8006A6B8u};
constexpr uint32_t kPreset4[] = {0x8006A608u, 0x80023094u, 0x80053E10u, 0x800440A0u, 0x80044580u,
                                 0x800441A8u, 0x80052F98u, 0x800444ECu, 0x80044DA4u};
constexpr uint32_t kPreset5[] = {0x8006AAF0u, 0x8006AB58u, 0x8006ACE0u, 0x8006A52Cu,
                                 0x8006A608u, 0x8006AE90u, 0x8006AD20u, 0x80044580u};
// The lists differ in length, so each pointer carries its count.
struct Preset {
    const uint32_t *pcs;
    unsigned n;
};
// The counts are written by hand and must match the arrays; one too large would make probe_arm
// read past the list.
constexpr Preset kPresets[] = {{kPreset1, 9}, {kPreset2, 8}, {kPreset3, 8}, {kPreset4, 9}, {kPreset5, 8}};

// Adds one address to the table, reduced to its low 29 bits: 0x80044580 is stored as 0x00044580.
// Zero, duplicates and anything beyond the last slot are dropped silently, so text that parses to
// 0 does no harm and P.n can be smaller than the number of addresses given.
void add_pc(uint32_t pc)
{
    pc &= 0x1FFFFFFFu;
    if (pc == 0 || P.n >= int(DEBUG_PC_PROBE_SLOTS)) return;
    for (int i = 0; i < P.n; i++)
        if (P.slot[i].pc == pc) return;
    P.slot[P.n++].pc = pc;
}

void probe_clear()
{
    // The sample limit outlives the wipe; 0, as before the first start, becomes 32.
    const uint32_t keep = P.sample_max;
    P = DebugPcProbe{};
    P.sample_max = keep ? keep : 32;
}

// clear, sample count, preset, list; armed when any PC is in the table
int probe_arm(uint32_t sample_max, int qv_intro, const char *pcs)
{
    // The clear must come first: it restores the old sample limit, which the next line then
    // replaces.
    probe_clear();
    P.sample_max = sample_max;
    if (qv_intro != 0) {
        // Any non-zero number outside 1 to 5 selects the first list.
        const Preset &p = kPresets[qv_intro >= 1 && qv_intro <= 5 ? qv_intro - 1 : 0];
        for (unsigned i = 0; i < p.n; i++) add_pc(p.pcs[i]);
    }
    // Listed addresses are added after the preset. Repeats of preset entries collapse, and if the
    // table fills up it is the end of this list that is lost.
    if (pcs && pcs[0]) pc_probe_parse_list(pcs);
    // Stays 0 when no usable address was given, which the caller treats as a refusal.
    P.armed = P.n > 0;
    return P.armed;
}

// Replaces the whole watch, hits included. The raw addresses are kept beside the reduced ones so
// that the replies can show both.
void cyc_arm(uint32_t pc, uint32_t end, uint32_t n)
{
    C = DebugCycWatch{};
    C.anchor_raw = pc;
    C.anchor_phys = pc & 0x1FFFFFFFu;
    C.end_raw = end;
    C.end_phys = end & 0x1FFFFFFFu;
    C.max_hits = n;
    // All ones cannot equal an address reduced to 29 bits, so this means no previous address;
    // last_cycle starts at all ones in the same way.
    C.last_phys = 0xFFFFFFFFu;
    C.last_cycle = ~0ull;
    C.armed = 1;
}

// Base 16 with or without "0x"; reading stops at the first other character, and text with no hex
// digit gives 0.
uint32_t hex_text(const char *text) { return uint32_t(strtoul(text, nullptr, 16)); }

}  // namespace

extern "C" {

void pc_probe_parse_list(const char *text)
{
    if (!text) return;
    // strtok_r writes into the text it splits, so it works on a copy. Text beyond 511 characters
    // is cut, which can shorten the last address.
    char buf[512];
    snprintf(buf, sizeof buf, "%s", text);
    char *save = nullptr;
    // Base 0 needs the "0x" prefix for hexadecimal: "80044580" would be read as decimal here,
    // unlike in hex_text.
    for (char *tok = strtok_r(buf, ", \t\n", &save); tok; tok = strtok_r(nullptr, ", \t\n", &save))
        add_pc(uint32_t(strtoull(tok, nullptr, 0)));
}

void debug_probes_start(void)
{
    probe_clear();
    // Set outright, because probe_clear carries over the limit of an earlier run.
    P.sample_max = 32;
    const char *qv = psx_switch_text(PSX_SW_QV_INTRO_PROBE), *pcs = psx_switch_text(PSX_SW_PC_PROBE);
    // Text that is not a number gives 0, which means no preset.
    const int preset = qv && qv[0] ? atoi(qv) : 0;
    // Arming from the switches keeps up to 48 samples instead of 32.
    if (preset || (pcs && pcs[0])) probe_arm(48, preset, pcs);
    const char *cyc = psx_switch_text(PSX_SW_CYC_WATCH), *cyc_n = psx_switch_text(PSX_SW_CYC_WATCH_N);
    if (cyc && cyc[0]) {
        // "pc" or "pc:end" (also "pc,end" or "pc-end")
        char text[64];
        snprintf(text, sizeof text, "%s", cyc);
        // Cuts at the first separator: "80044580:800445C0" becomes the anchor 0x80044580 and the
        // end 0x800445C0. Without a separator end stays 0, a single address.
        char *sep = strpbrk(text, ":,-");
        uint32_t end = 0;
        if (sep) {
            *sep = 0;
            end = hex_text(sep + 1);
        }
        int n = cyc_n && cyc_n[0] ? atoi(cyc_n) : 16;
        // A count below 1 becomes 1, and one above the ring size becomes the ring size.
        n = n < 1 ? 1 : n > int(DEBUG_CYC_WATCH_RING) ? int(DEBUG_CYC_WATCH_RING) : n;
        cyc_arm(hex_text(text), end, uint32_t(n));
    }
}

void debug_server_cyc_observe(void) {}

void handle_pc_probe_arm(int id, const char *request)
{
    int n = json_get_int(request, "n", 32);
    n = n < 1 ? 1 : n > int(DEBUG_PC_PROBE_SAMPLES) ? int(DEBUG_PC_PROBE_SAMPLES) : n;
    const int qv = json_get_int(request, "qv_intro", 0);
    char pcs[512] = "";
    debug_member_text(request, "pcs", pcs, sizeof pcs);
    // By now the earlier probe set is already gone, so a refused request also leaves the probe
    // empty and disarmed. The requested sample limit survives the clear.
    if (!probe_arm(uint32_t(n), qv, pcs)) {
        probe_clear();
        return debug_server_send_error(id, "pc_probe_arm needs pcs=... and/or qv_intro=1..5");
    }
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"armed\":1,\"n_pcs\":%d,\"sample_max\":%u,\"qv_intro\":%d}", id,
                          P.n, P.sample_max, qv);
}

void handle_pc_probe_dump(int id, const char *)
{
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"armed\":%d,\"n_pcs\":%d,\"sample_max\":%u,\"samples_n\":%u,"
                          "\"slots\":[",
                          id, P.armed, P.n, P.sample_max, P.sample_n);
    for (int i = 0; i < P.n; i++) {
        const DebugPcProbeSlot &s = P.slot[i];
        debug_server_send_fmt("%s{\"pc\":\"0x%08X\",\"count\":%llu,\"t0_zero\":%u,\"t0_nonzero\":%u,"
                              "\"last_t0\":\"0x%08X\",\"last_fp\":\"0x%08X\",\"last_v0\":\"0x%08X\","
                              "\"last_mode\":\"0x%08X\",\"last_depth\":\"0x%08X\",\"last_ot_base\":\"0x%08X\","
                              "\"last_ot_index\":\"0x%08X\",\"last_frame\":%u}",
                              i ? "," : "", s.pc, (unsigned long long)s.count, s.t0_zero, s.t0_nonzero, s.last_t0,
                              s.last_fp, s.last_v0, s.last_mode, s.last_depth, s.last_ot_base, s.last_ot_index,
                              s.last_frame);
    }
    debug_server_send_fmt("],\"samples\":[");
    // Limits the loop to the array even if the counter has passed its size; samples_n above still
    // reports the counter itself.
    const uint32_t n = P.sample_n < DEBUG_PC_PROBE_SAMPLES ? P.sample_n : DEBUG_PC_PROBE_SAMPLES;
    for (uint32_t i = 0; i < n; i++) {
        const DebugPcProbeSample &s = P.samples[i];
        debug_server_send_fmt("%s{\"pc\":\"0x%08X\",\"frame\":%u,\"t0\":\"0x%08X\",\"fp\":\"0x%08X\",\"v0\":\"0x%08X\","
                              "\"mode\":\"0x%08X\",\"depth\":\"0x%08X\",\"ot_base\":\"0x%08X\",\"ot_index\":\"0x%08X\"}",
                              i ? "," : "", s.pc, s.frame, s.t0, s.fp, s.v0, s.mode, s.depth, s.ot_base, s.ot_index);
    }
    debug_server_send_fmt("]}");
}

void handle_pc_probe_clear(int id, const char *)
{
    probe_clear();
    debug_server_send_fmt("{\"id\":%d,\"ok\":true}", id);
}

void handle_cyc_watch(int id, const char *request)
{
    char pc[64] = "", end[64] = "";
    if (!debug_member_text(request, "pc", pc, sizeof pc)) return debug_server_send_error(id, "cyc_watch requires pc");
    debug_member_text(request, "end", end, sizeof end);
    int n = json_get_int(request, "n", 16);
    n = n < 1 ? 1 : n > int(DEBUG_CYC_WATCH_RING) ? int(DEBUG_CYC_WATCH_RING) : n;
    // An absent end is passed as 0, which the replies show as region 0.
    cyc_arm(hex_text(pc), end[0] ? hex_text(end) : 0, uint32_t(n));
    // The region flag looks at the reduced end address, so an end of 0x80000000 also counts as
    // none.
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"anchor\":\"0x%08X\",\"anchor_phys\":\"0x%08X\",\"end\":\"0x%08X\","
                          "\"end_phys\":\"0x%08X\",\"region\":%d,\"max_hits\":%u}",
                          id, C.anchor_raw, C.anchor_phys, C.end_raw, C.end_phys, C.end_phys ? 1 : 0, C.max_hits);
}

void handle_cyc_watch_dump(int id, const char *)
{
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"anchor\":\"0x%08X\",\"anchor_phys\":\"0x%08X\",\"end\":\"0x%08X\","
                          "\"end_phys\":\"0x%08X\",\"region\":%d,\"armed\":%d,\"max_hits\":%u,\"hits\":%u,"
                          "\"entries\":[",
                          id, C.anchor_raw, C.anchor_phys, C.end_raw, C.end_phys, C.end_phys ? 1 : 0, C.armed,
                          C.max_hits, C.hits);
    // Entries come in slot order from slot 0; hit_index identifies each one.
    const uint32_t n = C.hits < DEBUG_CYC_WATCH_RING ? C.hits : DEBUG_CYC_WATCH_RING;
    for (uint32_t i = 0; i < n; i++)
        debug_server_send_fmt("%s{\"hit_index\":%u,\"pc\":\"0x%08X\",\"cycles\":%llu}", i ? "," : "",
                              C.ring[i].hit_index, C.ring[i].pc, (unsigned long long)C.ring[i].cycles);
    debug_server_send_fmt("]}");
}

void handle_cyc_watch_clear(int id, const char *)
{
    // The hit limit is carried over the wipe, with 16 when none was set.
    const uint32_t max_hits = C.max_hits;
    C = DebugCycWatch{};
    C.max_hits = max_hits ? max_hits : 16;
    // The wipe leaves 0 here, which could be a real address, so the "nothing yet" values are put
    // back as in cyc_arm.
    C.last_phys = 0xFFFFFFFFu;
    C.last_cycle = ~0ull;
    debug_server_send_fmt("{\"id\":%d,\"ok\":true}", id);
}

void handle_probe_trace(int id, const char *request)
{
    int count = json_get_int(request, "count", 200);
    // A count of 0 is allowed and returns the totals without entries.
    count = count < 0 ? 0 : count > int(DEBUG_PROBE_TRACE) ? int(DEBUG_PROBE_TRACE) : count;
    const uint64_t total = PT.seq, avail = total < DEBUG_PROBE_TRACE ? total : DEBUG_PROBE_TRACE;
    // The last n records are printed oldest first. With 500 recorded, 200 asked for and all of
    // those still in the ring, numbers 300 to 499 come out.
    const uint64_t n = avail < uint64_t(count) ? avail : uint64_t(count);
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"total\":%llu,\"available\":%llu,\"entries\":[", id,
                          (unsigned long long)total, (unsigned long long)avail);
    for (uint64_t i = 0; i < n; i++) {
        const DebugProbeRecord &e = PT.ring[(total - n + i) % DEBUG_PROBE_TRACE];
        debug_server_send_fmt("%s{\"seq\":%llu,\"pc\":\"0x%08X\",\"func\":\"0x%08X\",\"store_pc\":\"0x%08X\","
                              "\"byte_seq\":%u,\"ra\":\"0x%08X\",\"sp\":\"0x%08X\",\"v0\":\"0x%08X\",\"v1\":\"0x%08X\","
                              "\"a0\":\"0x%08X\",\"a1\":\"0x%08X\",\"a2\":\"0x%08X\",\"a3\":\"0x%08X\","
                              "\"sr\":\"0x%08X\",\"epc\":\"0x%08X\",\"istat\":\"0x%08X\",\"imask\":\"0x%08X\","
                              "\"frame\":%u,\"in_exc\":%u}",
                              i ? "," : "", (unsigned long long)e.seq, e.pc, e.func, e.store_pc, e.byte_seq, e.ra, e.sp,
                              e.v0, e.v1, e.a0, e.a1, e.a2, e.a3, e.sr, e.epc, e.istat, e.imask, e.frame, e.in_exc);
    }
    debug_server_send_fmt("]}");
}

void handle_probe_clear(int id, const char *)
{
    memset(PT.ring, 0, sizeof PT.ring);
    // Numbering restarts at 0 together with the wiped ring; the dump derives slots from this
    // counter.
    PT.seq = 0;
    debug_server_send_fmt("{\"id\":%d,\"ok\":true}", id);
}

}  // extern "C"

namespace {

// Both watches start zeroed; for the S3 watch that is an empty window (lo == hi), reported as not
// armed.
DebugRaLoadWatch s_ra_load;
DebugS3SmearWatch s_s3_smear;

// Accepts a non-zero number or the exact text "true"; "True" does not count.
bool disarm_set(const char *request)
{
    if (json_get_int(request, "disarm", 0) != 0) return true;
    char text[8] = "";
    return debug_member_text(request, "disarm", text, sizeof text) && strcmp(text, "true") == 0;
}

}  // namespace

extern "C" {

// One command with four uses, tried in this order: disarm, set a window (lo and hi), refuse lo
// alone, and otherwise dump the ring. A request with just hi therefore dumps and leaves the window
// alone.
void handle_callret_watch(int id, const char *request)
{
    InterpState &s = g_interp;
    uint32_t lo = 0, hi = 0;
    const bool has_lo = debug_member_addr(request, "lo", &lo), has_hi = debug_member_addr(request, "hi", &hi);
    // An older spelling of disarm: lo=0 with no hi. With a hi given, lo=0 is an ordinary window
    // start.
    const bool legacy_off = has_lo && !has_hi && lo == 0;
    // Tested before the window, so disarm wins even when lo and hi come with it.
    if (disarm_set(request) || legacy_off) {
        s.callret_lo = s.callret_hi = 0;
        // Resetting the sequence number makes the next dump empty; the old records stay in memory
        // but are no longer counted.
        s.callret_seq = 0;
        return debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"armed\":false,\"lo\":\"0x00000000\","
                                     "\"hi\":\"0x00000000\"%s}",
                                     id, legacy_off ? ",\"note\":\"disarmed (legacy lo=0 spelling; prefer disarm=true)\"" : "");
    }
    if (has_lo && has_hi) {
        // An empty window is stored too, replacing the previous one; the reply then says armed
        // false with a note, so the client does not wait for records.
        s.callret_lo = lo;
        s.callret_hi = hi;
        s.callret_seq = 0;
        return debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"lo\":\"0x%08X\",\"hi\":\"0x%08X\",\"armed\":%s%s}", id,
                                     lo, hi, lo < hi ? "true" : "false",
                                     lo < hi ? "" : ",\"note\":\"empty window (hi <= lo) - NOT recording\"");
    }
    if (has_lo)
        return debug_server_send_fmt("{\"id\":%d,\"ok\":false,\"error\":\"lo without hi\",\"armed\":%s,"
                                     "\"lo\":\"0x%08X\",\"hi\":\"0x%08X\",\"note\":\"pass BOTH lo and hi (hi > lo) to "
                                     "arm, or disarm=true to stop; window left unchanged\"}",
                                     id, callret_armed() ? "true" : "false", s.callret_lo, s.callret_hi);
    const uint64_t total = s.callret_seq;
    const uint32_t n = uint32_t(total < CALLRET_RING_SIZE ? total : CALLRET_RING_SIZE);
    // The extra 512 bytes cover the head and tail of the reply, also when n is 0.
    const size_t cap = size_t(n + 1) * 512;
    DebugReply r;
    if (!r.begin(id, cap)) return;
    r.add(",\"armed\":%s,\"lo\":\"0x%08X\",\"hi\":\"0x%08X\",\"total\":%llu,\"entries\":[",
          callret_armed() ? "true" : "false", s.callret_lo, s.callret_hi, (unsigned long long)total);
    // Stops while at least 600 bytes would no longer fit, room for one entry and the closing text.
    // As the oldest go first, the newest entries are the ones left out.
    for (uint32_t i = 0; i < n && r.size() + 600 <= cap; i++) {
        const CallRetRecord &e = s.callret_ring[(total - n + i) % CALLRET_RING_SIZE];
        r.add("%s{\"cyc\":%llu,\"f\":%u,\"pc\":\"0x%08X\",\"tgt\":\"0x%08X\",\"path\":%u,\"sp_b\":\"0x%08X\","
              "\"ra_b\":\"0x%08X\",\"s0_b\":\"0x%08X\",\"s3_b\":\"0x%08X\",\"pc_a\":\"0x%08X\",\"ra_a\":\"0x%08X\","
              "\"sp_a\":\"0x%08X\",\"s0_a\":\"0x%08X\",\"s3_a\":\"0x%08X\",\"v0_a\":\"0x%08X\",\"bail\":%u,\"rfe\":%u,"
              "\"esc\":%u,\"in_exc\":%u,\"dstatic\":%u,\"dblocks\":%u,\"dexc\":%u,\"last_func\":\"0x%08X\"}",
              i ? "," : "", (unsigned long long)e.cyc, e.f, e.pc, e.tgt, e.path, e.sp_b, e.ra_b, e.s0_b, e.s3_b,
              e.pc_a, e.ra_a, e.sp_a, e.s0_a, e.s3_a, e.v0_a, e.bail, e.rfe, e.esc, e.in_exc, e.dstatic, e.dblocks,
              e.dexc, e.last_func);
    }
    r.add("]");
    r.send();
}

void handle_ra_load_watch(int id, const char *request)
{
    DebugRaLoadWatch &w = s_ra_load;
    // A new value restarts the watch. Clearing valid marks the other fields as belonging to an
    // earlier capture, since they are not wiped. Without the member the command just reports.
    if (debug_member_addr(request, "value", &w.watch)) w.valid = 0;
    DebugReply r;
    if (!r.begin(id, 2048)) return;
    r.add(",\"watch\":\"0x%08X\",\"valid\":%d,\"load_pc\":\"0x%08X\",\"insn\":\"0x%08X\",\"before_ra\":\"0x%08X\","
          "\"src_addr\":\"0x%08X\",\"regs\":{",
          w.watch, w.valid, w.pc, w.insn, w.before_ra, w.src_addr);
    for (int i = 0; i < 32; i++) r.add("%s\"%s\":\"0x%08X\"", i ? "," : "", g_debug_gpr_names[i], w.gpr[i]);
    r.add("}");
    r.send();
}

void handle_s3_smear_watch(int id, const char *request)
{
    DebugS3SmearWatch &w = s_s3_smear;
    uint32_t lo;
    // lo starts a new watch; hi or excl without it are ignored. Both are zeroed first, so a
    // missing hi gives no old bound but an empty window for any lo, reported as not armed.
    if (debug_member_addr(request, "lo", &lo)) {
        w.lo = lo;
        w.hi = w.excl = 0;
        debug_member_addr(request, "hi", &w.hi);
        debug_member_addr(request, "excl", &w.excl);
        // The earlier capture stays in the fields below, marked as not valid.
        w.valid = 0;
    }
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"armed\":%s,\"lo\":\"0x%08X\",\"hi\":\"0x%08X\",\"excl\":\"0x%08X\","
                          "\"valid\":%d,\"pc\":\"0x%08X\",\"insn\":\"0x%08X\",\"s3_old\":\"0x%08X\","
                          "\"s3_new\":\"0x%08X\",\"call_target\":\"0x%08X\",\"frame\":%u}",
                          id, w.lo < w.hi ? "true" : "false", w.lo, w.hi, w.excl, w.valid, w.pc, w.insn, w.s3_old,
                          w.s3_new, w.target, w.frame);
}

}  // extern "C"

extern "C" {

void handle_xprobe_watch(int id, const char *request)
{
    char targets[512] = "";
    if (debug_member_text(request, "targets", targets, sizeof targets)) interp_xprobe_watch_set(targets);
    // Read after the change, so the reply describes the list now in force. A request without
    // targets is a plain query.
    const int n = interp_xprobe_watch_count();
    DebugReply r;
    if (!r.begin(id, 1024)) return;
    r.add(",\"count\":%d,\"watching\":[", n);
    // Prints at most 18 addresses, about 234 bytes, well within the 1024-byte reply; count still
    // gives the full number.
    for (int i = 0; i < n && i < 18; i++) {
        uint32_t t = 0;
        interp_xprobe_watch_get(i, &t);
        r.add("%s\"0x%08X\"", i ? "," : "", t);
    }
    r.add("]");
    if (n == 0)
        r.add(",\"note\":\"no targets watched - the xprobe watched dump will be empty regardless of what the game "
              "calls; pass targets=0x... to watch\"");
    r.send();
}

void handle_xprobe_arm(int id, const char *request)
{
    const int frame_trip = json_get_int(request, "frame_trip", 0), stk_kb = json_get_int(request, "stk_kb", 0),
              warmup = json_get_int(request, "warmup", 0);
    // Members left out of the request are passed on as 0, and the reply echoes the numbers passed.
    interp_xprobe_arm(frame_trip, stk_kb, warmup);
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"frame_trip\":%d,\"stk_kb\":%d,\"warmup\":%d}", id, frame_trip,
                          stk_kb, warmup);
}

void handle_xprobe(int id, const char *)
{
    // Static because 56000 bytes is a lot for a stack frame; calls share the buffer, so they must
    // not overlap.
    static char buf[56000];
    // A result of 0 is replaced by an empty object, which keeps the reply valid JSON.
    if (interp_xprobe_json(buf, sizeof buf) == 0) snprintf(buf, sizeof buf, "{}");
    DebugReply r;
    // The 64 bytes on top of the buffer are for the text around the embedded object.
    if (!r.begin(id, sizeof buf + 64)) return;
    r.add(",\"xprobe\":%s", buf);
    r.send();
}

}  // extern "C"
