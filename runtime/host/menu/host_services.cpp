// Draw, HUD, input-sink and menu registrations of the host services.
#include "host/menu/host_services.h"

#include <atomic>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

namespace {

// Keeps the registered callbacks and tables in process-wide state and lets other threads draw
// while a callback is being replaced. A draw raises its in-flight count before the callback runs
// and lowers it afterwards; a registration swaps first and then waits for zero, so the swapped-out
// callback has finished by then. A thread-local flag marks a thread inside its own draw, where
// that wait would never end. The sink, capture switch and menu tables are plain atomics without
// such a wait.
struct DrawPair {
    PsxHostDrawFn fn;
    void* context;
};

std::atomic<DrawPair*> s_draw{nullptr};
std::atomic<int> s_draw_inflight{0};
thread_local bool s_in_draw;
// Pairs replaced from inside their own draw: freed by the next registration
// made outside a draw, once no draw uses them.
std::mutex s_retired_lock;
std::vector<DrawPair*> s_retired;

std::atomic_flag s_hud_lock = ATOMIC_FLAG_INIT;
PsxHostDrawFn s_hud_fn;
void* s_hud_ctx;
std::atomic<int> s_hud_inflight{0};
thread_local bool s_in_hud;

std::atomic<PsxHostInputSinkFn> s_sink_fn{nullptr};
std::atomic<void*> s_sink_ctx{nullptr};
std::atomic<int> s_ui_capture{0};

std::atomic<const PsxMenuProvider*> s_provider{nullptr};
std::atomic<const PsxMenuDiscOps*> s_disc{nullptr};

void hud_lock()
{
    while (s_hud_lock.test_and_set(std::memory_order_acquire)) std::this_thread::yield();
}

void hud_unlock() { s_hud_lock.clear(std::memory_order_release); }

} // namespace

extern "C" {

int psx_host_overlay_set_draw_cb(PsxHostDrawFn cb, void* context)
{
    DrawPair* fresh = nullptr;
    if (cb) {
        // Allocated before the swap, so a failed allocation leaves the previous registration in
        // place.
        fresh = new (std::nothrow) DrawPair{cb, context};
        if (!fresh) return 0;
    }
    DrawPair* old = s_draw.exchange(fresh);
    // a callback replacing itself must not wait for its own draw; its old
    // pair is kept for later rather than freed under it
    if (s_in_draw) {
        const std::lock_guard<std::mutex> hold(s_retired_lock);
        s_retired.push_back(old);
        return 1;
    }
    while (s_draw_inflight.load() > 0) std::this_thread::yield();
    delete old;
    const std::lock_guard<std::mutex> hold(s_retired_lock);
    for (DrawPair* p : s_retired) delete p;
    s_retired.clear();
    return 0;
}

int psx_host_overlay_has_draw(void) { return s_draw.load() ? 1 : 0; }

void psx_host_overlay_draw(int width, int height)
{
    if (width < 1 || height < 1) return;
    s_draw_inflight.fetch_add(1);
    // Loaded only after the count went up: a swap made earlier is seen here, and one made later
    // finds the count raised and waits before it frees this pair.
    if (DrawPair* pair = s_draw.load()) {
        // The earlier value is put back rather than false, so a nested draw leaves the flag set
        // for the outer one.
        const bool was = s_in_draw;
        s_in_draw = true;
        pair->fn(width, height, pair->context);
        s_in_draw = was;
    }
    s_draw_inflight.fetch_sub(1);
}

int psx_host_set_hud_draw_cb(PsxHostDrawFn fn, void* context)
{
    hud_lock();
    s_hud_fn = fn;
    s_hud_ctx = context;
    hud_unlock();
    if (s_in_hud) return 1;
    while (s_hud_inflight.load() > 0) std::this_thread::yield();
    return 0;
}

void psx_host_hud_draw(int width, int height)
{
    if (width < 1 || height < 1) return;
    hud_lock();
    PsxHostDrawFn fn = s_hud_fn;
    void* ctx = s_hud_ctx;
    // Counted before the lock is released, so a registration that gets the lock next cannot find
    // zero while this copied callback is still to run.
    s_hud_inflight.fetch_add(1);
    hud_unlock();
    if (fn) {
        const bool was = s_in_hud;
        s_in_hud = true;
        fn(width, height, ctx);
        s_in_hud = was;
    }
    s_hud_inflight.fetch_sub(1);
}

void psx_host_set_input_sink(PsxHostInputSinkFn fn, void* context)
{
    s_sink_ctx.store(context);
    s_sink_fn.store(fn);
}

int psx_host_input_sink_dispatch(const union PsxEvent* event)
{
    PsxHostInputSinkFn fn = s_sink_fn.load();
    if (!event || !fn) return 0;
    return fn(event, s_sink_ctx.load()) ? 1 : 0;
}

void psx_host_set_ui_capture(int on) { s_ui_capture.store(on ? 1 : 0); }

int psx_host_ui_capture_active(void) { return s_ui_capture.load(); }

int psx_menu_set_provider(const PsxMenuProvider* table)
{
    // A table of another version is refused and the registered one stays; null passes and clears
    // it. Only the pointer is kept, so the table must outlive its registration.
    if (table && table->version != PSX_MENU_PROVIDER_VERSION) return 0;
    s_provider.store(table);
    return 1;
}

const PsxMenuProvider* psx_menu_provider(void) { return s_provider.load(); }

void psx_menu_set_disc_ops(const PsxMenuDiscOps* table) { s_disc.store(table); }

const PsxMenuDiscOps* psx_menu_disc_ops(void) { return s_disc.load(); }

void host_services_reset(void)
{
    // Going through the setters makes a reset outside a draw wait for running callbacks too.
    psx_host_overlay_set_draw_cb(nullptr, nullptr);
    psx_host_set_hud_draw_cb(nullptr, nullptr);
    psx_host_set_input_sink(nullptr, nullptr);
    s_ui_capture.store(0);
    s_provider.store(nullptr);
    s_disc.store(nullptr);
}

} // extern "C"
