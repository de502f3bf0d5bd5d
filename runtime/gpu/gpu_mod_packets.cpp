// Mod texture packets (see gpu_mod_packets.h): the row, its neutral form
// and the banked draw of a shaded textured triangle.
#include "gpu/gpu_mod_packets.h"

#include "gpu/gpu_internal.h"
#include "gpu/gpu_render.h"
#include "gpu/gpu_ws_hooks.h"

namespace {

int no_bank(uint32_t, const uint32_t*, int) { return 0; }
int no_precision(uint32_t, float*, float*) { return 0; }
const GpuModPacketHooks kNoPackets = {no_bank, no_precision};

// A sub-pixel position with the drawing offset, in 16.16 fixed point.
int32_t fixed(float position, int32_t offset) { return (int32_t)((position + (float)offset) * 65536.0f); }

}  // namespace

extern "C" {

const GpuModPacketHooks* g_gpu_mod_packets = &kNoPackets;
uint32_t g_gpu_mod_packet_base, g_gpu_mod_packet_size;

void gpu_set_mod_packet_hooks(const GpuModPacketHooks* hooks) { g_gpu_mod_packets = hooks ? hooks : &kNoPackets; }
void gpu_mod_packets_set_range(uint32_t base, uint32_t size) {
    g_gpu_mod_packet_base = base & 0x1FFFFFFFu;
    g_gpu_mod_packet_size = size;
    gpu::gp0_set_mod_packets(size != 0);
}

}  // extern "C"

namespace gpu {

int mod_packet_triangle(GrTriangle* t) {
    const uint32_t source = fifo.gp0_cmd_source_addr;
    const uint32_t* b = fifo.gp0_cmd_buf;
    const int bank = g_gpu_mod_packets->packet_bank(source, b, 9);
    if (!bank) return 0;
    // only the OpenGL renderer samples banks: elsewhere the triangle is dropped
    if (gr_backend() != GR_BACKEND_OPENGL || !g_gpu_gl_banks->select_texture_bank((uint32_t)bank)) return 1;
    t->c[0] = b[0] & 0xFFFFFF;
    t->c[1] = b[3] & 0xFFFFFF;
    t->c[2] = b[6] & 0xFFFFFF;
    t->raw = (int)((b[0] >> 24) & 1);
    gr_set_semi_transparency((int)((b[0] >> 25) & 1), semi_transparency);
    prepare_precise_triangle(1, 4, 7, t->x, t->y);
    prepare_texture_triangle(1, 4, 7);
    float w[3], xy[6];
    if (g_gpu_mod_packets->packet_precision(source, w, xy)) {
        gr_set_precise_triangle(1, fixed(xy[0], draw_offset_x), fixed(xy[1], draw_offset_y),
                                fixed(xy[2], draw_offset_x), fixed(xy[3], draw_offset_y),
                                fixed(xy[4], draw_offset_x), fixed(xy[5], draw_offset_y));
        gr_set_perspective_triangle(1, w[0], w[1], w[2]);
    }
    gr_shaded_textured_triangle(t);
    g_gpu_gl_banks->select_texture_bank(0);
    return 1;
}

}  // namespace gpu
