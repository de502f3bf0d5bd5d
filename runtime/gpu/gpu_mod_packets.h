// Mod texture packets: a shaded textured triangle that a mod built in its
// texture-packet memory may name an OpenGL texture bank to sample and carry
// sub-pixel positions and perspective weights after its words. The mod
// runtime, above the GPU, answers the two questions through a row it
// installs; the neutral row names no bank. GP0 execution asks only about
// packets read from the physical range that holds every packet memory, and
// only while there is one: setting a range swaps the shaded textured
// triangle's handlers for forms that ask, so without mods the triangle
// path is the console's with no test added.
#pragma once
#include <stdint.h>

#include "gpu/render_backend.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct GpuModPacketHooks {
    // bank id of the packet at source (0: none) from its words
    int (*packet_bank)(uint32_t source, const uint32_t* words, int count);
    // 1 when a valid precision record follows the packet at source
    int (*packet_precision)(uint32_t source, float weights[3], float positions[6]);
} GpuModPacketHooks;

// Never null.
extern const GpuModPacketHooks* g_gpu_mod_packets;
// The range, physical: size 0 when there is none.
extern uint32_t g_gpu_mod_packet_base, g_gpu_mod_packet_size;
// Installs a complete row; null puts the neutral row back.
void gpu_set_mod_packet_hooks(const GpuModPacketHooks* hooks);
void gpu_mod_packets_set_range(uint32_t base, uint32_t size);

#ifdef __cplusplus
}

namespace gpu {
// A packet read from source may be a mod's.
inline bool mod_packet_source(uint32_t source) {
    return (source & 0x1FFFFFFFu) - g_gpu_mod_packet_base < g_gpu_mod_packet_size;
}
// The 0x34 packet in the command buffer, placed (offset added) in t: 1 when
// it names a bank, drawn from the bank or dropped; 0 leaves it to the
// console's path.
int mod_packet_triangle(GrTriangle* t);
}  // namespace gpu
#endif
