// The per-frame counter ring and its JSON.
#include "gpu/vk_perf.h"

#include <stdio.h>
#include <string.h>

#include <chrono>

#include "gpu/vk_state.h"

namespace {

// Each commit writes one slot of the three arrays at head modulo 256, so once 256 frames are in,
// the newest overwrites the oldest.
struct Ring {
    VkFramePerf rec[VK_PERF_RING];
    uint32_t f[VK_PERF_RING];
    uint64_t qpc[VK_PERF_RING];
    uint32_t head, present_idx;
};
Ring s_ring;

} // namespace

// vk_perf_commit clears this record in place, so a held pointer goes on to count the next frame.
VkFramePerf* vk_perf_cur(void) { return &g_vkr.perf; }

void vk_perf_reset(void)
{
    memset(&s_ring, 0, sizeof s_ring);
    memset(&g_vkr.perf, 0, sizeof g_vkr.perf);
}

void vk_perf_commit(void)
{
    // head counts commits and is reduced only here: with head at 300 the record goes to slot 44.
    const uint32_t at = s_ring.head % VK_PERF_RING;
    s_ring.f[at] = s_ring.present_idx++;
    // Steady-clock nanoseconds have no fixed zero point, so use them as differences between
    // records.
    s_ring.qpc[at] = (uint64_t)std::chrono::duration_cast<std::chrono::nanoseconds>(
                         std::chrono::steady_clock::now().time_since_epoch())
                         .count();
    s_ring.rec[at] = g_vkr.perf;
    s_ring.head++;
    // Cleared after the copy above, so the next frame counts from zero.
    memset(&g_vkr.perf, 0, sizeof g_vkr.perf);
}

int vk_perf_json(char* buffer, size_t size, int max_frames)
{
    if (!buffer || size < 3) return 0;
    size_t len = 0;
    buffer[len++] = '[';
    uint32_t n = s_ring.head;
    if (max_frames < 0) max_frames = 0;
    if (n > (uint32_t)max_frames) n = (uint32_t)max_frames;
    if (n > VK_PERF_RING) n = VK_PERF_RING;
    // a record is kept only whole, and only while 256 bytes stay free
    const size_t limit = size > 256 ? size - 256 : 0;
    // With every number at its largest a record is 357 characters, comma included, so it fits
    // uncut.
    char rec[512];
    for (uint32_t k = 0; k < n; k++) {
        // Oldest first: head 300 and n 10 start at 290, which is slot 34.
        const uint32_t at = (s_ring.head - n + k) % VK_PERF_RING;
        const VkFramePerf& p = s_ring.rec[at];
        const int m = snprintf(rec, sizeof rec,
                               "%s{\"f\":%u,\"qpc\":%llu,\"wait_us\":%u,\"acquire_us\":%u,\"present_us\":%u,"
                               "\"alloc\":%u,\"alloc_kb\":%u,\"oneshot\":%u,\"submit\":%u,\"sync\":%u,\"pack\":%u,"
                               "\"blit\":%u,\"upload\":%u,\"copy\":%u,\"geo\":%u,\"tex\":%u,\"wide\":%u,\"wclr\":%u}",
                               k ? "," : "", s_ring.f[at], (unsigned long long)s_ring.qpc[at], p.wait_us,
                               p.acquire_us, p.present_us, p.alloc, p.alloc_kb, p.oneshot, p.submit, p.sync, p.pack,
                               p.blit, p.upload, p.copy, p.geo, p.tex, p.wide, p.wclr);
        // Stopping before the copy leaves the array valid JSON; a buffer of 256 bytes or less
        // gives "[]".
        if (m < 0 || len + (size_t)m + 2 > size || len + (size_t)m > limit) break;
        memcpy(buffer + len, rec, (size_t)m);
        len += (size_t)m;
    }
    buffer[len++] = ']';
    buffer[len] = 0;
    return (int)len;
}
