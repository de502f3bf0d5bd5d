// The Vulkan presenter's per-frame counters: the record of the frame in
// progress, the ring of the last 256 committed frames and their JSON for
// the inspection server.
#pragma once
#include <stddef.h>
#include <stdint.h>

struct VkFramePerf {
    uint32_t wait_us, acquire_us, present_us;
    uint32_t alloc, alloc_kb, oneshot, submit, sync, pack, blit, upload, copy, geo, tex, wide, wclr;
};

enum { VK_PERF_RING = 256 };

// The frame in progress (counted by the drawing and presenting paths).
VkFramePerf* vk_perf_cur(void);
// Commits the frame in progress (numbered in present order) and starts the next.
void vk_perf_commit(void);
// Ring, frame number and frame in progress back to the start.
void vk_perf_reset(void);
// "[...]" of the last min(committed, max_frames, 256) records, oldest
// first; only whole records that leave 256 bytes of the buffer free. The
// length written (without the terminator); 0 when the buffer cannot hold "[]".
int vk_perf_json(char* buffer, size_t size, int max_frames);
