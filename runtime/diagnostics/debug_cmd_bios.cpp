// BIOS and kernel-call commands: the running BIOS image, the high-level BIOS
// layer's call ring, the kernel-call ring kept here, the guest's TTY output,
// the GPU's VRAM transfer histories and the VSync-query shortcut.
#include <stdio.h>
#include <string.h>

#include <vector>

#include "core/bios_hle.h"
#include "core/diag_sink.h"
#include "core/guest_tty.h"
#include "core/interrupts.h"
#include "core/load_accel.h"
#include "diagnostics/debug_cmd_families.h"
#include "diagnostics/debug_reply.h"
#include "diagnostics/debug_server.h"
#include "gpu/gpu_core.h"
#include "psx_dispatch.h"
#include "psx_memory.h"

namespace {

// Turns records of kernel activity into JSON replies for the debug server. psx_bioscall_record
// files a call twice in s_bc, once in a ring of recent calls and once in a table of counts per
// table and index pair, and handle_bioscall_dump reads whichever half the request asks for. The
// other handlers keep nothing here: they query the BIOS, TTY and GPU modules, and
// handle_vsync_query_hle can also change settings. A handler opens a DebugReply with a size and
// returns at once when begin fails.
constexpr uint32_t kRing = 65536, kSlots = 2048;

struct BiosCallRecord {
    uint64_t seq;
    uint32_t table, index, func, a0, a1, a2, a3, ra, current_func, frame;
    uint8_t in_exc;
};
// One slot of the count table. A count of zero marks the slot as free, so no separate used flag is
// kept.
struct BiosCallCount {
    uint32_t table, index;
    uint64_t count;
};
// Static storage starts zeroed, which is the valid empty state: no calls recorded and each slot
// free.
struct BiosCallState {
    BiosCallRecord ring[kRing];
    // Calls recorded so far, and the number the next call will get. It is not reduced to the ring
    // size, so readers can tell how much has been overwritten.
    uint64_t seq;
    BiosCallCount unique[kSlots];
    uint32_t unique_count;
};
BiosCallState s_bc;

}  // namespace

extern "C" {

// Returns the slot of the count table that holds this pair, or -1 when the table has no room for a
// new pair. The call enters the ring in both cases.
int psx_bioscall_record(uint32_t table, uint32_t index, uint32_t func, uint32_t a0, uint32_t a1, uint32_t a2,
                        uint32_t a3, uint32_t ra)
{
    const uint64_t s = s_bc.seq++;
    // The ring overwrites its oldest record once full: call 65536 lands in cell 0, where call 0
    // was.
    s_bc.ring[s % kRing] = {s,  table, index, func, a0, a1, a2, a3, ra, g_debug_current_func_addr,
                            uint32_t(s_frame_count), uint8_t(psx_get_in_exception() ? 1 : 0)};
    // Start slot of the probe. For index 1 and table 0xA0 the product's low 11 bits are 433, table
    // >> 2 is 40, and 433 ^ 40 gives slot 409.
    const uint32_t home = ((index * 0x9E3779B1u) ^ (table >> 2)) % kSlots;
    // Linear probing that wraps past the last slot and visits each slot at most once, so a full
    // table still ends the loop.
    for (uint32_t k = 0; k < kSlots; k++) {
        const uint32_t i = (home + k) % kSlots;
        BiosCallCount &c = s_bc.unique[i];
        // The count is tested first because a free slot holds zeros and would otherwise match
        // table 0, index 0.
        if (c.count && c.table == table && c.index == index) {
            c.count++;
            return int(i);
        }
        // Slots are not released, so a free one proves that the pair is not stored further along
        // and can be claimed here.
        if (!c.count) {
            c = {table, index, 1};
            s_bc.unique_count++;
            return int(i);
        }
    }
    return -1;
}

// Sets the built-in image description beside the checksum of the BIOS in memory; match is 1 when
// the two word sums agree.
void handle_bios_info(int id, const char *)
{
    const PsxBiosImage &b = psx_bios_image;
    const uint32_t loaded = memory_get_bios_checksum();
    DebugReply r;
    if (!r.begin(id, 1024)) return;
    r.add(",\"image_id\":");
    r.add_string(b.image_id ? b.image_id : "");
    r.add(",\"sha256\":");
    r.add_string(b.sha256 ? b.sha256 : "");
    r.add(",\"crc32\":\"%08X\",\"size\":%u,\"bundled\":%d,\"kbless_ram_lo\":\"0x%X\",\"kbless_ram_hi\":\"0x%X\","
          "\"kbless_rom_off\":\"0x%X\",\"shell_entry_phys\":\"0x%X\",\"deliver_event_ret\":\"0x%X\","
          "\"image_wordsum\":\"%08X\",\"loaded_wordsum\":\"%08X\",\"match\":%d",
          b.crc32, b.size, int(b.bundled), b.kbless_ram_lo, b.kbless_ram_hi, b.kbless_rom_off, b.shell_entry_phys,
          b.deliver_event_ret, b.image_wordsum, loaded, b.image_wordsum == loaded ? 1 : 0);
    r.send();
}

// With a tail below 1 this lists the count table in slot order, otherwise the last calls from
// oldest to newest. The index and table filters apply to both forms.
void handle_bioscall_dump(int id, const char *request)
{
    const int tail = json_get_int(request, "tail", 0);
    const int index = json_get_int(request, "index", -1);
    uint64_t table = 0;
    // Presence is kept apart from the value because table 0 is a legal filter; a negative index,
    // by contrast, means no filter.
    const bool has_table = debug_member_u64(request, "table", &table);
    DebugReply r;
    if (!r.begin(id, 2u << 20)) return;
    const auto matches = [&](uint32_t t, uint32_t i) {
        return (index < 0 || i == uint32_t(index)) && (!has_table || t == uint32_t(table));
    };
    if (tail < 1) {
        r.add(",\"total\":%llu,\"unique\":%u,\"counts\":[", (unsigned long long)s_bc.seq, s_bc.unique_count);
        bool first = true;
        // Stops 256 bytes short of the 2 MiB given to begin, which leaves room for one more entry
        // and the closing text.
        for (uint32_t i = 0; i < kSlots && r.size() <= 2096896; i++) {
            const BiosCallCount &c = s_bc.unique[i];
            if (!c.count || !matches(c.table, c.index)) continue;
            r.add("%s{\"table\":\"0x%08X\",\"index\":%u,\"count\":%llu}", first ? "" : ",", c.table, c.index,
                  (unsigned long long)c.count);
            first = false;
        }
    } else {
        uint64_t n = uint64_t(tail);
        // Limits the window to what the ring still holds. With 70000 calls recorded, a tail of
        // 100000 becomes 65536 and the walk starts at call 4464; with 10 calls it becomes 10.
        if (n > kRing) n = kRing;
        if (n > s_bc.seq) n = s_bc.seq;
        r.add(",\"total\":%llu,\"tail\":%llu,\"entries\":[", (unsigned long long)s_bc.seq, (unsigned long long)n);
        bool first = true;
        for (uint64_t s = s_bc.seq - n; s < s_bc.seq && r.size() <= 2096640; s++) {
            const BiosCallRecord &e = s_bc.ring[s % kRing];
            // Filtering happens inside the window, so fewer entries than the reported tail can
            // appear.
            if (!matches(e.table, e.index)) continue;
            r.add("%s{\"seq\":%llu,\"table\":\"0x%08X\",\"index\":%u,\"func\":\"0x%08X\",\"a0\":\"0x%08X\","
                  "\"a1\":\"0x%08X\",\"a2\":\"0x%08X\",\"a3\":\"0x%08X\",\"ra\":\"0x%08X\",\"current_func\":\"0x%08X\","
                  "\"in_exc\":%u,\"frame\":%u}",
                  first ? "" : ",", (unsigned long long)e.seq, e.table, e.index, e.func, e.a0, e.a1, e.a2, e.a3, e.ra,
                  e.current_func, unsigned(e.in_exc), e.frame);
            first = false;
        }
    }
    r.add("]");
    r.send();
}

// A tail below 1 asks for the layer's status only. Otherwise entries are listed in sequence order,
// and a non-negative since replaces the tail as the start of the window.
void handle_hle_dump(int id, const char *request)
{
    const int tail = json_get_int(request, "tail", 0);
    const uint64_t total = psx_hle_ring_seq();
    if (tail < 1) {
        DebugReply r;
        if (!r.begin(id, 256)) return;
        r.add(",\"backend\":");
        r.add_string(psx_bios_hle_backend_name());
        r.add(",\"boot_skip\":%d,\"boot_turbo_active\":%d,\"total\":%llu", psx_bios_hle_boot_skip_enabled(),
              psx_bios_hle_boot_turbo_active(), (unsigned long long)total);
        return r.send();
    }
    const int fn = json_get_int(request, "fn", -1), route = json_get_int(request, "route", -1);
    const int64_t since = json_get_int(request, "since", -1);
    constexpr uint64_t kHleRing = 16384;
    constexpr size_t kCap = 8u << 20;
    uint64_t start;
    if (since >= 0) {
        start = uint64_t(since);
        // A start older than the last 16384 entries is moved up: total 20000 and since 100 start
        // at 3616. Testing total first keeps the unsigned subtraction from wrapping. A since at or
        // beyond total gives an empty list.
        if (total > kHleRing && start < total - kHleRing) start = total - kHleRing;
    } else {
        uint64_t n = uint64_t(tail);
        if (n > kHleRing) n = kHleRing;
        if (n > total) n = total;
        start = total - n;
    }
    DebugReply r;
    if (!r.begin(id, kCap)) return;
    r.add(",\"total\":%llu,\"start\":%llu,\"entries\":[", (unsigned long long)total, (unsigned long long)start);
    int truncated = 0;
    bool first = true;
    char line[768];
    for (uint64_t s = start; s < total; s++) {
        const PsxHleRingEntry *e = psx_hle_ring_entry(s);
        if (!e || (fn >= 0 && e->function != uint32_t(fn)) || (route >= 0 && e->kind != uint32_t(route))) continue;
        // The entry is formatted apart from the reply so that its length is known before it is
        // appended, and the reply is never cut in the middle of an entry.
        const int n = snprintf(line, sizeof line,
                               "%s{\"seq\":%llu,\"cycle\":%llu,\"cycle_last\":%llu,\"vec\":\"0x%X\",\"fn\":\"0x%02X\","
                               "\"a0\":\"0x%08X\",\"a1\":\"0x%08X\",\"a2\":\"0x%08X\",\"a3\":\"0x%08X\",\"ra\":\"0x%08X\","
                               "\"v0\":\"0x%08X\",\"repeat\":%u,\"tcb\":\"0x%08X\",\"exc\":%u,\"route\":%u}",
                               first ? "" : ",", (unsigned long long)e->seq, (unsigned long long)e->first_cycle,
                               (unsigned long long)e->last_cycle, e->table, e->function, e->args[0], e->args[1],
                               e->args[2], e->args[3], e->ra, e->result, e->repeat, e->thread, e->in_exception,
                               e->kind);
        // Keeps 512 bytes of the 8 MiB for the closing text; truncated tells the client that
        // matching entries may be left out.
        if (r.size() + size_t(n) > 8388096) {
            truncated = 1;
            break;
        }
        r.text.append(line, size_t(n));
        first = false;
    }
    r.add("],\"truncated\":%d", truncated);
    r.send();
}

// The text is sent as hexadecimal digits, so control characters and non-ASCII bytes need no JSON
// escaping.
void handle_guest_tty_dump(int id, const char *request)
{
    int tail = json_get_int(request, "tail", 4096);
    if (tail < 0) tail = 0;
    if (tail > 65536) tail = 65536;
    std::vector<char> bytes(size_t(tail) + 1);
    uint64_t total = 0;
    // A tail of 0 still calls the snapshot, with no buffer, to learn the total; the comma
    // expression then makes the length 0.
    const size_t n = tail ? psx_guest_tty_snapshot(bytes.data(), size_t(tail), &total)
                          : (psx_guest_tty_snapshot(nullptr, 0, &total), 0);
    DebugReply r;
    if (!r.begin(id, n * 2 + 256)) return;
    r.add(",\"total\":%llu,\"tail\":%zu,\"hex\":\"", (unsigned long long)total, n);
    static const char kHex[] = "0123456789abcdef";
    for (size_t i = 0; i < n; i++) {
        const unsigned char b = static_cast<unsigned char>(bytes[i]);
        r.text += kHex[b >> 4];
        r.text += kHex[b & 15];
    }
    r.add("\"");
    r.send();
}

void handle_c0_history(int id, const char *)
{
    const int count = gpu_get_c0_count();
    DebugReply r;
    if (!r.begin(id, 64u << 10)) return;
    r.add(",\"count\":%d,\"total\":%llu,\"reads\":[", count, (unsigned long long)gpu_get_c0_total());
    // Stops near the 64 KiB given to begin, so count can be larger than the number of reads
    // listed.
    for (int i = 0; i < count && r.size() < 65236; i++) {
        uint16_t x = 0, y = 0, w = 0, h = 0;
        uint32_t func = 0, sp = 0, s1 = 0, w0 = 0, w1 = 0, words = 0;
        gpu_get_c0_history(i, &x, &y, &w, &h, &func, &sp, &s1, &w0, &w1, &words);
        // Coordinates and sizes are shown as signed 16-bit values, so 0xFFFF prints as -1;
        // handle_a0_history prints the same kind of fields unsigned.
        r.add("%s{\"i\":%d,\"frame\":%u,\"x\":%d,\"y\":%d,\"w\":%d,\"h\":%d,\"func\":\"0x%08X\",\"sp\":\"0x%08X\","
              "\"s1\":\"0x%08X\",\"fw0\":\"0x%08X\",\"fw1\":\"0x%08X\",\"reads\":%d}",
              i ? "," : "", i, gpu_get_c0_frame(i), int16_t(x), int16_t(y), int16_t(w), int16_t(h), func, sp, s1, w0,
              w1, int(words));
    }
    r.add("]");
    r.send();
}

void handle_a0_history(int id, const char *)
{
    const int count = gpu_get_a0_count();
    DebugReply r;
    if (!r.begin(id, 64u << 10, "OOM")) return;
    r.add(",\"count\":%d,\"uploads\":[", count);
    for (int i = 0; i < count && r.size() < 65036; i++) {
        uint16_t x = 0, y = 0, w = 0, h = 0;
        uint32_t w0 = 0, w1 = 0, words = 0, func = 0, sp = 0, ra = 0, s1 = 0, s2 = 0, a0 = 0, a1 = 0, frame = 0;
        uint32_t stk[10] = {0};
        // Three getters with the same index supply the parts of one upload record.
        gpu_get_a0_history(i, &x, &y, &w, &h, &w0, &w1, &words);
        gpu_get_a0_extra(i, &func, &sp, &ra, &s1, stk);
        gpu_get_a0_src(i, &s2, &a0, &a1, &frame);
        r.add("%s{\"i\":%d,\"x\":%u,\"y\":%u,\"w\":%u,\"h\":%u,\"fw0\":\"0x%08X\",\"fw1\":\"0x%08X\",\"words\":%u,"
              "\"func\":\"0x%08X\",\"sp\":\"0x%08X\",\"ra\":\"0x%08X\",\"s1\":\"0x%08X\",\"s2\":\"0x%08X\","
              "\"a0\":\"0x%08X\",\"a1\":\"0x%08X\",\"frame\":%u,\"stk\":[",
              i ? "," : "", i, x, y, w, h, w0, w1, words, func, sp, ra, s1, s2, a0, a1, frame);
        for (int k = 0; k < 10; k++) r.add("%s\"0x%08X\"", k ? "," : "", stk[k]);
        r.add("]}");
    }
    r.add("]");
    r.send();
}

void handle_vsync_query_hle(int id, const char *request)
{
    const int en = json_get_int(request, "enable", -1), hz = json_get_int(request, "horizon", -1),
              ex = json_get_int(request, "extra", -1);
    // Only 0 and 1 change a switch; the default of -1 leaves it alone. The statistics are read
    // after the setters, so they follow the change.
    if (en == 0 || en == 1) psx_vsync_query_hle_set_enabled(en);
    if (hz == 0 || hz == 1) psx_vsync_query_hle_set_horizon_enabled(hz);
    if (ex == 0 || ex == 1) psx_vsync_query_hle_set_extra_horizon_enabled(ex);
    char stats[4096] = "";
    psx_vsync_query_hle_stats_json(stats, sizeof stats);
    debug_reply_members(id, stats);
}

}  // extern "C"
