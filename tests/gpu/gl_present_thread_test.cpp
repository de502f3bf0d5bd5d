// The present thread's slot machine without GL: refused slot counts, the
// producer waiting for a free slot, the order of the free-slot search,
// resources handed back or disposed, and a stop that presents what is
// queued first.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "gpu/gl_present_thread.h"

namespace {

struct Fake {
    std::mutex m;
    std::condition_variable cv;
    bool open = true; // presents block while closed
    std::vector<int> presented;
    std::vector<uint64_t> disposed;
    int ctx_on = 0, ctx_off = 0;
    int fail_ctx = 0;
};

int ctx(void* c, int on)
{
    Fake* f = static_cast<Fake*>(c);
    if (on && f->fail_ctx) return 0;
    (on ? f->ctx_on : f->ctx_off)++;
    return 1;
}

uint64_t present(void* c, int slot, uint64_t payload)
{
    Fake* f = static_cast<Fake*>(c);
    std::unique_lock<std::mutex> g(f->m);
    f->cv.wait(g, [f] { return f->open; });
    f->presented.push_back(slot);
    return payload + 1000; // the slot's "fence"
}

void dispose(void* c, uint64_t r)
{
    Fake* f = static_cast<Fake*>(c);
    std::lock_guard<std::mutex> g(f->m);
    f->disposed.push_back(r);
}

struct PresentThread : ::testing::Test {
    Fake f;
    void TearDown() override
    {
        open();
        pt_stop();
    }
    void start(int slots)
    {
        PresentThreadConfig c{slots, ctx, present, dispose, &f};
        ASSERT_EQ(pt_start(&c), 1);
    }
    void close()
    {
        std::lock_guard<std::mutex> g(f.m);
        f.open = false;
    }
    void open()
    {
        {
            std::lock_guard<std::mutex> g(f.m);
            f.open = true;
        }
        f.cv.notify_all();
    }
};

TEST_F(PresentThread, SlotCountsOutsideTwoToFourAreRefused)
{
    for (int n : {1, 5, 0}) {
        PresentThreadConfig c{n, ctx, present, dispose, &f};
        EXPECT_EQ(pt_start(&c), 0) << n;
    }
    EXPECT_EQ(pt_current(), -1);
    EXPECT_EQ(pt_submit(1, nullptr, nullptr), -1) << "not running";
    f.fail_ctx = 1;
    PresentThreadConfig c{3, ctx, present, dispose, &f};
    EXPECT_EQ(pt_start(&c), 0) << "a present context that cannot be made current";
    EXPECT_EQ(pt_running(), 0);
}

TEST_F(PresentThread, WithTwoSlotsTheSecondSubmitWaitsForTheFirstPresent)
{
    start(2);
    close();
    EXPECT_EQ(pt_submit(1, nullptr, nullptr), 1);
    std::atomic<int> done{0};
    std::thread t([&] {
        pt_submit(2, nullptr, nullptr);
        done = 1;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(done.load(), 0) << "both slots are queued or presenting";
    open();
    t.join();
    PresentThreadStats st{};
    pt_get_stats(&st);
    EXPECT_EQ(st.waits, 1u);
    EXPECT_GE(st.presents, 1u);
}

TEST_F(PresentThread, TheFreeSlotSearchStartsAfterTheSubmittedSlot)
{
    start(3);
    // slot 0 -> 1 -> 2 -> then, after 2, slot 0 is tried before slot 1
    EXPECT_EQ(pt_submit(10, nullptr, nullptr), 1);
    EXPECT_EQ(pt_submit(11, nullptr, nullptr), 2);
    pt_drain();
    uint64_t res = 0;
    EXPECT_EQ(pt_submit(12, &res, nullptr), 0);
    EXPECT_EQ(res, 1010u) << "slot 0's resource comes back to the producer";
    pt_drain();
    // a null resource out hands the slot's resource to the dispose callback
    EXPECT_EQ(pt_submit(13, nullptr, nullptr), 1);
    std::lock_guard<std::mutex> g(f.m);
    ASSERT_EQ(f.disposed.size(), 1u);
    EXPECT_EQ(f.disposed[0], 1011u);
}

TEST_F(PresentThread, StoppingPresentsWhatIsQueuedThenDisposesEveryResource)
{
    start(3);
    close();
    pt_submit(1, nullptr, nullptr);
    pt_submit(2, nullptr, nullptr);
    std::thread opener([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        open();
    });
    EXPECT_EQ(pt_stop(), 1);
    opener.join();
    EXPECT_EQ(f.presented, (std::vector<int>{0, 1})) << "in submit order";
    EXPECT_EQ(f.disposed.size(), 2u) << "both fences disposed at the end";
    EXPECT_EQ(f.ctx_on, 1);
    EXPECT_EQ(f.ctx_off, 1);
    PresentThreadStats st{};
    pt_get_stats(&st);
    EXPECT_EQ(st.submits, 2u);
    EXPECT_EQ(st.presents, 2u);
    // the thread may take the first frame before the second is queued
    EXPECT_GE(st.queued_high, 1);
    EXPECT_LE(st.queued_high, 2);
    EXPECT_EQ(st.slots, 3);
}

} // namespace
