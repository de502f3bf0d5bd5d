// GPU DMA handing the GPU runs of words against the same transfers word by
// word: random linked lists (nodes of every size, empty nodes, packets split
// across nodes, uploads, polylines, settings between packets) and blocks,
// walked on the real bus and clock with a device event every few cycles,
// must leave the same VRAM, census, GP0 state and counters, GPUSTAT, DMA
// registers, interrupt state and cycle count, make the same calls on the
// GPU row, and show every event the same picture of the GPU and the walk.
#include <gtest/gtest.h>
#include <string.h>

#include <algorithm>
#include <random>
#include <vector>

#include "cg_harness.h"
#include "core/clock_rows.h"
#include "core/device_rows.h"
#include "core/diag_sink.h"
#include "core/dma.h"
#include "core/interrupts.h"
#include "gpu/gpu_core.h"
#include "gpu/gpu_internal.h"
#include "gpu/gpu_vram.h"
#include "gpu/gpu_ws_state.h"
#include "gpu/sw_renderer.h"
#include "psx_guest_clock.h"
#include "psx_memory.h"
#include "psx_timing.h"

namespace {

// A device of its own at a free clock position: an event every `period`
// cycles, at which it notes what the GPU has received and drawn.
constexpr uint32_t kObserverPosition = 7;
uint32_t g_period;
uint32_t g_to_event;
std::vector<uint64_t> g_seen;
uint64_t g_census_first;  // the census's count when the run began

uint64_t fingerprint() {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
    mix(g_gpu_gp0_words);
    mix((uint64_t)gpu::fifo.gp0_state);
    mix((uint64_t)gpu::fifo.gp0_words_collected);
    mix(gpu_ws_census_seq() - g_census_first);
    mix(gpu::fifo.gp0_draw_count);
    for (int y = 0; y < 160; ++y)
        for (int x = 0; x < 320; x += 4) mix((uint64_t)vram[y * 1024 + x] | (uint64_t)vram[y * 1024 + x + 2] << 16);
    return h;
}

// The walk's calls on the GPU row (headers, node checks, nodes), in order,
// passed on to the installed row.
const PsxGpuRow* g_gpu_row;
std::vector<uint32_t> g_row_calls;
void note_row(uint32_t kind, uint32_t a, uint32_t v) { g_row_calls.insert(g_row_calls.end(), {kind, a, v}); }
void row_header(uint32_t a, uint32_t h) {
    note_row(1, a, h);
    g_gpu_row->list_validate_header(a, h);
}
void row_check(uint32_t a, uint32_t n) {
    note_row(2, a, n);
    g_gpu_row->list_validate_node(a, n);
}
void row_node(uint32_t a, uint32_t n) {
    note_row(3, a, n);
    g_gpu_row->list_node(a, n);
}
// the three in one call, as a node read whole is handed over
void row_node_words(uint32_t a, uint32_t h, const uint32_t* words, uint32_t n) {
    note_row(1, a, h);
    note_row(2, a, n);
    note_row(3, a, n);
    g_gpu_row->list_node_words(a, h, words, n);
}
PsxGpuRow g_noting_row;

uint32_t observer_event() { return g_to_event; }
void observer_advance(uint32_t cycles) {
    while (cycles >= g_to_event) {
        cycles -= g_to_event;
        g_to_event = g_period;
        g_seen.push_back(fingerprint());
    }
    g_to_event -= cycles;
}
const PsxClockRow kObserver = {"observer", observer_event, nullptr, nullptr, observer_advance};

struct Result {
    std::vector<uint16_t> vram;
    std::vector<WsCensusRecord> census;
    std::vector<uint32_t> gp0;  // state, buffer, counters
    std::vector<uint32_t> regs; // DMA, GPUSTAT, interrupts
    uint64_t cycles = 0;
    std::vector<uint64_t> seen;
    std::vector<uint32_t> row_calls;
};

// Packet words of one random packet; coordinates inside x 0..319, y 0..159.
void random_packet(std::mt19937& rng, std::vector<uint32_t>& out) {
    auto r = [&](uint32_t n) { return (uint32_t)(rng() % n); };
    auto xy = [&] { return (r(160) << 16) | r(320); };
    auto uv = [&](uint32_t hi) { return (hi << 16) | (r(64) << 8) | r(64); };
    const uint32_t clut = ((300u << 6) | (704u / 16)) << 16, page = (10u | (r(3) << 7)) << 16;
    const uint32_t colour = r(0x1000000), semi = r(2) << 25;
    switch (r(14)) {
    case 0: out.insert(out.end(), {0x20000000u | semi | colour, xy(), xy(), xy()}); break;
    case 1: out.insert(out.end(), {0x30000000u | semi | colour, xy(), r(0x1000000), xy(), r(0x1000000), xy()}); break;
    case 2:
        out.insert(out.end(), {0x24000000u | semi | colour, xy(), uv(clut >> 16), xy(), uv(page >> 16), xy(), uv(0)});
        break;
    case 3:
        out.insert(out.end(), {0x34000000u | semi | colour, xy(), uv(clut >> 16), r(0x1000000), xy(), uv(page >> 16),
                               r(0x1000000), xy(), uv(0)});
        break;
    case 4: out.insert(out.end(), {0x28000000u | colour, xy(), xy(), xy(), xy()}); break;
    case 5: out.insert(out.end(), {0x2C000000u | colour, xy(), uv(clut >> 16), xy(), uv(page >> 16), xy(), 0, xy(), 0}); break;
    case 6: out.insert(out.end(), {0x7C000000u | colour, xy(), uv(clut >> 16)}); break;
    case 7: out.insert(out.end(), {0x64000000u | colour, xy(), uv(clut >> 16), (r(32) << 16) | r(32)}); break;
    case 8: out.push_back(0xE1000000u | r(0x4000)); break;
    case 9: out.push_back(0xE5000000u | (r(32) << 11) | r(64)); break;
    case 10: out.insert(out.end(), {0x02000000u | colour, xy() & 0x00FF01F0u, (r(16) << 16) | r(64)}); break;
    case 11: {  // an upload of w x h pixels, an odd count among them
        const uint32_t w = 1 + r(9), h = 1 + r(4);
        out.insert(out.end(), {0xA0000000u, xy(), (h << 16) | w});
        for (uint32_t k = 0; k < (w * h + 1) / 2; ++k) out.push_back(rng());
        break;
    }
    case 12: out.insert(out.end(), {0x48000000u | colour, xy(), xy(), xy(), 0x55555555u}); break;
    default: out.push_back(0x00000000u); break;
    }
}

// The stream cut into nodes of 0-24 words at scattered RAM addresses.
uint32_t lay_out_list(std::mt19937& rng, const std::vector<uint32_t>& stream) {
    const uint32_t first = 0x20000u;
    uint32_t a = first;
    size_t at = 0;
    while (true) {
        uint32_t n = rng() % 4 == 0 ? 0 : rng() % 25;
        if (n > stream.size() - at) n = (uint32_t)(stream.size() - at);
        const bool last = at + n == stream.size() && rng() % 3 != 0;
        const uint32_t next = a + 4 * (n + 1) + 4 * (rng() % 16);
        psx_host_write_word(a, (n << 24) | (last ? 0xFFFFFFu : next));
        for (uint32_t k = 0; k < n; ++k) psx_host_write_word(a + 4 + 4 * k, stream[at + k]);
        at += n;
        if (last) return first;
        a = next;
    }
}

enum Kind { kList, kBlock, kBlockBack };

struct Transfer {
    uint32_t seed;
    Kind kind;
    uint32_t period;
};

Result run(const Transfer& t, bool runs) {
    CPUState ctx;
    cg_harness_reset_machine(ctx);
    gpu_init();
    sw_renderer_init(vram);
    gpu_ws_census_set(1);
    g_census_first = gpu_ws_census_seq();
    g_gpu_gp0_words = 0;
    gpu::fifo.gp0_draw_count = 0;
    memset(gpu::fifo.gp0_opcode_count, 0, sizeof gpu::fifo.gp0_opcode_count);
    dma_gpu_set_runs(runs ? 1 : 0);
    g_period = g_to_event = t.period;
    g_seen.clear();
    psx_clock_set_row(kObserverPosition, &kObserver);
    g_gpu_row = g_psx_gpu;
    g_noting_row = *g_psx_gpu;
    g_noting_row.list_validate_header = row_header;
    g_noting_row.list_validate_node = row_check;
    g_noting_row.list_node = row_node;
    g_noting_row.list_node_words = row_node_words;
    g_row_calls.clear();
    psx_set_gpu_row(&g_noting_row);

    std::mt19937 rng(t.seed);
    for (int y = 0; y < 512; ++y)
        for (int x = 640; x < 1024; ++x) vram[y * 1024 + x] = (uint16_t)rng();
    for (uint32_t w : {0xE3000000u, 0xE4000000u | 319u | (159u << 10), 0xE5000000u}) gpu_write_gp0(w);
    std::vector<uint32_t> stream;
    while (stream.size() < 400) random_packet(rng, stream);
    const uint64_t c0 = psx_get_cycle_count();
    psx_write_word(0x1F8010F0, 0x07654321 | 0x800);
    psx_write_word(0x1F8010F4, (1u << 23) | (1u << 18));
    if (t.kind == kList) {
        const uint32_t start = lay_out_list(rng, stream);
        psx_write_word(0x1F8010A0, start);
        psx_write_word(0x1F8010A4, 0);
        psx_write_word(0x1F8010A8, 0x01000401);
    } else {
        // blocks of 16 words; the stream padded with NOPs; stepping back,
        // laid out from the top down
        while (stream.size() % 16) stream.push_back(0);
        const bool back = t.kind == kBlockBack;
        const uint32_t top = 0x30000u + 4 * (uint32_t)(stream.size() - 1);
        for (size_t k = 0; k < stream.size(); ++k)
            psx_host_write_word(back ? top - 4 * (uint32_t)k : 0x30000u + 4 * (uint32_t)k, stream[k]);
        psx_write_word(0x1F8010A0, back ? top : 0x30000u);
        psx_write_word(0x1F8010A4, (uint32_t)(stream.size() / 16) << 16 | 16u);
        psx_write_word(0x1F8010A8, back ? 0x01000203u : 0x01000201u);
    }
    // the CPU goes on a while, the observer's events with it
    for (int k = 0; k < 64; ++k) psx_cyc_charge(7);
    psx_cyc_batch_flush();

    Result r;
    r.cycles = psx_get_cycle_count() - c0;
    r.vram.assign(vram, vram + 1024 * 512);
    // this run's records: the ring keeps the latest
    const uint64_t seq = gpu_ws_census_seq(), kept = std::min<uint64_t>(seq, WS_CENSUS_RECORDS);
    WsCensusRecord rec;
    for (uint64_t s = std::max(g_census_first, seq - kept); s < seq; ++s)
        if (gpu_ws_census_record(s - (seq - kept), &rec)) r.census.push_back(rec);
    r.gp0 = {(uint32_t)gpu::fifo.gp0_state, (uint32_t)gpu::fifo.gp0_words_collected, (uint32_t)gpu::fifo.gp0_words_needed,
             gpu::fifo.gp0_cmd_source_addr, gpu_get_gp0_source(), (uint32_t)g_gpu_gp0_words, (uint32_t)gpu::fifo.gp0_draw_count,
             gpu::fifo.vram_write_remaining};
    r.gp0.insert(r.gp0.end(), gpu::fifo.gp0_cmd_buf, gpu::fifo.gp0_cmd_buf + 16);
    r.gp0.insert(r.gp0.end(), gpu::fifo.gp0_opcode_count, gpu::fifo.gp0_opcode_count + 256);
    r.regs = {psx_read_word(0x1F8010A0), psx_read_word(0x1F8010A4), psx_read_word(0x1F8010A8),
              psx_read_word(0x1F8010F4), psx_read_word(0x1F801814), i_stat};
    r.seen = g_seen;
    r.row_calls = g_row_calls;
    psx_set_gpu_row(g_gpu_row);
    psx_clock_set_row(kObserverPosition, nullptr);
    dma_gpu_set_runs(1);
    return r;
}

TEST(DmaGpuRuns, RandomListsAndBlocksLeaveWhatWordByWordLeaves) {
    int transfers = 0;
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        for (const Kind kind : {kList, kBlock, kBlockBack}) {
            // events every few cycles cut nodes; a long period lets whole nodes through
            for (const uint32_t period : {3u + seed % 5, 97u, 5000u}) {
                const Transfer t{seed, kind, period};
                const Result words = run(t, false), runs = run(t, true);
                SCOPED_TRACE(::testing::Message() << "seed " << seed << " kind " << kind << " period " << period);
                ASSERT_GT(words.census.size(), 20u);
                EXPECT_TRUE(words.vram == runs.vram);
                ASSERT_EQ(words.census.size(), runs.census.size());
                for (size_t i = 0; i < words.census.size(); ++i)
                    ASSERT_EQ(memcmp(&words.census[i], &runs.census[i], sizeof(WsCensusRecord)), 0) << "census " << i;
                EXPECT_EQ(words.gp0, runs.gp0);
                EXPECT_EQ(words.regs, runs.regs);
                EXPECT_EQ(words.cycles, runs.cycles);
                EXPECT_TRUE(words.row_calls == runs.row_calls) << "the walk's calls on the GPU row";
                ASSERT_EQ(words.seen.size(), runs.seen.size());
                for (size_t i = 0; i < words.seen.size(); ++i) ASSERT_EQ(words.seen[i], runs.seen[i]) << "event " << i;
                ++transfers;
            }
        }
    }
    EXPECT_EQ(transfers, 108);
}

// A reset machine drawing into vram with the whole area open and no
// offset; the walk in runs or word by word.
void reset_for_lists(CPUState& ctx, bool runs) {
    cg_harness_reset_machine(ctx);
    gpu_init();
    sw_renderer_init(vram);
    dma_gpu_set_runs(runs ? 1 : 0);
    for (uint32_t w : {0xE3000000u, 0xE4000000u | 319u | (159u << 10), 0xE5000000u}) gpu_write_gp0(w);
}

// GPU DMA enabled, a linked list from 0x8000 started through the bus.
void start_list_at_8000() {
    psx_write_word(0x1F8010F0, 0x07654321 | 0x800);
    psx_write_word(0x1F8010A0, 0x8000);
    psx_write_word(0x1F8010A4, 0);
    psx_write_word(0x1F8010A8, 0x01000401);
}

// A setting between two packets of one node is seen by the second: the
// drawing offset moves the triangle after it.
TEST(DmaGpuRuns, ASettingInsideANodeMovesThePacketAfterIt) {
    for (const bool runs : {false, true}) {
        CPUState ctx;
        reset_for_lists(ctx, runs);
        const uint32_t node[] = {0x05FFFFFFu, 0xE5000000u | 100u, 0x20001234u, 0x00000000u, 0x00000010u, 0x00100000u};
        for (uint32_t k = 0; k < 6; ++k) psx_host_write_word(0x8000u + 4 * k, node[k]);
        start_list_at_8000();
        EXPECT_NE(vram[2 * 1024 + 102], 0u) << (runs ? "runs" : "words");
        EXPECT_EQ(vram[2 * 1024 + 2], 0u) << (runs ? "runs" : "words");
        dma_gpu_set_runs(1);
    }
}

// While RAM reads are watched, the walk's reads are the bus's, one by one
// and in the order word by word takes them.
std::vector<uint32_t> g_watched;
void note_watched(uint32_t offset, uint32_t value) { g_watched.insert(g_watched.end(), {offset, value}); }

TEST(DmaGpuRuns, WatchedReadsAreTheBusReadsInTurn) {
    std::vector<uint32_t> seen[2];
    for (const bool runs : {false, true}) {
        CPUState ctx;
        reset_for_lists(ctx, runs);
        // a triangle, an empty node, a rectangle
        const uint32_t nodes[][5] = {{0x04008020u, 0x20001234u, 0x00000000u, 0x00000010u, 0x00100000u},
                                     {0x00008040u}, {0x03FFFFFFu, 0x60445566u, 0x00200020u, 0x00080008u}};
        const uint32_t at[] = {0x8000u, 0x8020u, 0x8040u}, words[] = {5, 1, 4};
        for (int n = 0; n < 3; ++n)
            for (uint32_t k = 0; k < words[n]; ++k) psx_host_write_word(at[n] + 4 * k, nodes[n][k]);
        PsxDiagHooks hooks = *psx_diag_hooks_neutral();
        hooks.debug_server_trace_ram_read_watch = note_watched;
        psx_diag_hooks_set(&hooks);
        g_watched.clear();
        g_ram_read_watch_active = 1;
        start_list_at_8000();
        g_ram_read_watch_active = 0;
        psx_diag_hooks_reset();
        seen[runs] = g_watched;
        EXPECT_NE(vram[0x22 * 1024 + 0x22], 0u) << (runs ? "runs" : "words");
        dma_gpu_set_runs(1);
    }
    // the three headers and seven words
    EXPECT_EQ(seen[0].size(), 2u * 10);
    EXPECT_EQ(seen[0], seen[1]);
}

} // namespace
