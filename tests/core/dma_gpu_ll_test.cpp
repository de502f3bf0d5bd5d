#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "core/dma_gpu_ll.h"

namespace {

// A list in a word map, walked with recording callbacks.
struct Walk {
    std::map<uint32_t, uint32_t> mem;
    std::vector<std::pair<uint32_t, uint32_t>> emitted; // address, word
    std::vector<uint32_t> begun_counts;
    int completions = 0;
    int last_aborted = -1;
    uint64_t cycle = 0, completed_at = 0;
    int accept = 1;
    gpu_ll_state s{};

    static Walk* self(void* c) { return static_cast<Walk*>(c); }
    static uint32_t read(void* c, uint32_t a) { return self(c)->mem[a]; }
    static int begin(void* c, uint32_t, uint32_t n) {
        self(c)->begun_counts.push_back(n);
        return self(c)->accept;
    }
    static void emit(void* c, uint32_t a, uint32_t w) { self(c)->emitted.push_back({a, w}); }
    static void done(void* c, int aborted) {
        self(c)->completions++;
        self(c)->last_aborted = aborted;
        self(c)->completed_at = self(c)->cycle;
    }
    const gpu_ll_ops ops{nullptr, read, nullptr, begin, emit, done, nullptr, nullptr, nullptr, nullptr};

    // Node at address with the given payload words, pointing at next.
    void node(uint32_t a, std::vector<uint32_t> words, uint32_t next) {
        mem[a] = ((uint32_t)words.size() << 24) | next;
        for (size_t i = 0; i < words.size(); ++i) mem[a + 4 + 4 * (uint32_t)i] = words[i];
    }
    void start(uint32_t a, uint32_t limit = 0x40000) { dma_gpu_ll_start(&s, a, limit); }
    // One cycle at a time, as the clock does when the walk is the next event.
    void run_by_cycles(uint64_t max) {
        for (uint64_t i = 0; i < max && s.active; ++i) {
            cycle++;
            dma_gpu_ll_advance(&s, 1, &ops, this);
        }
    }
    // Jump from event to event using the walk's own next-event answer.
    void run_by_events() {
        while (s.active) {
            const uint32_t d = dma_gpu_ll_cycles_to_event(&s);
            cycle += d;
            dma_gpu_ll_advance(&s, d, &ops, this);
        }
    }
};

TEST(DmaGpuLinkedList, NodeTimingEndsInTheCycleOfTheLastWord) {
    struct Case {
        const char* name;
        std::vector<std::vector<uint32_t>> nodes; // payloads, chained 0x100 apart
        uint64_t cycles;
    };
    const Case cases[] = {
        {"lone end marker", {{}}, 1},
        {"three words then end", {{1, 2, 3}}, 4},
        {"2, empty, 3", {{1, 2}, {}, {3, 4, 5}}, 3 + 1 + 4},
        {"empties only", {{}, {}, {}, {}}, 4},
    };
    for (const auto& c : cases) {
        for (int mode = 0; mode < 3; ++mode) {
            Walk w;
            std::vector<uint32_t> expect;
            for (size_t i = 0; i < c.nodes.size(); ++i) {
                const uint32_t a = 0x1000 + 0x100 * (uint32_t)i;
                const uint32_t next = i + 1 == c.nodes.size() ? 0xFFFFFF : a + 0x100;
                w.node(a, c.nodes[i], next);
                for (uint32_t v : c.nodes[i]) expect.push_back(v);
            }
            w.start(0x1000);
            if (mode == 0) w.run_by_cycles(1000);
            if (mode == 1) w.run_by_events();
            if (mode == 2) {
                w.cycle = c.cycles; // one advance covering the whole walk
                dma_gpu_ll_advance(&w.s, (uint32_t)c.cycles, &w.ops, &w);
            }
            EXPECT_EQ(w.completions, 1) << c.name << " mode " << mode;
            EXPECT_EQ(w.last_aborted, 0) << c.name;
            EXPECT_EQ(w.completed_at, c.cycles) << c.name << " mode " << mode;
            std::vector<uint32_t> got;
            for (auto& e : w.emitted) got.push_back(e.second);
            EXPECT_EQ(got, expect) << c.name;
        }
    }
}

TEST(DmaGpuLinkedList, OneCycleShortDoesNotComplete) {
    Walk w;
    w.node(0x2000, {7, 8, 9}, 0xFFFFFF);
    w.start(0x2000);
    dma_gpu_ll_advance(&w.s, 3, &w.ops, &w);
    EXPECT_EQ(w.completions, 0);
    EXPECT_EQ(w.emitted.size(), 2u);
    EXPECT_EQ(dma_gpu_ll_cycles_to_event(&w.s), 1u);
    dma_gpu_ll_advance(&w.s, 1, &w.ops, &w);
    EXPECT_EQ(w.completions, 1);
    ASSERT_EQ(w.emitted.size(), 3u);
    EXPECT_EQ(w.emitted[0].first, 0x2004u);
    EXPECT_EQ(w.emitted[2].first, 0x200Cu);
    EXPECT_EQ(dma_gpu_ll_cycles_to_event(&w.s), 0xFFFFFFFFu);
    EXPECT_EQ(w.s.steps, 4u);
}

TEST(DmaGpuLinkedList, SelfLoopAbortsAtTheNodeLimit) {
    Walk w;
    w.node(0x3000, {}, 0x3000);
    w.start(0x3000);
    dma_gpu_ll_advance(&w.s, 0xFFFFFFFFu, &w.ops, &w);
    EXPECT_EQ(w.completions, 1);
    EXPECT_EQ(w.last_aborted, 1);
    EXPECT_EQ(w.s.nodes_read, 262144u);
    EXPECT_EQ(w.s.node_address, 0x3000u);
    EXPECT_EQ(w.s.empty_rank, 262143);
}

TEST(DmaGpuLinkedList, RefusedNodeCostsTimeButSendsNothing) {
    Walk w;
    w.accept = 0;
    w.node(0x4000, {1, 2}, 0xFFFFFF);
    w.start(0x4000);
    w.run_by_cycles(100);
    EXPECT_EQ(w.completed_at, 3u);
    EXPECT_TRUE(w.emitted.empty());
    EXPECT_EQ(w.begun_counts, (std::vector<uint32_t>{2}));
}

TEST(DmaGpuLinkedList, CancelAndMissingReadEntryStopEverything) {
    Walk w;
    w.node(0x5000, {1}, 0xFFFFFF);
    w.start(0x5000);
    gpu_ll_ops no_read = w.ops;
    no_read.read_word = nullptr;
    dma_gpu_ll_advance(&w.s, 10, &no_read, &w);
    EXPECT_TRUE(w.s.active);
    EXPECT_EQ(w.s.steps, 0u);
    dma_gpu_ll_cancel(&w.s);
    dma_gpu_ll_advance(&w.s, 10, &w.ops, &w);
    EXPECT_EQ(w.completions, 0);
    EXPECT_EQ(dma_gpu_ll_cycles_to_event(&w.s), 0xFFFFFFFFu);
}

} // namespace
