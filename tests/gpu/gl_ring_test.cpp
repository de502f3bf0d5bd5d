// The render ring without GL: record sizes and the pad at the block end,
// frames-ahead back-pressure, frame ends while the context is held, stop
// in both states, and the acquire-event log. A fake context callback
// checks that no two threads hold the "context" at once.
#include <gtest/gtest.h>

#include <string.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "gpu/gl_ring.h"

namespace {

// 1 MiB, 1048576 bytes, and the ring size for every successful start here.
// RefusesBadConfigurations expects half of it, and 16 bytes more than it, to be turned down. The
// offsets in the pad test are worked out from it.
constexpr uint64_t kK = 1u << 20;

// One executed record, copied on the render thread. The field at is the header's address inside
// the ring; use it only for comparing positions, since later records reuse that space.
struct Seen {
    uint16_t kind;
    uint32_t size, bytes, seq;
    const void* at;
    uint8_t first;
};

// State shared between the test and the render thread. m guards seen, gate_m guards gate_open, and
// the counters are atomic because both threads reach them through context().
struct Fake {
    std::mutex m;
    std::vector<Seen> seen;
    std::atomic<int> holders{0};
    std::atomic<int> overlap{0};
    // Fails a take by the caller only; the render thread can still get the context while this is
    // set.
    std::atomic<int> fail_make{0};
    // kind 9 records wait here until opened
    std::mutex gate_m;
    std::condition_variable gate_cv;
    bool gate_open = true;
};

void exec(void* c, const RenderRecordHeader* h, const void* payload)
{
    Fake* f = static_cast<Fake*>(c);
    if (h->kind == 9) {
        std::unique_lock<std::mutex> g(f->gate_m);
        // The predicate covers a gate opened before the wait begins, when the notify would
        // otherwise be missed. The record is logged only after the gate, so a blocked kind 9 is
        // not yet in seen.
        f->gate_cv.wait(g, [f] { return f->gate_open; });
    }
    std::lock_guard<std::mutex> g(f->m);
    f->seen.push_back({h->kind, h->size, h->bytes, h->seq, h, h->bytes ? *static_cast<const uint8_t*>(payload) : (uint8_t)0});
}

int context(void* c, int on)
{
    Fake* f = static_cast<Fake*>(c);
    if (on) {
        // Returns before counting, so a failed take leaves holders unchanged.
        if (f->fail_make.load() && !rt_on_render_thread()) return 0;
        // fetch_add gives the count before the add: anything but 0 means another thread still
        // holds. overlap stays set, so TearDown sees a brief clash too.
        if (f->holders.fetch_add(1) != 0) f->overlap = 1;
    } else {
        f->holders.fetch_sub(1);
    }
    return 1;
}

struct RingTest : ::testing::Test {
    Fake f;
    // With the count at 1, rt_start has to let go on the caller's side before the render thread
    // takes the context, or overlap is set.
    void SetUp() override { f.holders = 1; } // the caller holds it before the start
    void TearDown() override
    {
        // The render thread uses &f, so it must end before the fixture is destroyed. A second stop
        // is harmless: it returns 0.
        rt_stop();
        EXPECT_EQ(f.overlap.load(), 0) << "two threads held the context at once";
    }
    void start(int ahead = 8)
    {
        RenderThreadConfig c{kK, ahead, exec, context, &f, nullptr};
        ASSERT_EQ(rt_start(&c), 1);
    }
    bool put(int kind, uint32_t bytes, uint8_t mark = 0)
    {
        void* p = rt_cmd_begin(kind, 0, bytes);
        if (!p) return false;
        memset(p, mark, bytes);
        rt_cmd_commit();
        return true;
    }
    void close_gate()
    {
        std::lock_guard<std::mutex> g(f.gate_m);
        f.gate_open = false;
    }
    void open_gate()
    {
        {
            std::lock_guard<std::mutex> g(f.gate_m);
            f.gate_open = true;
        }
        f.gate_cv.notify_all();
    }
};

TEST_F(RingTest, RecordSizesRoundToSixteenAndHalfTheRingIsTheLimit)
{
    start();
    struct Case {
        uint32_t payload;
        uint32_t size; // 0: refused
    };
    // The size is a 16-byte header plus the payload, rounded up to 16: 17 + 16 = 33 becomes 48.
    // K/2 - 16 gives exactly K/2 and passes; a payload of K/2 needs 16 more and is refused.
    const Case cases[] = {{0, 16},  {1, 32},  {15, 32},  {16, 32}, {17, 48},
                          {(uint32_t)(kK / 2 - 16), (uint32_t)(kK / 2)}, {(uint32_t)(kK / 2), 0}};
    uint32_t expect_seq = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.payload);
        const bool ok = put(3, c.payload, 0x5A);
        EXPECT_EQ(ok, c.size != 0);
        // Waits for the record to run, so that seen.back() is this one.
        rt_drain();
        if (!ok) continue;
        std::lock_guard<std::mutex> g(f.m);
        ASSERT_FALSE(f.seen.empty());
        const Seen& s = f.seen.back();
        EXPECT_EQ(s.size, c.size);
        EXPECT_EQ(s.bytes, c.payload);
        EXPECT_EQ(s.seq, expect_seq++);
        if (c.payload) EXPECT_EQ(s.first, 0x5A);
    }
    RenderThreadStats st{};
    rt_get_stats(&st);
    EXPECT_EQ(st.oversize, 1u);
    EXPECT_EQ(st.records, expect_seq);
}

TEST_F(RingTest, ARecordThatDoesNotFitBeforeTheEndStartsAtTheBlockAfterAPad)
{
    start();
    ASSERT_TRUE(put(1, 0));
    rt_drain();
    const uint8_t* base;
    {
        std::lock_guard<std::mutex> g(f.m);
        base = static_cast<const uint8_t*>(f.seen[0].at);
    }
    // a record that ends exactly at the end of the block: no pad
    // K - 64 bytes in two records (one may take half the ring at most)
    const uint32_t half = (uint32_t)(kK / 2 - 48);
    ASSERT_TRUE(put(2, half));
    ASSERT_TRUE(put(2, half));
    ASSERT_TRUE(put(3, 32)); // 48 bytes: ends at the end
    ASSERT_TRUE(put(4, 0));
    // one that would cross it: a pad fills the tail, the record starts again
    ASSERT_TRUE(put(5, half)); // from 16 to K - 48
    ASSERT_TRUE(put(5, half));
    // Starting at K - 48, 64 bytes would cross the end, so the 48 left become the pad and this
    // record lands at offset 0.
    ASSERT_TRUE(put(6, 48)); // 64 bytes, 48 left
    rt_drain();
    // Held to the end of the test, so the record committed below cannot finish in exec() until
    // then. A drain after this point would deadlock.
    std::lock_guard<std::mutex> g(f.m);
    ASSERT_EQ(f.seen.size(), 8u);
    EXPECT_EQ(static_cast<const uint8_t*>(f.seen[3].at) - base, (ptrdiff_t)(kK - 48));
    EXPECT_EQ(f.seen[4].at, base) << "the next record starts the block";
    EXPECT_EQ(static_cast<const uint8_t*>(f.seen[5].at) - base, 16);
    EXPECT_EQ(f.seen[7].at, base) << "the crossing record starts the block again";
    EXPECT_EQ(f.seen[7].seq, 7u) << "the pad takes no number";
    RenderThreadStats st{};
    rt_get_stats(&st);
    // The sum is 2K + 16; a counted pad would add 48.
    EXPECT_EQ(st.bytes, 16u + (kK - 64) + 48 + 16 + (kK - 64) + 64) << "pads are not counted as records";
    // a second begin before the commit is refused and counts nothing
    ASSERT_NE(rt_cmd_begin(6, 0, 4), nullptr);
    EXPECT_EQ(rt_cmd_begin(6, 0, 4), nullptr);
    rt_cmd_commit();
    rt_cmd_commit(); // nothing open: no effect
    EXPECT_EQ(rt_cmd_begin(0, 0, 4), nullptr) << "kind 0 is not an operation";
}

TEST_F(RingTest, FrameEndWaitsWhileMoreThanTheLimitIsQueued)
{
    for (int ahead = 1; ahead <= 8; ahead++) {
        SCOPED_TRACE(ahead);
        start(ahead);
        close_gate();
        ASSERT_TRUE(put(9, 0)); // the render thread stops here
        // These must all return without waiting although nothing is consumed; only the next one,
        // on the producer thread, may block.
        for (int i = 0; i < ahead; i++) rt_frame_end();
        std::atomic<int> passed{0};
        std::thread producer([&] {
            rt_frame_end();
            passed = 1;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        EXPECT_EQ(passed.load(), 0) << "one frame too many went through";
        open_gate();
        producer.join();
        RenderThreadStats st{};
        rt_get_stats(&st);
        // The same count is expected from 0 in each round, so the statistics must start afresh
        // with each rt_start.
        EXPECT_EQ(st.frames_produced, (uint64_t)ahead + 1);
        // A bound and not zero: rt_frame_end waits only until it is within the limit, not for an
        // empty ring.
        EXPECT_LE(st.frames_produced - st.frames_consumed, (uint64_t)ahead);
        // passed would also be 0 if the producer had merely started late; this count shows that it
        // really waited.
        EXPECT_EQ(st.backpressure_waits, 1u);
        EXPECT_EQ(st.max_frames, ahead);
        rt_stop();
        // The next rt_start again needs the caller to be the one holder.
        f.holders = 1;
    }
    RenderThreadConfig c{kK, 0, exec, context, &f, nullptr};
    ASSERT_EQ(rt_start(&c), 1);
    RenderThreadStats st{};
    rt_get_stats(&st);
    EXPECT_EQ(st.max_frames, 1) << "a limit below 1 runs with 1";
}

TEST_F(RingTest, FramesAheadCountsCompleteFramesBehindTheCurrentOne)
{
    start(8);
    close_gate();
    ASSERT_TRUE(put(9, 0));
    EXPECT_EQ(rt_frames_ahead(), 0);
    rt_frame_end();
    rt_frame_end();
    rt_frame_end();
    // The newest frame is left out: 3 - 0 - 1 = 2. With nothing outstanding the result is 0, not
    // -1.
    EXPECT_EQ(rt_frames_ahead(), 2) << "3 produced, none consumed";
    open_gate();
    rt_drain();
    EXPECT_EQ(rt_frames_ahead(), 0);
}

TEST_F(RingTest, AFrameEndWhileHeldCountsTheFrameAndWritesNothing)
{
    start();
    ASSERT_TRUE(put(1, 4));
    ASSERT_EQ(rt_acquire("test"), 1);
    EXPECT_EQ(rt_held(), 1);
    {
        std::lock_guard<std::mutex> g(f.m);
        EXPECT_EQ(f.seen.size(), 1u) << "the take drains the ring first";
    }
    RenderThreadStats a{}, b{};
    rt_get_stats(&a);
    rt_frame_end();
    rt_get_stats(&b);
    EXPECT_EQ(b.frames_produced, a.frames_produced + 1);
    // The render thread has no part in this frame, so it counts as consumed at once.
    EXPECT_EQ(b.frames_consumed, a.frames_consumed + 1);
    EXPECT_EQ(b.ring_high_water, a.ring_high_water);
    EXPECT_EQ(rt_cmd_begin(1, 0, 4) != nullptr, true) << "the ring itself stays usable";
    rt_cmd_commit();
    EXPECT_EQ(rt_acquire("again"), 1) << "a second take returns at once";
    rt_get_stats(&b);
    EXPECT_EQ(b.acquires, 1u) << "and logs nothing";
    // Takes do not nest: this one release ends both rt_acquire calls.
    rt_release();
    rt_drain();
    rt_get_stats(&b);
    EXPECT_EQ(b.releases, 1u);
    EXPECT_EQ(rt_held(), 0);
}

TEST_F(RingTest, StopWhileHeldKeepsTheContextAndStopNotHeldRunsEverything)
{
    // not held: everything committed runs, the caller gets the context back
    start();
    close_gate();
    ASSERT_TRUE(put(9, 0));
    // These queue up behind the blocked kind 9, so the stop has work left to finish: 1 + 100
    // records.
    for (int i = 0; i < 100; i++) ASSERT_TRUE(put(2, 8, (uint8_t)i));
    std::thread opener([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        open_gate();
    });
    EXPECT_EQ(rt_stop(), 1);
    opener.join();
    {
        std::lock_guard<std::mutex> g(f.m);
        EXPECT_EQ(f.seen.size(), 101u);
    }
    EXPECT_EQ(f.holders.load(), 1) << "the caller holds the context after the stop";
    EXPECT_EQ(rt_stop(), 0) << "nothing left to stop";

    // held: the caller keeps it, nothing more is run
    f.seen.clear();
    start();
    ASSERT_EQ(rt_acquire("held stop"), 1);
    ASSERT_TRUE(put(2, 8));
    EXPECT_EQ(rt_stop(), 1);
    // The record committed while held is dropped by the stop, not run late.
    EXPECT_TRUE(f.seen.empty());
    EXPECT_EQ(f.holders.load(), 1);
}

TEST_F(RingTest, TheAcquireLogKeepsTheNewestSixtyFourAndNamesMissingReasons)
{
    start();
    // Static, so the strings outlive the rt_stop in TearDown.
    static const char* kReasons[65];
    static char names[65][8];
    for (int i = 0; i < 65; i++) {
        snprintf(names[i], sizeof names[i], "r%d", i);
        kReasons[i] = names[i];
    }
    for (int i = 0; i < 65; i++) {
        // a take with an empty ring still waits for the render thread
        ASSERT_EQ(rt_acquire(i == 64 ? nullptr : kReasons[i]), 1);
        // Moves the frame number on within each take, which lets the frame comparison below tell
        // newer events from older ones.
        rt_frame_end();
        rt_release();
    }
    RenderAcquireEvent ev[64];
    ASSERT_EQ(rt_acquire_events(ev, 16), 16);
    EXPECT_STREQ(ev[0].reason, "?");
    // Events come newest first: ev[0] is take 64, the one with a null reason, and ev[1] is "r63".
    for (int i = 1; i < 16; i++) EXPECT_STREQ(ev[i].reason, kReasons[64 - i]) << i;
    EXPECT_GT(ev[0].frame, ev[15].frame);
    EXPECT_EQ(rt_acquire_events(ev, 100), 64);
    EXPECT_STREQ(ev[63].reason, "r1") << "the 65th take overwrote the oldest";
}

TEST_F(RingTest, AFailedTakeLeavesNothingHeldAndTheRenderThreadGoesOn)
{
    start();
    f.fail_make = 1;
    EXPECT_EQ(rt_acquire("fails"), 0);
    EXPECT_EQ(rt_held(), 0);
    f.fail_make = 0;
    // Running this needs the render thread to have the context again after the caller's take
    // failed.
    ASSERT_TRUE(put(2, 4));
    rt_drain();
    std::lock_guard<std::mutex> g(f.m);
    EXPECT_EQ(f.seen.size(), 1u) << "records still run after the failed take";
}

// No fixture and no rt_stop, because no start here succeeds. Each bad value is put right before
// the next is tried, so every refusal has a single cause.
TEST(RingStart, RefusesBadConfigurations)
{
    Fake f;
    RenderThreadConfig c{kK, 2, exec, context, &f, nullptr};
    c.ring_bytes = kK / 2;
    EXPECT_EQ(rt_start(&c), 0);
    c.ring_bytes = kK + 16;
    EXPECT_EQ(rt_start(&c), 0);
    c.ring_bytes = kK;
    c.exec = nullptr;
    EXPECT_EQ(rt_start(&c), 0);
    EXPECT_EQ(rt_start(nullptr), 0);
    EXPECT_EQ(rt_running(), 0);
    EXPECT_EQ(rt_cmd_begin(1, 0, 4), nullptr) << "nothing is recorded without a thread";
}

} // namespace
