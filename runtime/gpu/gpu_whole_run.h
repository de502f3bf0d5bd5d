// A run of words that is one whole packet, found at the FIFO's idle state:
// the FIFO's notes it leaves, shared by the FIFO's run forms and the
// polygon kinds' own whole-run entries.
#pragma once
#include <stdint.h>
#include <string.h>

#include "core/exec_state.h"
#include "gpu/gpu_internal.h"

namespace gpu {

// The packet length of a polygon kind.
constexpr int gp0_polygon_length(bool textured, bool quad, bool shaded) {
    return 1 + (quad ? 4 : 3) * (1 + (textured ? 1 : 0) + (shaded ? 1 : 0)) - (shaded ? 1 : 0);
}

// The n words of a packet into the command buffer, n a packet length: a
// copy of fixed size for each.
__attribute__((always_inline)) inline void gp0_copy_packet(const uint32_t* words, int n) {
    uint32_t* b = fifo.gp0_cmd_buf;
    switch (n) {
    case 2: memcpy(b, words, 8); break;
    case 3: memcpy(b, words, 12); break;
    case 4: memcpy(b, words, 16); break;
    case 5: memcpy(b, words, 20); break;
    case 6: memcpy(b, words, 24); break;
    case 7: memcpy(b, words, 28); break;
    case 8: memcpy(b, words, 32); break;
    case 9: memcpy(b, words, 36); break;
    default: memcpy(b, words, 48); break;  // 12
    }
}

// The guest address of the last word of n read in a row from `source`, a
// known address: a whole run never has none (gpu_write_gp0_words sends
// those the general way, a list node's is its address).
constexpr uint32_t gp0_last_source(uint32_t source, int n) { return source + 4 * (uint32_t)(n - 1); }

// The packet of n words copied in and run by `exec` in the GPU's execution
// phase, leaving the FIFO as its words one by one would (collected =
// needed, the source notes at the command word `source` and the last word
// `last`, every word counted). `exec` takes what it needs of the words
// before the call: after the copy they would have to be read again.
template <class Exec>
__attribute__((always_inline)) inline void gp0_run_whole_packet(const uint32_t* words, int n, uint32_t source,
                                                                uint32_t last, Exec exec) {
    g_gpu_gp0_words += (uint32_t)n;
    fifo.gp0_cmd_source_addr = source;
    fifo.gp0_next_source_addr = last;
    gp0_copy_packet(words, n);
    fifo.gp0_words_collected = fifo.gp0_words_needed = n;
    const int32_t saved_phase = g_exec_phase;
    g_exec_phase = PSX_EXEC_PHASE_GPU;
    exec();
    g_exec_phase = saved_phase;
}

}  // namespace gpu
