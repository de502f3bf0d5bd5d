#include <gtest/gtest.h>

#include <map>
#include <random>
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

// A list in a flat RAM of which a window at the front is read in place,
// walked by the same advances word by word and in runs (with the in-place
// entries, and where no node is refused with the one-call node entry as
// well): after every advance the calls made so far and the walk state must
// be the same. Nodes refused, nodes across the window's end, links that
// must be resolved, empty nodes and a node limit that cuts the walk are
// among them.
struct Flat {
    std::vector<uint32_t> ram = std::vector<uint32_t>(0x4000);
    uint32_t window_words = 0;
    bool refuse = false;
    std::vector<uint32_t> log;  // kind, address, value
    int completions = 0;

    static Flat* self(void* c) { return static_cast<Flat*>(c); }
    // 64 KB of RAM mirrored over 1 MB; above that, the same again
    static uint32_t resolve(void*, uint32_t a) { return a & 0xFFFCu; }
    static uint32_t read(void* c, uint32_t a) { return self(c)->ram[a / 4]; }
    static void header(void* c, uint32_t a, uint32_t h) { self(c)->note(1, a, h); }
    // when refusing, one node in eight, by its address
    static int begin(void* c, uint32_t a, uint32_t n) {
        self(c)->note(2, a, n);
        return !(self(c)->refuse && (a & 0x1C) == 0x10);
    }
    static void word(void* c, uint32_t a, uint32_t w) { self(c)->note(3, a, w); }
    static void words(void* c, uint32_t a, const uint32_t* w, uint32_t n) {
        for (uint32_t k = 0; k < n; ++k) word(c, a + 4 * k, w[k]);
    }
    static void done(void* c, int aborted) { self(c)->note(4, 0, (uint32_t)aborted); }
    // a copy of the window's words, with words after it that the list
    // does not hold: nothing may be read in place past its end
    std::vector<uint32_t> shadow;
    static const uint32_t* window(void* c, uint32_t* base, uint32_t* count) {
        Flat& f = *self(c);
        f.shadow.assign(f.ram.begin(), f.ram.begin() + f.window_words);
        f.shadow.resize(f.window_words + 256, 0xDEADBEEFu);
        *base = 0;
        *count = f.window_words;
        return f.shadow.data();
    }
    // only where no node is refused
    static void node(uint32_t a, uint32_t h, const uint32_t* w, uint32_t n, void* c) {
        header(c, a, h);
        begin(c, a, n);
        words(c, a + 4, w, n);
    }
    // the list being walked, for the reach's peek
    static Flat* peeked;
    static int peek(uint32_t a, uint32_t* w) {
        if (a / 4 >= peeked->ram.size()) return 0;
        *w = peeked->ram[a / 4];
        return 1;
    }
    void note(uint32_t kind, uint32_t a, uint32_t v) { log.insert(log.end(), {kind, a, v}); }
};

const gpu_ll_ops kFlatWords{Flat::resolve, Flat::read, Flat::header, Flat::begin, Flat::word, Flat::done,
                            nullptr, nullptr, nullptr, nullptr};
const gpu_ll_ops kFlatRuns{Flat::resolve, Flat::read, Flat::header, Flat::begin, Flat::word, Flat::done,
                           Flat::words, nullptr, Flat::window, nullptr};
const gpu_ll_ops kFlatNodes{Flat::resolve, Flat::read, Flat::header, Flat::begin, Flat::word, Flat::done,
                            Flat::words, nullptr, Flat::window, Flat::node};

Flat* Flat::peeked;

std::vector<uint32_t> walk_fields(const gpu_ll_state& s) {
    return {s.active, s.phase, s.accept, s.aborted, s.node_address, s.next_address, s.node_words, s.words_sent,
            s.wait, s.nodes_read, s.steps, (uint32_t)s.empty_rank};
}

TEST(DmaGpuLinkedList, InPlaceRunsMakeTheCallsWordByWordMakes) {
    for (uint32_t seed = 1; seed <= 80; ++seed) {
        std::mt19937 rng(seed);
        Flat flat;
        // 40 nodes of 0-20 words with gaps between them, some links with
        // mirror bits the resolution takes off
        uint32_t a = 0x100;
        std::vector<uint32_t> ends;  // one past each node's last word, in words
        for (int k = 0; k < 40; ++k) {
            const uint32_t n = rng() % 4 == 0 ? 0 : rng() % 21;
            const uint32_t next = a + 4 * (n + 1) + 4 * (rng() % 8);
            const uint32_t link = k == 39 ? 0xFFFFFFu : next | (rng() % 4 == 0 ? 0x100000u : 0);
            flat.ram[a / 4] = n << 24 | link;
            for (uint32_t i = 1; i <= n; ++i) flat.ram[a / 4 + i] = rng();
            if (n) ends.push_back(a / 4 + n + 1);
            a = next;
        }
        // the window covers the list, or ends somewhere in it, or just
        // after a node's last word, or just before it
        const uint32_t end = ends[rng() % ends.size()];
        const uint32_t cuts[] = {0x3F00, 0x40 + (uint32_t)(rng() % (a / 4)), end, end - 1};
        flat.window_words = cuts[seed % 4];
        const uint32_t limit = seed % 3 == 0 ? 5 + rng() % 30 : 0x40000;
        // the one-call node entry only where every node is taken, with
        // each of the window's cuts
        flat.refuse = (seed / 4) % 2;
        const int n_modes = flat.refuse ? 2 : 3;
        std::vector<uint32_t> budgets;
        for (int k = 0; k < 400; ++k) budgets.push_back(rng() % 4 == 0 ? 1 : 1 + rng() % (rng() % 2 ? 12 : 90));

        const gpu_ll_ops* modes[] = {&kFlatWords, &kFlatRuns, &kFlatNodes};
        std::vector<std::vector<uint32_t>> logs[3], fields[3], reaches[3];
        for (int m = 0; m < n_modes; ++m) {
            Flat f = flat;
            Flat::peeked = &f;
            gpu_ll_state s{};
            dma_gpu_ll_start(&s, 0x100, limit);
            for (uint32_t b : budgets) {
                if (!s.active) break;
                // the reach read in place and by peek alone must agree, and
                // never lie past the walk's end (the CPU waits that long)
                const uint32_t r = dma_gpu_ll_cycles_to_node_end(&s, modes[m], &f, Flat::peek);
                dma_gpu_ll_reach_forget();
                reaches[m].push_back({r, dma_gpu_ll_cycles_to_node_end(&s, &kFlatWords, &f, Flat::peek)});
                dma_gpu_ll_reach_forget();
                if (m == 0) {
                    // the whole list (at most 40 nodes of 20 words) lies
                    // within the reach's bounds and in RAM: it finds the
                    // very cycle the walk ends in
                    gpu_ll_state ahead = s;
                    Flat g = f;
                    uint32_t c = 0;
                    while (ahead.active) {
                        dma_gpu_ll_advance(&ahead, 1, &kFlatWords, &g);
                        ++c;
                    }
                    EXPECT_EQ(c, r) << "seed " << seed << ": the walk's end against the reach";
                    Flat::peeked = &f;
                }
                dma_gpu_ll_advance(&s, b, modes[m], &f);
                logs[m].push_back(f.log);
                fields[m].push_back(walk_fields(s));
            }
            EXPECT_FALSE(s.active) << "seed " << seed << " mode " << m;
        }
        for (int m = 1; m < n_modes; ++m) {
            SCOPED_TRACE(::testing::Message() << "seed " << seed << " mode " << m);
            ASSERT_EQ(logs[0].size(), logs[m].size());
            for (size_t i = 0; i < logs[0].size(); ++i) {
                ASSERT_EQ(logs[0][i], logs[m][i]) << "calls by advance " << i;
                ASSERT_EQ(fields[0][i], fields[m][i]) << "walk state after advance " << i;
            }
        }
        for (const auto& r : reaches[1]) EXPECT_EQ(r[0], r[1]) << "seed " << seed;
    }
}

} // namespace
