// Image warm-up: a background thread maps the boot executable's modules
// (region 0x00010000) into the process ahead of need, so that the first
// dispatch into them does not wait for the dynamic loader. The thread only
// maps; registering stays with the loader on the emulation thread. Slots
// change state by compare-and-swap; the handle is stored before a slot
// moves to mapped.
#include <string>
#include <thread>
#include <vector>

#include "overlay/overlay_loader_internal.h"
#include "overlay/overlay_posix.h"
#include "overlay/overlay_switches.h"
#include "platform/psx_clock.h"
#include "platform/psx_thread.h"

overlay_warm_slot g_overlay_warm[OVERLAY_CACHE_IDX_CAP];
std::atomic<int32_t> g_overlay_image_warm_pending{0};
std::atomic<int32_t> g_overlay_image_warm_loaded{0};
int32_t g_overlay_warm_capacity_dropped = 0;

namespace {

constexpr uint32_t kBootTextRegion = 0x00010000u;
constexpr uint64_t kWarmDelayMs = 5000;

struct WarmJob {
    int32_t entry;
    std::string path;
};

// Jobs of an earlier loader life (a reset) leave the slots alone.
std::atomic<uint32_t> s_warm_epoch{1};

bool warm_enabled() { return !overlay_switch_starts_with(PSX_SW_OVERLAY_IMAGE_WARM, "0Nn"); }

void warm_thread(std::vector<WarmJob> jobs, uint64_t not_before_ms, uint32_t epoch)
{
    psx_thread_set_name("overlay-warm");
    psx_thread_lower_priority();
    const uint64_t now = psx_host_mono_ms();
    if (now < not_before_ms) psx_host_sleep_ms((uint32_t)(not_before_ms - now));
    for (const WarmJob& job : jobs) {
        overlay_warm_slot& slot = g_overlay_warm[job.entry];
        if (s_warm_epoch.load() == epoch && slot.state.load() == OVERLAY_WARM_QUEUED) {
            void* library = overlay_cache_trusted(job.path.c_str(), 0)
                                ? psx_overlay_posix_library_open(job.path.c_str(), nullptr, 0)
                                : nullptr;
            int32_t queued = OVERLAY_WARM_QUEUED;
            if (library) {
                slot.handle.store(library);
                if (s_warm_epoch.load() == epoch && slot.state.compare_exchange_strong(queued, OVERLAY_WARM_MAPPED)) {
                    ++g_overlay_image_warm_loaded;
                } else {
                    slot.handle.store(nullptr);
                    psx_overlay_posix_library_close(library);
                    if (s_warm_epoch.load() == epoch) slot.state.store(OVERLAY_WARM_IDLE);
                }
            } else if (!slot.state.compare_exchange_strong(queued, OVERLAY_WARM_FAILED)) {
                if (s_warm_epoch.load() == epoch) slot.state.store(OVERLAY_WARM_IDLE);
            }
        }
        --g_overlay_image_warm_pending;
    }
}

} // namespace

void overlay_warm_seed(void)
{
    if (!warm_enabled() || g_overlay_warm_capacity_dropped || overlay_candidate_count() >= OVERLAY_CAND_CAP) return;
    std::vector<WarmJob> jobs;
    for (int32_t i = 0; i < g_overlay_cache_count; ++i) {
        const overlay_cache_entry& e = g_overlay_cache[i];
        if (e.region_base != kBootTextRegion || e.suppressed || e.manifest_count < 1 || e.manifest_count > 8) continue;
        int32_t idle = OVERLAY_WARM_IDLE;
        if (!g_overlay_warm[i].state.compare_exchange_strong(idle, OVERLAY_WARM_QUEUED)) continue;
        jobs.push_back({i, e.path});
        ++g_overlay_image_warm_pending;
    }
    if (jobs.empty()) return;
    const uint64_t not_before = psx_host_mono_ms() + kWarmDelayMs;
    const int32_t queued = (int32_t)jobs.size();
    std::vector<int32_t> entries;
    for (const WarmJob& j : jobs) entries.push_back(j.entry);
    try {
        std::thread(warm_thread, std::move(jobs), not_before, s_warm_epoch.load()).detach();
    } catch (...) {
        for (int32_t entry : entries) g_overlay_warm[entry].state.store(OVERLAY_WARM_IDLE);
        g_overlay_image_warm_pending -= queued;
    }
}

void overlay_warm_release(int32_t entry)
{
    if (entry < 0 || entry >= OVERLAY_CACHE_IDX_CAP) return;
    overlay_warm_slot& slot = g_overlay_warm[entry];
    int32_t queued = OVERLAY_WARM_QUEUED;
    slot.state.compare_exchange_strong(queued, OVERLAY_WARM_CANCELLED);
    if (slot.state.load() == OVERLAY_WARM_MAPPED) {
        void* library = slot.handle.exchange(nullptr);
        slot.state.store(OVERLAY_WARM_IDLE);
        psx_overlay_posix_library_close(library);
    }
}

void overlay_warm_drop_all(void)
{
    for (int32_t i = 0; i < OVERLAY_CACHE_IDX_CAP; ++i) overlay_warm_release(i);
    g_overlay_warm_capacity_dropped = 1;
}

void overlay_warm_reset(void)
{
    ++s_warm_epoch;
    for (overlay_warm_slot& slot : g_overlay_warm) {
        psx_overlay_posix_library_close(slot.handle.exchange(nullptr));
        slot.state.store(OVERLAY_WARM_IDLE);
    }
    g_overlay_warm_capacity_dropped = 0;
}
