// Host profiling commands and the phase sampler: a thread that looks at the
// emulation thread's execution phase once a millisecond and keeps per-second
// counts and the hottest native and static functions; the commands read
// those, the host span ring, the launch timings, the presentation cadence
// and the guest cycle profile.
#include <stdlib.h>
#include <string.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "core/exec_state.h"
#include "core/interrupts.h"
#include "diagnostics/debug_cmd_families.h"
#include "diagnostics/debug_out.h"
#include "diagnostics/debug_reply.h"
#include "diagnostics/debug_server.h"
#include "diagnostics/host_profile.h"
#include "diagnostics/launch_timing.h"
#include "diagnostics/present_telemetry.h"
#include "overlay/overlay_loader.h"
#include "platform/psx_clock.h"
#include "platform/psx_thread.h"
#include "psx_dispatch.h"

namespace {

// Number of one-second slots. The window limit in handle_phase_profile depends on it and has to
// stay below it.
constexpr unsigned kSecs = 64;
constexpr unsigned kHot = 4096;
constexpr unsigned kHotProbe = 16;

// Open-addressing table keyed by function address, with 0 marking a free slot. Entries are not
// evicted: once placed, an address keeps its slot until debug_phase_reset clears the table.
struct HotTable {
    uint32_t addr[kHot];
    uint64_t cnt[kHot];
    // The total counts the samples of the phase, including those with no function address and
    // those dropped for want of a slot, so the listed shares can add up to less than 1.
    uint64_t total, drops;
};

// The per-second arrays share one index, second % kSecs, and sec holds the full second a slot
// belongs to. Readers must compare it before using the counts, because a slot may still hold data
// from 64 seconds or more ago.
struct PhaseState {
    uint64_t sec[kSecs];
    uint32_t total[kSecs], interp[kSecs], native[kSecs], stat[kSecs], gpu[kSecs], exc[kSecs];
    uint64_t samples_all, interp_all;
    HotTable hot_native, hot_static;
    std::thread thread;
    std::atomic<int> running;
};
PhaseState s_ph;

// Callers must filter out address 0, since it means a free slot here. For 0x80010004 the search
// starts at slot 2481 and tries 16 slots in a row. Addresses 16 KiB apart, such as 0x80014004,
// start at the same slot and move on to the next free one.
void hot_count(HotTable &t, uint32_t addr)
{
    const uint32_t h = (addr / 4u) * 0x9E3779B1u;
    for (unsigned k = 0; k < kHotProbe; k++) {
        const unsigned slot = (h + k) % kHot;
        if (t.addr[slot] == addr) {
            t.cnt[slot]++;
            return;
        }
        if (t.addr[slot] == 0) {
            t.addr[slot] = addr;
            t.cnt[slot] = 1;
            return;
        }
    }
    // When all 16 probed slots belong to other addresses the sample is counted here and no slot
    // changes, so a late but hot function can be absent from the list.
    t.drops++;
}

void sampler_main()
{
    psx_thread_set_name("psx-dbg-phase");
    // Relaxed order is enough, as the flag does no more than end the loop; debug_profile_stop
    // waits for the thread by joining it.
    while (s_ph.running.load(std::memory_order_relaxed)) {
        // the platform's sleep: the standard one keeps to Windows' 15.6 ms tick
        psx_host_sleep_micros(1000);
        // The time comes from the same clock that handle_phase_profile reads, so both sides arrive
        // at the same second numbers.
        debug_phase_sample(host_clock_us() / 1000u, g_exec_phase, overlay_loader_native_inprogress(),
                           g_psx_last_fn_entry, psx_get_in_exception());
    }
}

double share(uint64_t part, uint64_t whole) { return whole ? double(part) / double(whole) : 0.0; }

}  // namespace

extern "C" {

// Books one sample under its second and phase. The time is passed in and not read here, so the
// caller decides which second the sample belongs to.
void debug_phase_sample(uint64_t now_ms, int32_t phase, uint32_t native_fn, uint32_t static_fn, int in_exc)
{
    const uint64_t second = now_ms / 1000u;
    const unsigned slot = unsigned(second % kSecs);
    // The first sample of a new second takes over the slot and clears its counts; without this
    // they would pile up on those of a second 64 or more earlier.
    if (s_ph.sec[slot] != second) {
        s_ph.sec[slot] = second;
        s_ph.total[slot] = s_ph.interp[slot] = s_ph.native[slot] = 0;
        s_ph.stat[slot] = s_ph.gpu[slot] = s_ph.exc[slot] = 0;
    }
    s_ph.total[slot]++;
    s_ph.samples_all++;
    switch (phase) {
    case PSX_EXEC_PHASE_INTERP:
        s_ph.interp[slot]++;
        s_ph.interp_all++;
        break;
    case PSX_EXEC_PHASE_OVERLAY:
        s_ph.native[slot]++;
        s_ph.hot_native.total++;
        // A sample without a function address still counts towards the phase and the table's
        // total; it just gets no slot.
        if (native_fn) hot_count(s_ph.hot_native, native_fn);
        break;
    case PSX_EXEC_PHASE_COMPILED:
        s_ph.stat[slot]++;
        s_ph.hot_static.total++;
        if (static_fn) hot_count(s_ph.hot_static, static_fn);
        break;
    case PSX_EXEC_PHASE_GPU: s_ph.gpu[slot]++; break;
    // Other phases are counted in the slot's total alone, and handle_phase_profile reports them as
    // "other".
    default: break;
    }
    // The exception count is independent of the phase, so a sample can appear both here and under
    // a phase.
    if (in_exc) s_ph.exc[slot]++;
}

// Clears field by field because the structure also holds the thread object and its running flag,
// which must survive a reset.
void debug_phase_reset(void)
{
    // Fills the tags with all ones, a second the clock will not reach. Zero would make every slot
    // look as if it belonged to second 0.
    memset(s_ph.sec, 0xFF, sizeof s_ph.sec);
    memset(s_ph.total, 0, sizeof s_ph.total);
    memset(s_ph.interp, 0, sizeof s_ph.interp);
    memset(s_ph.native, 0, sizeof s_ph.native);
    memset(s_ph.stat, 0, sizeof s_ph.stat);
    memset(s_ph.gpu, 0, sizeof s_ph.gpu);
    memset(s_ph.exc, 0, sizeof s_ph.exc);
    s_ph.samples_all = s_ph.interp_all = 0;
    memset(&s_ph.hot_native, 0, sizeof s_ph.hot_native);
    memset(&s_ph.hot_static, 0, sizeof s_ph.hot_static);
}

uint64_t debug_phase_samples_total(void) { return s_ph.samples_all; }

void debug_profile_start(void)
{
    if (s_ph.running.load()) return;
    // The flag is set before the thread exists, as sampler_main would otherwise find 0 and leave
    // at once. If the thread cannot be created the flag goes back to 0, so a later start can try
    // again.
    s_ph.running.store(1);
    try {
        s_ph.thread = std::thread(sampler_main);
    } catch (...) {
        s_ph.running.store(0);
    }
}

void debug_profile_stop(void)
{
    s_ph.running.store(0);
    // The joinable test makes a stop without a running sampler harmless. The join also leaves the
    // thread object empty, which the assignment in debug_profile_start needs, since assigning over
    // a joinable thread ends the program.
    if (s_ph.thread.joinable()) s_ph.thread.join();
}

void handle_phase_profile(int id, const char *request)
{
    int window = json_get_int(request, "window", 10);
    if (window < 1) window = 1;
    // 62 full seconds plus the current one fit in the 64 slots, so no two seconds in the window
    // share a slot.
    if (window > 62) window = 62;
    const uint64_t cur = host_clock_us() / 1000000u;
    uint64_t n = 0, in = 0, na = 0, st = 0, gp = 0, ex = 0;
    for (int i = 1; i <= window; i++) {
        // Stops at second 0, where the subtraction below would wrap.
        if (cur < uint64_t(i)) break;
        const uint64_t second = cur - uint64_t(i);
        const unsigned slot = unsigned(second % kSecs);
        // A second without samples has no slot of its own, so what is stored there belongs to
        // another second and is skipped.
        if (s_ph.sec[slot] != second) continue;
        n += s_ph.total[slot];
        in += s_ph.interp[slot];
        na += s_ph.native[slot];
        st += s_ph.stat[slot];
        gp += s_ph.gpu[slot];
        ex += s_ph.exc[slot];
    }
    // The exception count is left out because it overlaps the phases. With 1000 samples split 600,
    // 200, 100 and 50, the known sum is 950 and "other" is 50, a share of 0.05.
    const uint64_t known = in + na + st + gp;
    const uint64_t other = n > known ? n - known : 0;
    DebugReply r;
    if (!r.begin(id, 1024)) return;
    r.add(",\"window_s\":%d,\"samples\":%llu,\"interp_samples\":%llu,\"interp_share\":%.4f,"
          "\"native_samples\":%llu,\"native_share\":%.4f,\"static_samples\":%llu,\"static_share\":%.4f,"
          "\"gpu_samples\":%llu,\"gpu_share\":%.4f,\"other_samples\":%llu,\"other_share\":%.4f,"
          "\"exc_samples\":%llu,\"exc_share\":%.4f,\"samples_total\":%llu,\"interp_total\":%llu",
          window, (unsigned long long)n, (unsigned long long)in, share(in, n), (unsigned long long)na,
          share(na, n), (unsigned long long)st, share(st, n), (unsigned long long)gp, share(gp, n),
          (unsigned long long)other, share(other, n), (unsigned long long)ex, share(ex, n),
          (unsigned long long)s_ph.samples_all, (unsigned long long)s_ph.interp_all);
    r.send();
}

void handle_phase_hot(int id, const char *request)
{
    int top = json_get_int(request, "top", 20);
    if (top < 1) top = 1;
    if (top > 64) top = 64;
    char set[16] = "native";
    debug_member_text(request, "set", set, sizeof set);
    // The first letter alone decides: anything that does not start with a small "s" selects the
    // native table, and the reply names the set actually used.
    const bool is_static = set[0] == 's';
    const HotTable &t = is_static ? s_ph.hot_static : s_ph.hot_native;
    DebugReply r;
    if (!r.begin(id, 8192)) return;
    r.add(",\"set\":\"%s\",\"phase_samples_total\":%llu,\"hash_drops\":%llu,\"top\":[", is_static ? "static" : "native",
          (unsigned long long)t.total, (unsigned long long)t.drops);
    // Picks the largest remaining entry in repeated scans and marks it here, so the table itself
    // is left unchanged. On equal counts the lower slot comes first.
    std::vector<bool> taken(kHot, false);
    for (int i = 0; i < top && r.size() <= 3999; i++) {
        int best = -1;
        for (unsigned s = 0; s < kHot; s++)
            if (!taken[s] && t.addr[s] && (best < 0 || t.cnt[s] > t.cnt[best])) best = int(s);
        if (best < 0) break;
        taken[size_t(best)] = true;
        r.add("%s{\"addr\":\"0x%08X\",\"samples\":%llu,\"share\":%.4f}", i ? "," : "", t.addr[best],
              (unsigned long long)t.cnt[best], share(t.cnt[best], t.total));
    }
    r.add("]");
    r.send();
}

void handle_perf(int id, const char *request)
{
    char cadence[512];
    const int n = psx_video_telemetry_cadence_json(json_get_int(request, "window_ms", 0),
                                                   json_get_int(request, "reset", 0), cadence, sizeof cadence);
    DebugReply r;
    if (!r.begin(id, 768)) return;
    // The cadence text is a run of members without a leading comma, so the comma is added here,
    // and an empty result adds nothing.
    if (n > 0) r.add(",%s", cadence);
    r.send();
}

void handle_host_span_ring(int id, const char *request)
{
    const int64_t from = json_get_int(request, "from", -1);
    int n = json_get_int(request, "n", 4096);
    if (n < 1) n = 1;
    if (n > 65536) n = 65536;
    const uint64_t total = host_span_total();
    // Spans below this sequence number have been overwritten; before the ring first fills it is 0.
    const uint64_t oldest = total > HOST_SPAN_RING ? total - HOST_SPAN_RING : 0;
    const size_t cap = size_t(n) * 96 + 160;
    DebugReply r;
    if (!r.begin(id, cap)) return;
    r.add(",\"total\":%llu,\"oldest\":%llu,\"now_us\":%llu,\"events\":[", (unsigned long long)total,
          (unsigned long long)oldest, (unsigned long long)host_clock_us());
    // A missing, negative or outdated "from" starts at the oldest span still held. One at or past
    // the total gives an empty list, so a client can poll with the last sequence it saw plus one.
    uint64_t seq = from < 0 || uint64_t(from) < oldest ? oldest : uint64_t(from);
    int listed = 0;
    // The 128 bytes kept back leave room for one more event and the closing bracket, so the list
    // may end before n events.
    for (; seq < total && listed < n && r.size() + 128 < cap; seq++) {
        HostSpan sp;
        // A span that cannot be fetched is skipped without counting towards n. The sequence number
        // printed with each event lets the client notice the gap.
        if (!host_span_get(seq, &sp)) continue;
        r.add("%s[%llu,", listed ? "," : "", (unsigned long long)seq);
        r.add_string(host_span_kind_name(sp.kind));
        r.add(",%llu,%u,%u,%u,%u]", (unsigned long long)sp.start_us, sp.dur_us, sp.frame,
              sp.on_emu_thread ? 1u : 0u, sp.value);
        listed++;
    }
    r.add("]");
    r.send();
}

void handle_host_launch_timings(int id, const char *request)
{
    int count = json_get_int(request, "count", 256);
    if (count < 1) count = 1;
    if (count > 256) count = 256;
    std::string line;
    try {
        // The returned text is already a whole reply line with the id in it, so it is sent
        // directly and not through DebugReply.
        line = host_launch_timing_json(id, count);
    } catch (const std::bad_alloc &) {
        return debug_server_send_error(id, "alloc failed");
    }
    debug_server_send_line(line.c_str());
}

void handle_host_profile(int id, const char *)
{
    // No host PC sampler is built: the reply says so with empty lists.
    DebugReply r;
    if (!r.begin(id, 512)) return;
    r.add(",\"supported\":%d,\"seq\":%llu,\"image_base\":\"0x%llX\",\"samples\":0,\"unbinned\":0,"
          "\"top\":[],\"modules\":[]",
          host_sampler_supported(), (unsigned long long)host_sampler_seq(),
          (unsigned long long)(uintptr_t)host_sampler_image_base());
    r.send();
}

}  // extern "C"

namespace {

// Chooses which address of a sample the weights are grouped by. Any letter without its own case,
// such as the "f" of "fn", groups by the function.
uint32_t gcp_key(const GuestCycleSample &s, char key)
{
    switch (key) {
    case 'b': return s.block;
    case 'r': return s.ra;
    case 'n': return s.native;
    case 'd': return s.disp;
    default: return s.fn;
    }
}

}  // namespace

// Replies in one of three forms: "path" writes the samples to a CSV file, "key" groups them by
// address, and neither gives just the ring's summary. If both are sent, "path" wins, since its
// branch returns.
extern "C" void handle_gcp_ring(int id, const char *request)
{
    int64_t frame_lo = json_get_int(request, "frame_lo", 0);
    if (frame_lo < 0) frame_lo = 0;
    const int64_t frame_hi_in = json_get_int(request, "frame_hi", -1);
    // Both frame limits are inclusive, and a negative "frame_hi" means no upper limit.
    const uint32_t lo = uint32_t(frame_lo), hi = frame_hi_in < 0 ? 0xFFFFFFFFu : uint32_t(frame_hi_in);
    char path[512] = "", key[16] = "";
    debug_member_text(request, "path", path, sizeof path);
    debug_member_text(request, "key", key, sizeof key);
    int top = json_get_int(request, "top", 32);
    if (top < 1) top = 1;
    if (top > 256) top = 256;

    const uint64_t total = guest_cycle_profile_total(), oldest = guest_cycle_profile_oldest();
    GuestCycleSample first{}, last{};
    // The comparison comes first so that total - 1 is not computed for an empty ring, where it
    // would wrap. If either end cannot be read, the frames and cycles are reported as 0.
    const bool any = total > oldest && guest_cycle_profile_get(oldest, &first) &&
                     guest_cycle_profile_get(total - 1, &last);
    DebugReply r;
    if (!r.begin(id, 32768)) return;
    r.add(",\"period\":%u,\"total\":%llu,\"capacity\":%u,\"oldest_frame\":%u,\"newest_frame\":%u,"
          "\"oldest_cycle\":%llu,\"newest_cycle\":%llu",
          guest_cycle_profile_period(), (unsigned long long)total, guest_cycle_profile_capacity(),
          any ? first.frame : 0u, any ? last.frame : 0u, (unsigned long long)(any ? first.cycle : 0),
          (unsigned long long)(any ? last.cycle : 0));
    if (path[0]) {
        std::string csv;
        uint64_t rows = 0, weight = 0;
        try {
            guest_cycle_profile_csv(&csv, lo, hi, &rows, &weight);
        } catch (const std::bad_alloc &) {
            return debug_server_send_error(id, "oom");
        }
        const DebugOutResult w = debug_out_write(nullptr, path, csv.data(), csv.size());
        if (w == DebugOutResult::bad_name || w == DebugOutResult::exists)
            return debug_server_send_error(id, debug_out_result_text(w));
        if (w != DebugOutResult::written) return debug_server_send_error(id, "cannot open path");
        r.add(",\"rows\":%llu,\"weight\":%llu", (unsigned long long)rows, (unsigned long long)weight);
        return r.send();
    }
    if (key[0]) {
        constexpr unsigned kSlots = 16384;
        // Has a flag for used slots, unlike HotTable, so that a sample whose chosen address is 0
        // can be grouped too.
        struct Slot {
            uint32_t addr;
            bool used;
            uint64_t weight;
        };
        std::vector<Slot> slots;
        try {
            slots.assign(kSlots, Slot{0, false, 0});
        } catch (const std::bad_alloc &) {
            return debug_server_send_error(id, "oom");
        }
        uint64_t rows = 0, weight = 0, drops = 0;
        for (uint64_t n = oldest; n < total; n++) {
            GuestCycleSample s;
            if (!guest_cycle_profile_get(n, &s) || s.frame < lo || s.frame > hi) continue;
            rows++;
            weight += s.weight;
            const uint32_t v = gcp_key(s, key[0]);
            const uint32_t h = (v / 4u) * 0x9E3779B1u;
            bool placed = false;
            for (unsigned k = 0; k < 64 && !placed; k++) {
                Slot &sl = slots[(h + k) % kSlots];
                // A free slot is claimed with weight 0 and then matches the test below, so new and
                // known addresses add their weight in the same place.
                if (!sl.used) sl = Slot{v, true, 0};
                if (sl.addr == v) {
                    sl.weight += s.weight;
                    placed = true;
                }
            }
            // After 64 occupied slots the weight goes to "drops". It has already been added to the
            // total weight, so the printed shares are fractions of everything in the frame range.
            if (!placed) drops += s.weight;
        }
        r.add(",\"key\":");
        r.add_string(key);
        r.add(",\"rows\":%llu,\"weight\":%llu,\"drops\":%llu,\"top\":[", (unsigned long long)rows,
              (unsigned long long)weight, (unsigned long long)drops);
        for (int i = 0; i < top; i++) {
            int best = -1;
            for (unsigned s = 0; s < kSlots; s++)
                if (slots[s].used && (best < 0 || slots[s].weight > slots[size_t(best)].weight)) best = int(s);
            if (best < 0) break;
            Slot &b = slots[size_t(best)];
            r.add("%s{\"addr\":\"0x%08X\",\"weight\":%llu,\"share\":%.4f}", i ? "," : "", b.addr,
                  (unsigned long long)b.weight, share(b.weight, weight));
            // Clearing the flag takes the entry out of the next scan. That is possible because the
            // table is local to this request and is not probed again.
            b.used = false;
        }
        r.add("]");
    }
    r.send();
}
