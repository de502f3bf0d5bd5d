// Shared steps of drawing commands: vertex decoding and the early draw-area
// rejection tests (wider on a native-wide surface). The texture set-up and
// the per-triangle precision slots, run with every triangle, are inline in
// gpu_internal.h.
#include "core/diag_sink.h"
#include "gpu/gpu_internal.h"
#include "gpu/gpu_neighbours.h"
#include "gpu/gpu_render.h"
#include "gpu/gpu_ws_hooks.h"
#include "gpu/gpu_ws_state.h"
#include "psx_memory.h"

namespace gpu {

int32_t s_texture_correction_enabled;
uint64_t s_texcorr[5];

namespace {

// Packets of the host backdrop area and primitives the widescreen layer
// marked wide carry 16-bit x values: they may lie beyond the console's range.
bool wide_x_packet() {
    if (g_bg2d_host_size) {
        const uint32_t a = fifo.gp0_cmd_source_addr & 0x1FFFFFFFu, base = g_bg2d_host_base & 0x1FFFFFFFu;
        uint32_t marker = 0;
        if (a >= base + 4 && (a - base - 4) % 32 == 0 && a - base - 4 + 32 <= g_bg2d_host_size && a != 4 &&
            psx_peek_word(fifo.gp0_cmd_source_addr + 24, &marker)) {
            marker &= 0x7FFFFFFFu;
            if (marker == 0x58364247u || marker == 0x58364248u) return true;
        }
    }
    if (ws_mode != 2 || fifo.gp0_cmd_source_addr == 0xFFFFFFFFu || g_gpu_ws->present_native_43()) return false;
    const uint32_t key = psx_gpu_packet_key(fifo.gp0_cmd_source_addr - 4);
    if (!key) return false;
    const uint32_t frame = (uint32_t)s_frame_count;
    for (uint32_t k = 0; k < 4; ++k) {
        const WsPrimitiveRole& e = ws_primitive_roles[((key >> 2) + k) & (WS_ROLE_ENTRIES - 1)];
        if (e.key == key && frame - e.frame <= 2) return e.wide != 0;
    }
    return false;
}

bool tracked_display_buffer(int32_t x) {
    for (int i = 0; i < disp.ws_fb_n; ++i)
        if ((int32_t)disp.ws_fb_base[i] == x) return true;
    return false;
}

}  // namespace

int32_t parse_vertex(uint32_t word, int32_t* x, int32_t* y) {
    *y = sext11(word >> 16);
    if ((g_bg2d_host_size || ws_mode == 2) && wide_x_packet())
        *x = (int32_t)(int16_t)(word & 0xFFFF);
    else
        *x = sext11(word);
    return *x;
}

uint32_t current_texpage() {
    return (uint32_t)(texpage_x | (texpage_y << 4) | (semi_transparency << 5) | (texpage_colors << 7));
}

void draw_area_host_x_bounds(int32_t* left, int32_t* right) {
    *left = draw_area_left;
    *right = draw_area_right;
    if (ws_mode != 2 || g_gpu_ws->native_scene() || g_gpu_ws->present_native_43()) return;
    int32_t vx = 0;
    if (!g_gpu_ws->local_viewport_draw_target(&vx) && !g_gpu_ws->display_viewport_draw_target(nullptr) &&
        !tracked_display_buffer(draw_area_left))
        return;
    const int32_t o = g_gpu_ws->nw_offset();
    if (o <= 0) return;
    GpuWsView view = {0, 0, 0};
    g_gpu_ws->view_packet(&view);
    const int32_t s = view.shift;
    const int32_t l = draw_area_left - o - (s > 0 ? s : 0);
    const int32_t r = draw_area_left + g_gpu_ws->disp_w() + o - (s < 0 ? s : 0) - 1;
    if (l < *left) *left = l;
    if (r > *right) *right = r;
}

int draw_area_out_bbox(const int32_t* xs, const int32_t* ys, int n) {
    int32_t minx = xs[0], maxx = xs[0], miny = ys[0], maxy = ys[0];
    for (int k = 1; k < n; ++k) {
        if (xs[k] < minx) minx = xs[k];
        if (xs[k] > maxx) maxx = xs[k];
        if (ys[k] < miny) miny = ys[k];
        if (ys[k] > maxy) maxy = ys[k];
    }
    // the plain bounds stand outside native-wide mode, without asking the row
    int32_t left = draw_area_left, right = draw_area_right;
    if (ws_mode == 2) draw_area_host_x_bounds(&left, &right);
    return right < minx || maxx < left || maxy < draw_area_top || draw_area_bottom < miny;
}

int draw_area_out_rect(int32_t x, int32_t y, int32_t w, int32_t h) {
    if (w < 1 || h < 1) return 1;
    int32_t left, right;
    draw_area_host_x_bounds(&left, &right);
    return !(left < x + w && right >= x && draw_area_top < y + h && draw_area_bottom >= y);
}

}  // namespace gpu
