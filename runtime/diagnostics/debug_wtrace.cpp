// The write watch's state and recorder: the rings and tables the server
// starts with, the pages they put into the store watch, and the bus's write
// check that fills the rings and the boot log.
#include "diagnostics/debug_wtrace.h"

#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "config/psx_switches.h"
#include "core/diag_sink.h"
#include "core/dirty_ram.h"
#include "core/dma.h"
#include "core/title.h"
#include "diagnostics/debug_server.h"
#include "psx_dispatch.h"
#include "psx_memory.h"

DebugWtraceState g_debug_wtrace;

namespace {

// The title's write-trace ranges the server starts with.
constexpr DebugRange kBuiltinRanges[] = {
    {0x00079EB0u, 0x00079EC0u}, {0x00079DF0u, 0x00079E04u}, {0x0000E044u, 0x0000E054u}, {0x00066940u, 0x00066954u},
    {0x001B6810u, 0x001B6830u}, {0x00007514u, 0x00007518u}, {0x00007528u, 0x00007530u}, {0x0000755Au, 0x0000755Cu},
    {0x00007520u, 0x00007524u}, {0x000074A4u, 0x000074A8u}, {0x000075C0u, 0x000075C8u}, {0x000074B8u, 0x000074C0u},
    {0x000072F0u, 0x000072F4u}, {0x0000B9D0u, 0x0000B9F0u}, {0x00066BC0u, 0x00066BD0u}, {0x00097420u, 0x00097430u},
    {0x000B4E2Cu, 0x000B4E40u}, {0x000B4E50u, 0x000B4E68u}, {0x000B4ECCu, 0x000B4ED4u}, {0x000E3880u, 0x000E3888u},
    {0x0013AF50u, 0x0013AF60u}, {0x00007260u, 0x00007270u},
};
// The boot log's and transition ring's own range: the title's watched word.
constexpr DebugRange kBootRange = {PSX_TITLE_WATCHED_WORD, PSX_TITLE_WATCHED_WORD + 4u};

uint32_t watched_pages[DIRTY_RAM_BITMAP_WORDS];

// A fresh zero-filled ring: a new allocation of this size comes as untouched
// zero pages, where clearing the old one would touch every page.
template <typename T>
T *ring_alloc(T *ring, size_t n)
{
    free(ring);
    return static_cast<T *>(calloc(n, sizeof(T)));
}

bool overlaps(const DebugRange *r, int n, uint32_t lo, uint32_t hi)
{
    for (int i = 0; i < n; i++)
        if (r[i].lo < r[i].hi && lo < r[i].hi && r[i].lo < hi) return true;
    return false;
}

void mark_pages(uint32_t lo, uint32_t hi)
{
    // RAM and its mirrors below 8 MiB; a range elsewhere never meets a RAM store
    if (lo >= hi || lo >= 0x00800000u) return;
    if (hi > 0x00800000u) hi = 0x00800000u;
    if (hi - lo >= g_psx_ram_size) {
        lo = 0;
        hi = g_psx_ram_size;
    }
    for (uint32_t a = lo & ~0xFFFu; a < hi; a += 0x1000u) {
        const uint32_t page = (a & g_psx_ram_mask) >> DIRTY_RAM_PAGE_SHIFT;
        watched_pages[page >> 5] |= 1u << (page & 31u);
    }
}

bool page_watched(uint32_t offset)
{
    const uint32_t page = offset >> DIRTY_RAM_PAGE_SHIFT;
    return (watched_pages[page >> 5] >> (page & 31u)) & 1u;
}

uint32_t ram_value(uint32_t offset, uint32_t width)
{
    uint32_t v = 0;
    memcpy(&v, g_psx_ram + offset, width);
    return v;
}

// A guest stack word, 0 when sp is not in RAM.
uint32_t stack_word(uint32_t sp, uint32_t off)
{
    const uint32_t a = sp + off;
    if (a >= 0xC0000000u || (a & 0x1F800000u) != 0) return 0;
    return ram_value(a & g_psx_ram_mask & ~3u, 4);
}

bool hex_pair(const char *&p, DebugRange *out)
{
    char *end = nullptr;
    if (!isxdigit((unsigned char)*p) && !(p[0] == '0' && (p[1] == 'x' || p[1] == 'X'))) return false;
    const unsigned long lo = strtoul(p, &end, 16);
    if (end == p || *end != '-') return false;
    p = end + 1;
    if (!isxdigit((unsigned char)*p) && !(p[0] == '0' && (p[1] == 'x' || p[1] == 'X'))) return false;
    const unsigned long hi = strtoul(p, &end, 16);
    if (end == p) return false;
    p = end;
    out->lo = uint32_t(lo) & 0x1FFFFFFFu;
    out->hi = uint32_t(hi) & 0x1FFFFFFFu;
    return out->lo < out->hi;
}

}  // namespace

extern "C" {

int debug_wtrace_parse_ranges(const char *text, DebugRange *out, int room, char *error, unsigned error_size)
{
    if (error_size) error[0] = 0;
    int n = 0;
    const char *p = text ? text : "";
    for (;;) {
        while (*p == ',' || *p == ';' || *p == ' ' || *p == '\t') p++;
        if (!*p) return n;
        DebugRange r;
        if (!hex_pair(p, &r) || (*p && !strchr(",; \t", *p))) {
            snprintf(error, error_size, "range %d: expected hex lo-hi", n + 1);
            return -1;
        }
        if (n == room) {
            snprintf(error, error_size, "range %d: more than %d ranges", n + 1, room);
            return -1;
        }
        out[n++] = r;
    }
}

void debug_wtrace_start(void)
{
    DebugWtraceState &t = g_debug_wtrace;
    t.ring = ring_alloc(t.ring, DEBUG_WTRACE_RING);
    t.all = ring_alloc(t.all, DEBUG_WTRACE_ALL_RING);
    t.trans = ring_alloc(t.trans, DEBUG_WTRACE_TRANS_RING);
    t.boot = ring_alloc(t.boot, DEBUG_WTRACE_BOOT_LOG);
    t.seq = t.all_seq = t.trans_seq = t.boot_total = 0;
    t.head = t.all_head = t.boot_count = 0;
    memset(t.watch, 0, sizeof t.watch);
    memset(t.ranges, 0, sizeof t.ranges);
    memcpy(t.ranges, kBuiltinRanges, sizeof kBuiltinRanges);
    t.range_count = int(sizeof kBuiltinRanges / sizeof kBuiltinRanges[0]);
    t.boot_ranges[0] = kBootRange;
    const int n = debug_wtrace_parse_ranges(psx_switch_text(PSX_SW_WTRACE_BOOT_RANGES), t.boot_ranges + 1,
                                            int(DEBUG_WTRACE_BOOT_RANGES) - 1, t.env_error, sizeof t.env_error);
    t.env_ranges = n < 0 ? 0 : n;
    t.boot_range_count = 1 + t.env_ranges;
    debug_wtrace_rewatch();
}

void debug_wtrace_stop(void)
{
    memset(watched_pages, 0, sizeof watched_pages);
    dirty_ram_debug_watch_set(nullptr);
}

void debug_wtrace_rewatch(void)
{
    const DebugWtraceState &t = g_debug_wtrace;
    memset(watched_pages, 0, sizeof watched_pages);
    for (const DebugWatchpoint &w : t.watch)
        if (w.active) mark_pages(w.addr & 0x1FFFFFFFu, (w.addr & 0x1FFFFFFFu) + 1);
    for (int i = 0; i < t.range_count; i++) mark_pages(t.ranges[i].lo, t.ranges[i].hi);
    for (int i = 0; i < t.boot_range_count; i++) mark_pages(t.boot_ranges[i].lo, t.boot_ranges[i].hi);
    uint32_t any = 0;
    for (uint32_t w : watched_pages) any |= w;
    const bool armed = any != 0 && t.ring && t.all && t.trans && t.boot;
    dirty_ram_debug_watch_set(armed ? watched_pages : nullptr);
}

void debug_server_trace_write_check(uint32_t offset, uint32_t value, uint32_t width)
{
    DebugWtraceState &t = g_debug_wtrace;
    if (!t.ring || !t.all || !t.trans || !t.boot || !page_watched(offset)) return;
    if (width < 4) value &= (1u << (8 * width)) - 1u;
    const uint32_t old = ram_value(offset, width), end = offset + width;
    const uint32_t frame = uint32_t(s_frame_count);
    const bool dma = g_dma_exec_depth > 0;
    const uint32_t pc = dma && g_dma_initiator_pc ? g_dma_initiator_pc : g_debug_last_store_pc;
    uint32_t gpr[32] = {};
    uint32_t cpu_pc = 0;
    if (const CPUState *c = debug_cpu_ptr) {
        memcpy(gpr, c->gpr, sizeof gpr);
        cpu_pc = c->pc;
    }

    DebugWriteAll &a = t.all[t.all_head];
    a = DebugWriteAll{t.all_seq++, offset, value, pc, gpr[31], frame, uint8_t(width)};
    t.all_head = uint32_t(t.all_seq % DEBUG_WTRACE_ALL_RING);

    bool ranged = overlaps(t.ranges, t.range_count, offset, end);
    for (const DebugWatchpoint &w : t.watch) {
        const uint32_t at = w.addr & 0x1FFFFFFFu;
        if (w.active && at < 0x00800000u && (at & g_psx_ram_mask) >= offset && (at & g_psx_ram_mask) < end)
            ranged = true;
    }
    const bool boot = overlaps(t.boot_ranges, t.boot_range_count, offset, end);
    if (!ranged && !boot) return;
    const DebugWriteRecord rec = {
        0,       offset,  old,     value,   gpr[31], g_debug_current_func_addr, pc, cpu_pc, gpr[29], gpr[2],  gpr[3],
        gpr[4],  gpr[5],  gpr[6],  gpr[7],  gpr[8],  gpr[9], gpr[16], gpr[17], gpr[18], gpr[19], gpr[20], gpr[21],
        frame,   uint8_t(width),   int8_t(dma ? g_dma_cur_ch : -1),
    };
    if (ranged) {
        DebugWriteRecord &r = t.ring[t.head];
        r = rec;
        r.seq = t.seq++;
        t.head = uint32_t(t.seq % DEBUG_WTRACE_RING);
    }
    if (!boot) return;
    t.boot_total++;
    if (t.boot_count < DEBUG_WTRACE_BOOT_LOG) {
        DebugWriteRecord &r = t.boot[t.boot_count++];
        r = rec;
        r.seq = t.boot_total - 1;
    }
    // the transition ring keeps only stores that change the value
    if (old == value) return;
    DebugWriteTrans &x = t.trans[t.trans_seq % DEBUG_WTRACE_TRANS_RING];
    x = DebugWriteTrans{t.trans_seq,
                        offset,
                        old,
                        value,
                        pc,
                        g_debug_current_func_addr,
                        gpr[31],
                        gpr[29],
                        gpr[16],
                        gpr[17],
                        gpr[18],
                        gpr[19],
                        stack_word(gpr[29], 0x20),
                        stack_word(gpr[29], 0x40),
                        frame,
                        uint8_t(width)};
    t.trans_seq++;
}

void debug_server_check_watchpoints(void)
{
    // event lines need a registered client, which the server never keeps
    if (debug_server_fmv_quiet() || !debug_server_is_connected()) return;
    for (DebugWatchpoint &w : g_debug_wtrace.watch) {
        if (!w.active) continue;
        const uint8_t now = psx_read_byte(w.addr);
        if (now == w.last) continue;
        debug_server_send_fmt("{\"event\":\"watchpoint\",\"addr\":\"0x%08X\",\"old\":\"0x%02X\",\"new\":\"0x%02X\","
                              "\"frame\":%llu}",
                              w.addr, w.last, now, (unsigned long long)s_frame_count);
        w.last = now;
    }
}

}  // extern "C"
