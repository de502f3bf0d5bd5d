// The stack-usage profile: the emulation thread's stack in use each frame,
// its maximum, and a sample every 128th frame in a ring of 512.
#include <stdio.h>

#include "host/probes/host_json.h"
#include "host/probes/load_probes.h"
#include "host/probes/load_probes_internal.h"
#include "platform/psx_thread_stack.h"

namespace {

// Each sample call measures the stack in use, keeps the latest and highest figures, and on every
// 128th frame writes to a ring at a running sequence number modulo 512. The JSON call works out
// from that number alone how many entries are valid and where the oldest one sits. This is why a
// reset can leave old samples in the ring and only set the sequence to 0.
constexpr uint32_t kStride = 128;
constexpr uint32_t kRing = 512;

struct StackSample {
    uint32_t frame;
    uint32_t kb;
};

uint32_t g_stack_used_now_kb;
uint32_t g_stack_used_max_kb;
uint32_t g_stack_frame_now;
StackSample g_stack_prof[kRing];
uint64_t g_stack_prof_seq;

} // namespace

void stack_profile_reset(void)
{
    g_stack_used_now_kb = g_stack_used_max_kb = g_stack_frame_now = 0;
    g_stack_prof_seq = 0;
}

extern "C" {

void stack_profile_sample(uint32_t frame)
{
    const uint32_t kb = uint32_t(psx_thread_stack_in_use() / 1024);
    g_stack_used_now_kb = kb;
    if (kb > g_stack_used_max_kb) g_stack_used_max_kb = kb;
    g_stack_frame_now = frame;
    // Frame 0 is sampled too, and a full ring spans 512 * 128 = 65,536 frames.
    if (frame % kStride == 0) g_stack_prof[g_stack_prof_seq++ % kRing] = StackSample{frame, kb};
}

size_t stack_profile_json(char* buffer, size_t size)
{
    if (!buffer || size == 0) return 0;
    // Copied once so that count and the ring positions agree even if a sample is added during the
    // loop.
    const uint64_t seq = g_stack_prof_seq;
    const uint32_t count = uint32_t(seq < kRing ? seq : kRing);
    size_t used = 0;
    host_json_append(buffer, size, &used,
                     "{\"now\":{\"f\":%u,\"kb\":%u},\"max_kb\":%u,\"stride\":%u,\"count\":%u,\"samples\":[",
                     g_stack_frame_now, g_stack_used_now_kb, g_stack_used_max_kb, kStride, count);
    for (uint32_t i = 0; i < count; ++i) {
        // the closing brackets always fit
        if (size - used < 48) break;
        // Goes from oldest to newest: with seq at 600 and count at 512, the first index is 88.
        const StackSample s = g_stack_prof[(seq - count + i) % kRing];
        host_json_append(buffer, size, &used, "%s{\"f\":%u,\"kb\":%u}", i ? "," : "", s.frame, s.kb);
    }
    host_json_append(buffer, size, &used, "]}");
    return used;
}

} // extern "C"
