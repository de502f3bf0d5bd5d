// Split-screen local viewports: the gate (a split screen drawn recently
// and the game-state word), the local player's half and its wide layout,
// the draw targets, the dividing line, the projection renderer's width
// sites, and the native-wide target that follows the draw area.
#include <algorithm>

#include "gpu/gpu_internal.h"
#include "gpu/gpu_render.h"
#include "gpu/gpu_ws_state.h"
#include "gpu/ws_internal.h"
#include "psx_memory.h"

namespace ws {

namespace {

struct Split {
    uint32_t width_sites[16] = {};
    int32_t width_count = 0;
};
Split s_split;

// Both halves must have been drawn recently. One fresh half is not enough, since a full-screen
// scene can also touch one side.
bool ages_recent() { return gpu::disp.split_recent_left_age <= 8 && gpu::disp.split_recent_right_age <= 8; }

bool gate_word_matches() {
    // With no gate configured the word test passes, and the split then rests on the two ages
    // alone.
    if (ws_local_viewport_state_addr == 0 || ws_local_viewport_state_value_count <= 0) return true;
    const uint32_t w = psx_read_word(ws_local_viewport_state_addr);
    for (int32_t i = 0; i < ws_local_viewport_state_value_count; ++i)
        if (ws_local_viewport_state_values[i] == w) return true;
    return false;
}

GpuDisplayInfo display() {
    GpuDisplayInfo d{};
    gpu_get_display_info(&d);
    return d;
}

}  // namespace

void split_reset() { s_split = Split{}; }

// The guest memory read comes last, so it is skipped unless a split is configured and both halves
// are recent.
bool split_gate() { return ws_local_viewport_cfg && ages_recent() && gate_word_matches(); }

}  // namespace ws

using namespace ws;

extern "C" {

// Works out the local player's half and how wide it may become. Each output is optional and is
// written only on success, so callers can pass null for what they don't need and must ignore the
// rest when the result is 0.
int ws_local_viewport_layout(int32_t* x, int32_t* l, int32_t* wide, int32_t* e) {
    if (ws_mode != 2 || !wider_than_43() || !split_gate()) return 0;
    const GpuDisplayInfo d = display();
    if (d.depth24 || d.disabled || (d.width & 1) || d.visible_height < 1) return 0;
    const int64_t wd = d.width, num = cfg_num(), den = cfg_den();
    const int32_t half = (int32_t)(wd / 2);
    // Finds the width of the whole picture at the configured aspect, rounded to nearest. At 320
    // pixels and 16:9 this is (15360 + 18) / 36 = 427. The half is 160, so extra is 267, the
    // margin on each side 133 and the wide width 426; the odd pixel is dropped to keep the sides
    // equal.
    const int32_t full = (int32_t)((wd * 3 * num + 2 * den) / (4 * den));
    const int32_t extra = std::max(full, half) - half;
    const int32_t ee = extra / 2, wide_w = half + 2 * ee;
    if (extra <= 1 || half >= wide_w) return 0;
    if (x) *x = d.x + (g_cfg.viewport_slot ? half : 0);
    if (l) *l = half;
    if (wide) *wide = wide_w;
    if (e) *e = ee;
    return 1;
}

int32_t ws_disp_x(void) {
    int32_t x = 0;
    // The result 0 can mean either no layout or a layout that starts at 0, so it does not tell
    // whether a split is active.
    return ws_local_viewport_layout(&x, nullptr, nullptr, nullptr) ? x : 0;
}
int32_t gpu_ws_netplay_local_viewport_base_x(void) { return ws_disp_x(); }

int32_t gpu_ws_netplay_local_viewport_width(void) {
    int32_t wide = 0;
    return ws_local_viewport_layout(nullptr, nullptr, &wide, nullptr) ? wide : 0;
}

int ws_local_viewport_draw_target(int32_t* x_out) {
    int32_t x = 0, l = 0;
    if (!ws_local_viewport_layout(&x, &l, nullptr, nullptr) || l <= 0) return 0;
    using namespace gpu;
    // Any horizontal overlap with the local half is enough. The draw area's right edge is
    // inclusive, while x + l is the first column past the half.
    if (draw_area_right < x || draw_area_left >= x + l || draw_area_top > draw_area_bottom) return 0;
    if (x_out) *x_out = x;
    return 1;
}

int ws_display_viewport_draw_target(int32_t* x_out) {
    const GpuDisplayInfo d = display();
    if (d.depth24 || d.disabled || d.visible_height <= 0) return 0;
    using namespace gpu;
    const int32_t lines = std::min(d.visible_height, 512);
    if (draw_area_right < d.x || draw_area_left >= d.x + d.width) return 0;
    if (draw_area_bottom < d.y || draw_area_top >= d.y + lines) return 0;
    if (x_out) *x_out = d.x;
    return 1;
}

int ws_local_viewport_divider(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour15, int semi) {
    // Only an opaque black rectangle can be the dividing line, and only while the scene is shown
    // wide.
    if (ws_mode != 2 || !scene_wide() || colour15 != 0 || semi != 0) return 0;
    if (!ws_local_viewport_layout(nullptr, nullptr, nullptr, nullptr)) return 0;
    const GpuDisplayInfo d = display();
    const int32_t c = d.x + d.width / 2, off = gpu::draw_offset_x;
    // The line must lie within one pixel of the centre and span the full height. With the display
    // at 0 and 320 wide, the centre is 160, so the ends after the draw offset must fall between
    // 159 and 161.
    return x0 + off >= c - 1 && x1 + off <= c + 1 && x0 < x1 && y0 <= 0 && y1 >= d.visible_height;
}

int32_t psx_ws_is_local_viewport_width_site(uint32_t pc) {
    return listed(s_split.width_sites, s_split.width_count, pc);
}

uint32_t psx_ws_local_viewport_width(uint32_t v) {
    if (!ws_local_viewport_cfg || ws_mode != 1 || !ages_recent() || !gate_word_matches()) return v;
    // Changes only a positive width that is exactly half the display; other values at the same
    // site pass through untouched.
    if ((int32_t)v <= 0 || (int64_t)2 * v != gpu::display_width()) return v;
    if (ws_xnum <= 0) return v;
    // Divides by the horizontal squash and rounds up. With ws_xnum 3 and ws_xden 4, a width of 160
    // becomes (640 + 2) / 3 = 214.
    return (uint32_t)(((int64_t)v * ws_xden + ws_xnum - 1) / ws_xnum);
}

void gpu_ws_set_local_viewport_width_sites(const uint32_t* addresses, int n) {
    if (!addresses || n < 0) n = 0;
    if (n > 16) n = 16;
    // The segment bits are removed, so 0x80012340 and 0x00012340 become the same entry.
    for (int i = 0; i < n; ++i) s_split.width_sites[i] = addresses[i] & 0x1FFFFFFFu;
    s_split.width_count = n;
    psx_ws_interp_sites_set(SITES_VIEWPORT_WIDTH, s_split.width_sites, (uint32_t)n);
}

void gpu_ws_set_local_viewport_native_wide(int on) { g_cfg.viewport_native = on != 0; }

void gpu_ws_set_local_viewport_state_gate(uint32_t addr, const uint32_t* values, int n) {
    if (!values || n <= 0) {
        // A zero address and count remove the gate, which makes gate_word_matches accept any game
        // state.
        ws_local_viewport_state_addr = 0;
        ws_local_viewport_state_value_count = 0;
        return;
    }
    if (n > 16) n = 16;
    ws_local_viewport_state_addr = addr;
    for (int i = 0; i < n; ++i) ws_local_viewport_state_values[i] = values[i];
    ws_local_viewport_state_value_count = n;
}

void gpu_ws_set_netplay_local_viewport(int active, int slot) {
    ws_local_viewport_cfg = active != 0;
    ws_arm_work();
    // Slot 1 selects the right half; any other value selects the left.
    g_cfg.viewport_slot = slot == 1;
    rows_update();
    // Runs after the slot and the configuration flag are set, because the layout it reads depends
    // on both.
    ws_nw_sync_target();
}

// Points the wide target at whatever the draw area now covers, trying the local half, the display
// and then the known framebuffers. It turns the target off when none fits.
void ws_nw_sync_target(void) {
    if (ws_mode != 2 || native_scene() || gpu_ws_present_native_43()) {
        gr_wide_set_view(0, 0, 0, 0);
        gr_wide_disable_target();
        return;
    }
    int32_t wide = 0, x = 0;
    const int32_t e = ws_nw_configured_offset();
    // Without a split layout the target is the display width plus the margin on both sides.
    if (!ws_local_viewport_layout(nullptr, nullptr, &wide, nullptr)) wide = ws_disp_w() + 2 * e;
    gr_wide_configure(wide, e);
    if (ws_local_viewport_draw_target(&x)) {
        gr_wide_set_target(x);
        return;
    }
    // While a split is configured, drawing outside the local half gets no wide target. Falling
    // through would let the display test claim the other player's half.
    if (ws_local_viewport_cfg) {
        gr_wide_disable_target();
        return;
    }
    if (ws_display_viewport_draw_target(&x)) {
        gr_wide_set_target(x);
        return;
    }
    for (int i = 0; i < gpu::disp.ws_fb_n; ++i)
        if ((int32_t)gpu::disp.ws_fb_base[i] == gpu::draw_area_left) {
            gr_wide_set_target(gpu::draw_area_left);
            return;
        }
    gr_wide_disable_target();
}

}  // extern "C"
