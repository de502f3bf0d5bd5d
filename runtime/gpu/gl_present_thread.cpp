// The present thread's slot machine (gl_present_thread.h): slots cycle
// current -> queued -> presenting -> free under one lock; the present
// callback runs without it.
#include "gpu/gl_present_thread.h"

#include <condition_variable>
#include <mutex>
#include <thread>

#include "gpu/gl_ring.h"
#include "platform/psx_thread.h"

namespace {

// Hands finished slots from a producer thread to a present thread through a small ring of slot
// numbers. pt_submit queues the current slot and blocks until another is free, while present_main
// takes slots in order, presents them and frees them. Both sides change the slot states under
// P.lock and wake each other through P.cv. A present's resource stays with its slot until the
// producer gets that slot back. pt_start must succeed before submitting, and pt_stop joins the
// thread after the queue has emptied.
enum { SLOT_FREE = 0, SLOT_CURRENT = 1, SLOT_QUEUED = 2, SLOT_PRESENTING = 3 };

struct PresentThreadState {
    PresentThreadConfig cfg{};
    std::mutex lock;
    std::condition_variable cv;
    std::thread thread;
    int running = 0, stop = 0, ready = 0, start_result = 0;
    int state[4]{};
    uint64_t payload[4]{}, resource[4]{};
    // Ring of slot numbers: head is the oldest entry and count the number waiting. Its four
    // entries match the largest slot count, so masking with 3 wraps the index.
    int queue[4]{};
    int head = 0, count = 0;
    int current = -1;
    PresentThreadStats stats{};
};

PresentThreadState P;

void present_main()
{
    psx_thread_set_name("psx-present");
    // The context is taken on this thread before ready is set, so pt_start can return its success
    // or failure.
    const int ok = P.cfg.context(P.cfg.ctx, 1);
    std::unique_lock<std::mutex> g(P.lock);
    P.start_result = ok;
    P.ready = 1;
    P.cv.notify_all();
    if (!ok) return;
    for (;;) {
        while (!P.count && !P.stop) P.cv.wait(g);
        // Stop takes effect only once the queue is empty, so slots already submitted are still
        // presented.
        if (!P.count) break;
        const int slot = P.queue[P.head];
        P.head = (P.head + 1) & 3;
        P.count--;
        P.state[slot] = SLOT_PRESENTING;
        const uint64_t payload = P.payload[slot];
        P.payload[slot] = 0;
        // The lock is dropped for the slow part so that the producer can queue meanwhile.
        // SLOT_PRESENTING keeps pt_submit from picking this slot.
        g.unlock();
        const uint64_t t0 = rt_now_ns();
        const uint64_t res = P.cfg.present(P.cfg.ctx, slot, payload);
        const uint64_t dt = rt_now_ns() - t0;
        g.lock();
        P.stats.presents++;
        P.stats.present_ns += dt;
        if (dt > P.stats.present_ns_max) P.stats.present_ns_max = dt;
        P.resource[slot] = res;
        P.state[slot] = SLOT_FREE;
        P.cv.notify_all();
    }
    // Resources the producer never collected are disposed of here, before the context is released.
    for (int i = 0; i < P.cfg.slots; i++)
        if (P.resource[i]) {
            if (P.cfg.dispose) P.cfg.dispose(P.cfg.ctx, P.resource[i]);
            P.resource[i] = 0;
        }
    g.unlock();
    P.cfg.context(P.cfg.ctx, 0);
}

} // namespace

int pt_start(const PresentThreadConfig* c)
{
    if (P.running || !c || !c->context || !c->present || c->slots < 2 || c->slots > 4) return 0;
    {
        std::lock_guard<std::mutex> g(P.lock);
        P.cfg = *c;
        for (int i = 0; i < 4; i++) P.state[i] = SLOT_FREE, P.payload[i] = 0, P.resource[i] = 0;
        P.stats = PresentThreadStats{};
        P.stats.slots = c->slots;
        P.head = P.count = 0;
        P.stop = P.ready = P.start_result = 0;
        P.state[0] = SLOT_CURRENT;
        P.current = 0;
    }
    try {
        P.thread = std::thread(present_main);
    } catch (...) {
        P.current = -1;
        return 0;
    }
    std::unique_lock<std::mutex> g(P.lock);
    P.cv.wait(g, [] { return P.ready != 0; });
    if (!P.start_result) {
        g.unlock();
        P.thread.join();
        P.current = -1;
        return 0;
    }
    // present_main touches neither running nor current; only the producer's calls change them once
    // the thread is up.
    P.running = 1;
    return 1;
}

int pt_stop(void)
{
    if (!P.running) return 0;
    {
        std::lock_guard<std::mutex> g(P.lock);
        P.stop = 1;
        P.cv.notify_all();
    }
    P.thread.join();
    P.running = 0;
    P.current = -1;
    return 1;
}

int pt_running(void) { return P.running; }
int pt_current(void) { return P.running ? P.current : -1; }

int pt_submit(uint64_t payload, uint64_t* resource, uint64_t* wait_ns)
{
    if (resource) *resource = 0;
    if (wait_ns) *wait_ns = 0;
    if (!P.running) return -1;
    std::unique_lock<std::mutex> g(P.lock);
    P.stats.submits++;
    const int cur = P.current;
    P.payload[cur] = payload;
    P.state[cur] = SLOT_QUEUED;
    // At most all slots are queued at once, each a single time, so the ring can't overwrite an
    // entry.
    P.queue[(P.head + P.count) & 3] = cur;
    P.count++;
    if (P.count > P.stats.queued_high) P.stats.queued_high = P.count;
    P.cv.notify_all();
    int found = -1;
    uint64_t t0 = 0;
    for (;;) {
        // The search starts after the submitted slot and ends with that slot itself: with 3 slots
        // and cur = 2 it tries 0, 1, 2. The submitted slot can win if it was presented during the
        // wait.
        for (int i = 1; i <= P.cfg.slots; i++) {
            const int s = (cur + i) % P.cfg.slots;
            if (P.state[s] == SLOT_FREE) {
                found = s;
                break;
            }
        }
        if (found >= 0) break;
        // A nonzero t0 marks that this submit has waited, so it counts once however often it
        // wakes.
        if (!t0) {
            P.stats.waits++;
            t0 = rt_now_ns();
        }
        P.cv.wait(g);
    }
    if (t0) {
        const uint64_t dt = rt_now_ns() - t0;
        P.stats.wait_ns += dt;
        if (wait_ns) *wait_ns = dt;
    }
    P.state[found] = SLOT_CURRENT;
    P.current = found;
    const uint64_t res = P.resource[found];
    P.resource[found] = 0;
    if (resource) *resource = res;
    else if (res && P.cfg.dispose) P.cfg.dispose(P.cfg.ctx, res);
    return found;
}

void pt_drain(void)
{
    if (!P.running) return;
    std::unique_lock<std::mutex> g(P.lock);
    // An empty queue isn't enough, because a slot leaves the queue before its present begins.
    P.cv.wait(g, [] {
        if (P.count) return false;
        for (int i = 0; i < P.cfg.slots; i++)
            if (P.state[i] == SLOT_PRESENTING) return false;
        return true;
    });
}

void pt_get_stats(PresentThreadStats* out)
{
    if (!out) return;
    std::lock_guard<std::mutex> g(P.lock);
    *out = P.stats;
}
