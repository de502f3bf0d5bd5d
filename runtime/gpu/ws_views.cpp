// Wide views and the screen-point map. A view says how far the wide
// picture reaches into each strip, how far it is shifted and how wide the
// parts are that the game's map cannot fill; the view of the frame comes
// from the camera sample of the last frame or the one before, the view of
// a packet from the host-built backdrop packet's own words or the 2D layer
// whose guest range holds it. The map stamps, in X-squash mode, the frame
// in which the geometry coprocessor produced each screen point.
#include <string.h>

#include "core/diag_sink.h"
#include "gpu/gpu_internal.h"
#include "gpu/gpu_ws_state.h"
#include "gpu/ws_internal.h"
#include "gpu/ws_nw.h"
#include "psx_memory.h"

WsView ws_view;
uint32_t ws_view_frame = 0xFFFFFFFFu;
WsViewLayer ws_view_layers[WS_VIEW_LAYERS];
uint32_t ws_view_min_addr, ws_view_max_addr, ws_view_active_addr;

namespace ws {

namespace {

constexpr uint32_t kNoSource = 0xFFFFFFFFu;
constexpr int32_t kMarkerSigned = -667532728;

struct ScreenPoints {
    int32_t tracking;
    uint16_t map[1024 * 512];
};
ScreenPoints s_sxy;

uint32_t now() { return (uint32_t)s_frame_count; }

bool view_exists() {
    return ws_view_manual || (ws_view_camera_addr && ws_view_min_addr && ws_view_max_addr && ws_view_active_addr);
}

// Native-wide applies to the scene and the picture is narrow enough for
// a view.
bool view_scene() { return ws_mode == 2 && scene_wide() && ws_disp_w() <= 384; }

uint32_t sxy_index(int32_t x, int32_t y) {
    return (((uint32_t)(y + 256) & 0x1FFu) << 10) | ((uint32_t)(x + 512) & 0x3FFu);
}

uint32_t word_at(uint32_t address) {
    uint32_t w = 0;
    psx_peek_word(address, &w);
    return w;
}

}  // namespace

void views_reset() {
    ws_view = WsView{};
    ws_view_frame = 0xFFFFFFFFu;
    memset(ws_view_layers, 0, sizeof ws_view_layers);
    ws_view_min_addr = ws_view_max_addr = ws_view_active_addr = 0;
    s_sxy.tracking = 0;  // the map itself is never cleared
}

}  // namespace ws

using namespace ws;

extern "C" {

int ws_view_enabled(void) { return view_exists() && view_scene(); }

void ws_view_current(WsView* out) {
    if (!out) return;
    const int32_t e = ws_mode == 2 && scene_wide() ? ws_nw_configured_offset() : 0;
    const uint32_t age = now() - ws_view_frame;
    if (view_exists() && view_scene() && ws_view_frame != 0xFFFFFFFFu && age <= 1) {
        *out = ws_view;
        return;
    }
    *out = WsView{e, e, 0, 0, 0};
}

void ws_view_packet(WsView* out) {
    if (!out) return;
    const uint32_t P = gpu::fifo.gp0_cmd_source_addr;
    if (P != kNoSource && ws_bg2d_host_packet()) {
        const uint32_t p = P & 0x1FFFFFFFu;
        const uint32_t c = word_at(p + 12), e = word_at(p + 16), f = word_at(p + 20), marker = word_at(p + 24);
        const int32_t low31 = (int32_t)(marker << 1) >> 1;
        const int32_t g = low31 == kMarkerSigned ? (int32_t)(int16_t)c : (int32_t)c;
        const int32_t E = ws_mode == 2 && !gpu_ws_present_native_43() ? ws_nw_configured_offset() : 0;
        const int32_t left = E + g - (int32_t)e;
        *out = WsView{left, 2 * E - left - (int32_t)e - (int32_t)f, g, (int32_t)e, (int32_t)f};
        return;
    }
    if (!view_exists() || !view_scene() || P == kNoSource) {
        ws_view_current(out);
        return;
    }
    const uint32_t p = P & 0x1FFFFFFFu;
    for (const WsViewLayer& l : ws_view_layers) {
        if ((l.frame == now() || l.frame + 1 == now()) && p >= l.lo && p < l.hi) {
            *out = l.view;
            return;
        }
    }
    ws_view_current(out);
}

int gpu_ws_set_gte_sxy_tracking(int on) { return s_sxy.tracking = on != 0; }

void gpu_ws_note_gte_sxy(int32_t x, int32_t y) {
    if (!s_sxy.tracking || ws_xnum == ws_xden) return;
    if (ws_mode != 0 && (native_scene() || gpu_ws_present_native_43())) return;
    s_sxy.map[sxy_index(x, y)] = (uint16_t)(0x8000u | (now() & 0x7FFFu));
}

int gpu_ws_gte_sxy_recent(int32_t x, int32_t y) {
    if (!s_sxy.tracking) return 0;
    const uint16_t e = s_sxy.map[sxy_index(x, y)];
    return e != 0 && ((now() - e) & 0x7FFFu) <= 8;
}

}  // extern "C"
