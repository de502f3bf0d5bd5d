// 2D background streaming and the wide view camera: the camera sample
// that splits the native-wide extra width between the two sides (and
// shifts the picture near a map bound), the manual anchor of mods, the
// per-layer views of the game's background layers, the streaming hooks
// that widen the game's column count, first column, start x, edges and
// packet cap, and for one layout of guest background data a refill of
// the ring columns the wide picture reveals with its validator.
#include "gpu/ws_bg2d.h"

#include <algorithm>

#include "core/diag_sink.h"
#include "gpu/gpu_render.h"
#include "gpu/gpu_internal.h"
#include "gpu/gpu_ws_state.h"
#include "gpu/ws_internal.h"
#include "gpu/ws_nw.h"
#include "psx_memory.h"

namespace ws {

namespace {

struct Bg2d {
    int32_t bounds_override, bounds_min, bounds_max;
    // Set between the begin and end calls of a layer. At -1 the hooks get the common view, because
    // ws_bg2d_layer_view treats that index as no particular layer.
    int32_t layer = -1;
    uint32_t independent_mask;
    uint32_t layer_base = 0x800971F8u, ring_base = 0x800A21B8u, map_size_addr = 0x800CD338u,
             layer_stride_addr = 0x8008EC10u;
    uint32_t ring_cols = 64, layer_count = 3, layer_stride = 84, packet_cap = 1000;
    int32_t parent_links = 1;
    // Holds the count the game last passed to psx_ws_bg2d_cols; the refill and the validator use
    // it as the native width in columns.
    int32_t native_cols = 21;
    uint32_t refill_frame = 0xFFFFFFFFu;
    int32_t freshfix = 1;
    int32_t refill_cols;
    uint32_t void_generation = 1, stage_frame = 0xFFFFFFFFu;
};
Bg2d s_bg;

constexpr uint32_t kNoFrame = 0xFFFFFFFFu;

uint32_t now() { return (uint32_t)s_frame_count; }

uint32_t word(uint32_t a) {
    uint32_t w = 0;
    psx_peek_word(a & ~3u, &w);
    return w;
}
uint32_t byte_at(uint32_t a) { return (word(a) >> (8 * (a & 3))) & 0xFF; }
// Guest memory is little-endian, so bit 1 of the address picks the upper or lower half of the
// word. Bit 0 is ignored.
uint32_t half_at(uint32_t a) { return (word(a) >> (8 * (a & 2))) & 0xFFFF; }
int32_t shalf_at(uint32_t a) { return (int16_t)half_at(a); }

bool camera_exists() {
    return ws_view_manual || (ws_view_camera_addr && ws_view_min_addr && ws_view_max_addr && ws_view_active_addr);
}
bool wide_scene() { return ws_mode == 2 && scene_wide(); }
bool view_scene() { return wide_scene() && ws_disp_w() <= 384; }
// A sample from this frame or the one before is accepted; an older one makes the layers fall back
// to an even split.
bool view_live() { return ws_view_frame != kNoFrame && now() - ws_view_frame <= 1; }
int32_t extra() { return ws_nw_configured_offset(); }

// The widening gate of the streaming hooks.
bool widening() { return !g_bg2d_host_size && view_scene(); }

int32_t ceil16(int32_t v) { return (v + 15) / 16; }

WsView current_layer_view() { return ws_bg2d_layer_view(s_bg.layer); }

// Runs its work once per frame, from whichever hook comes first. The camera is sampled before the
// refill because the refill takes its column range from the view.
void refill_due() {
    if (s_bg.refill_frame == now()) return;
    s_bg.refill_frame = now();
    if (!ws_view_manual && camera_exists() && view_scene()) ws_view_sample();
    if (!g_bg2d_host_size && s_bg.freshfix && view_scene() && ws_nw_offset() > 0) psx_ws_tqz8_bg_refill_all();
}

// first and last are map columns in blocks of 256 pixels, while x and y are pixels. A link with
// bit 7 set means that the layer has no parent.
struct Layer {
    int32_t x, y, first, last;
    uint32_t link;
};
Layer layer(uint32_t i) {
    const uint32_t a = s_bg.layer_base + i * s_bg.layer_stride;
    Layer l{shalf_at(a + 10), shalf_at(a + 14), (int32_t)byte_at(a + 77), (int32_t)byte_at(a + 78), byte_at(a + 82)};
    // The parent's scroll is added for one level only; its own link is not followed. A link to the
    // layer itself or beyond the layer count is ignored.
    if (s_bg.parent_links && !(l.link & 0x80) && l.link < s_bg.layer_count && l.link != i) {
        const uint32_t p = s_bg.layer_base + l.link * s_bg.layer_stride;
        l.x += shalf_at(p + 10);
        l.y += shalf_at(p + 14);
    }
    return l;
}

// The map tile of (layer, pixel column px, pixel row y) under the wrap
// rule; false when the column is not filled from the map (*counted when it
// still counts as handled).
struct Column {
    bool fill, counted;
    int32_t block_col;
};
Column map_column(const Layer& l, int32_t px) {
    const int32_t t = l.first * 256;
    if (px < t) return {false, true, 0};
    int32_t c = px >> 8;
    // Past the last block the map wraps to the first one, as long as the layer itself still starts
    // on the map. With blocks 2 to 5, pixel 1536 lies in block 6 and is taken from block 2.
    if (c > l.last) {
        if (l.x >= (l.last + 1) * 256) return {false, true, 0};
        c -= l.last - l.first + 1;
    }
    return {true, true, c};
}

// Visits the 17 or 18 rows of a ring column from the map; f(ring_row, tile).
template <class F>
bool map_rows(uint32_t i, const Layer& l, int32_t px, int32_t block_col, F f) {
    const uint32_t width = byte_at(s_bg.map_size_addr), map = word(0x1F800004u), tiles = word(0x1F800008u);
    if (!width || !map || !tiles) return false;
    // Starts one 16-pixel row above the picture where the map has one. Near the top there is none,
    // so 17 rows are visited instead of 18.
    const int32_t y0 = l.y - 16 > 0 ? l.y - 16 : 0;
    const int rows = l.y >= 16 ? 18 : 17;
    const uint32_t stride = half_at(s_bg.layer_stride_addr);
    int32_t block_row = y0 >> 8, tile_row = (y0 >> 4) & 15;
    // the ring column's place in its block (ring columns are whole blocks)
    const int32_t tile_col = ((px % (int32_t)(s_bg.ring_cols * 16)) / 16) & 15;
    uint32_t block = byte_at(map + width * (uint32_t)block_row + stride * i + (uint32_t)block_col);
    for (int j = 0; j < rows; ++j) {
        // The ring is 32 rows, or 512 pixels, high: from y0 500 the first row is 31 and the next
        // is 0.
        const int ring_row = (((y0 & 0x1FF) >> 4) + j) & 31;
        // A block is 512 bytes, 16 rows of 16 halfword tiles, so a row is 32 bytes and a column 2.
        const uint32_t tile = half_at(tiles + block * 512 + (uint32_t)tile_row * 32 + (uint32_t)tile_col * 2);
        f(ring_row, tile);
        // After the sixteenth tile row the walk enters the block below and must fetch its number.
        if (++tile_row == 16) {
            tile_row = 0;
            ++block_row;
            block = byte_at(map + width * (uint32_t)block_row + stride * i + (uint32_t)block_col);
        }
    }
    return true;
}

uint32_t ring_entry(uint32_t i, int ring_row, uint32_t ring_col) {
    // One layer's ring is 32 rows of halfwords. With 64 columns a row takes 128 bytes and a layer
    // 4096.
    return s_bg.ring_base + i * s_bg.ring_cols * 64 + (uint32_t)ring_row * s_bg.ring_cols * 2 + ring_col * 2;
}

}  // namespace

void bg2d_reset() {
    s_bg = Bg2d{};
    ws_view_frame = kNoFrame;
}

}  // namespace ws

using namespace ws;

extern "C" {

// Divides the extra width of 2 * E between the sides according to how far the camera is from its
// bounds. The result is stamped with the frame even when the scene is not wide, and is then all
// zero.
void ws_view_sample(void) {
    int32_t lo, hi;
    if (s_bg.bounds_override) {
        lo = s_bg.bounds_min, hi = s_bg.bounds_max;
    } else {
        lo = shalf_at(ws_view_min_addr), hi = shalf_at(ws_view_max_addr);
    }
    const int32_t cam = shalf_at(ws_view_camera_addr);
    WsView v{};
    if (wide_scene()) {
        const int32_t E = extra();
        // A camera outside its bounds, or reversed bounds, gives no usable distance, so both sides
        // get the same width without a shift.
        if (E < 1 || hi < lo || cam < lo || cam > hi) {
            v = WsView{E, E, 0, 0, 0};
        } else {
            const int32_t room = cam - lo;
            // What one side cannot show goes to the other. With E 53, bounds 0 to 1000 and the
            // camera at 20, R is 86, L is 20 and the shift is -33.
            const int32_t R = std::min(hi - cam, 2 * E - std::min(E, room));
            const int32_t L = std::min(room, 2 * E - R);
            const int32_t rest = 2 * E - L - R;
            // What neither side can show becomes padding. With bounds 0 to 40 and the camera at
            // 20, both sides reveal 20, the remaining 66 are padded 33 and 33, and the shift is 0.
            const int32_t PL = rest / 2;
            v = WsView{L, R, L + PL - E, PL, rest - PL};
        }
        // A zero activity byte means the camera values do not apply at the moment, so the even
        // split replaces the computed one.
        if (ws_view_active_addr && byte_at(ws_view_active_addr) == 0) v = WsView{E, E, 0, 0, 0};
    }
    ws_view = v;
    ws_view_frame = now();
}

// Also drops a manual anchor and the bounds override, so an override has to be set after this
// call.
void gpu_ws_set_view_anchor(uint32_t camera, uint32_t min, uint32_t max, uint32_t active) {
    ws_view_manual = 0;
    s_bg.bounds_override = 0;
    ws_view = WsView{};
    ws_view_frame = kNoFrame;
    ws_view_camera_addr = camera;
    ws_view_min_addr = min;
    ws_view_max_addr = max;
    ws_view_active_addr = active;
    ws_arm_work();
    gr_wide_set_view(0, 0, 0, 0);
}

void gpu_ws_set_view_bounds_override(int on, int32_t min, int32_t max) {
    s_bg.bounds_min = min;
    s_bg.bounds_max = max;
    // Reversed bounds turn the override off, and the bounds are then read from guest memory again.
    s_bg.bounds_override = on && max >= min;
}

void gpu_ws_set_manual_view_anchor(int on, int32_t anchor) {
    if (on) {
        const int32_t E = extra();
        // Limited to the margin, since a side cannot give up more than it has. At +E the left side
        // gets 2 * E and the right side 0.
        const int32_t a = anchor < -E ? -E : anchor > E ? E : anchor;
        ws_view_manual = 1;
        ws_arm_work();
        ws_view = WsView{E + a, E - a, a, 0, 0};
        ws_view_frame = now();
        gr_wide_set_view(view_scene() ? 1 : 0, a, 0, 0);
        return;
    }
    // Without a camera address no later sample would replace the manual view, so it is invalidated
    // here. With one, sampling resumes once the manual flag is clear.
    if (ws_view_manual && !ws_view_camera_addr) {
        ws_view_frame = kNoFrame;
        gr_wide_set_view(0, 0, 0, 0);
    }
    ws_view_manual = 0;
    ws_arm_work();
}

// Returns an even split when there is no current view, otherwise the common view. A layer selected
// in the independent mask that has no parent gets one fitted to its own map range.
WsView ws_bg2d_layer_view(int index) {
    const int32_t E = wide_scene() ? extra() : 0;
    WsView v{E, E, 0, 0, 0};
    if (!(camera_exists() && view_scene() && view_live())) return v;
    v = ws_view;
    if (index < 0 || index > 7 || !(s_bg.independent_mask >> index & 1)) return v;
    const uint32_t a = s_bg.layer_base + (uint32_t)index * s_bg.layer_stride;
    if (!(byte_at(a + 82) & 0x80)) return v;
    const int32_t x = shalf_at(a + 10), first = (int32_t)byte_at(a + 77), last = (int32_t)byte_at(a + 78);
    const int32_t t = first * 256, r = (last + 1) * 256, W = ws_disp_w(), En = ws_nw_offset();
    const int32_t wide = W + 2 * En;
    // The layer's map is narrower than the wide picture. Only the host arena path handles this, by
    // centring the map and padding the rest; the game's own path keeps the common view.
    if (r - t < wide) {
        if (!g_bg2d_host_size || first > last) return v;
        const int32_t spare = wide - (r - t);
        v.left_pad = spare >> 1;
        v.right_pad = spare - v.left_pad;
        v.left_reveal = x > t ? x - t : 0;
        v.right_reveal = x + W < r ? r - x - W : 0;
        v.shift = v.left_pad + (x - t) - En;
    } else if (t <= x && x + W <= r) {
        // Keeps both strips inside the map. With width 320, margin 53, x 10, a map from 0 to 1024
        // and no shift, L falls from 53 to 10, the right side gets 96 and the shift becomes -43.
        int32_t L = std::min(v.shift + En, x - t);
        if (L < wide - (r - x)) L = wide - (r - x);
        v.left_reveal = L;
        v.right_reveal = 2 * En - L;
        v.shift = L - En;
    }
    return v;
}

void gpu_ws_bg2d_begin_view_layer(int index, uint32_t packet_addr, uint32_t independent_mask) {
    // Layer 0 starts a new pass over the layers. In host arena mode the camera is sampled here,
    // before the views of the pass are computed.
    if (g_bg2d_host_size && index == 0) {
        if (!ws_view_manual && camera_exists() && view_scene()) ws_view_sample();
        ++g_bg2d_host_generation;
    }
    if (!camera_exists() || !view_scene() || index < 0 || index > 7) return;
    s_bg.layer = index;
    s_bg.independent_mask = independent_mask;
    const uint32_t p = packet_addr & 0x1FFFFFFFu;
    // Both ends start at the same packet address, so the range is empty until the end call. The
    // previous view is kept until then.
    ws_view_layers[index] = WsViewLayer{p, p, now(), ws_view_layers[index].view};
}

void gpu_ws_bg2d_end_view_layer(int index, uint32_t packet_addr) {
    if (!camera_exists() || !view_scene() || index < 0 || index > 7) return;
    ws_view_layers[index].hi = packet_addr & 0x1FFFFFFFu;
    // Computed while the layer's independent mask from the begin call is in force; afterwards the
    // hooks return to the common view.
    ws_view_layers[index].view = ws_bg2d_layer_view(index);
    s_bg.layer = -1;
}

int32_t gpu_ws_bg2d_get_view(int index, WsView* out) {
    if (!out || !view_scene()) return 0;
    *out = ws_bg2d_layer_view(index);
    return ws_disp_w();
}

// Each side is rounded up to whole 16-pixel columns: 53 revealed pixels need 4, so 21 columns
// become 29. The native count is stored first because the refill started here uses it.
int32_t psx_ws_bg2d_cols(int32_t n) {
    s_bg.native_cols = n;
    refill_due();
    if (!widening()) return n;
    const WsView v = current_layer_view();
    return n + (v.left_reveal > 0 ? ceil16(v.left_reveal) : 0) + (v.right_reveal + 15) / 16;
}

int32_t psx_ws_bg2d_startcol(int32_t col, int32_t mask) {
    refill_due();
    const WsView v = current_layer_view();
    // The mask wraps a start before column 0 to the end of the ring: column 2 moved back by 4
    // becomes 62 with mask 63. It must be the ring's column count minus one.
    if (widening() && v.left_reveal > 0) return (col - ceil16(v.left_reveal)) & mask;
    return col & mask;
}

int32_t psx_ws_bg2d_startx(int32_t x) {
    if (!widening()) return x;
    const WsView v = current_layer_view();
    // Moves by the same whole columns as the start column, 64 pixels for a reveal of 53. Otherwise
    // tiles would appear displaced against the ring.
    return v.left_reveal > 0 ? x - ((v.left_reveal + 15) & ~15) : x;
}
int32_t psx_ws_bg2d_stream_left(int32_t x) { return psx_ws_bg2d_startx(x); }
int32_t psx_ws_bg2d_stream_right(int32_t x) {
    if (!widening()) return x;
    return x + ((current_layer_view().right_reveal + 15) / 16) * 16;
}

int32_t psx_ws_bg2d_undercap(int32_t n, int32_t cap) {
    if (widening()) {
        const WsView v = current_layer_view();
        const int32_t more = (v.left_reveal > 0 ? ceil16(v.left_reveal) : 0) + (v.right_reveal + 15) / 16;
        // Extra columns need more packets than the game allowed for, so the configured cap
        // replaces the game's. Without extra columns the game's cap stays in force.
        if (more > 0) return n < (int32_t)s_bg.packet_cap;
    }
    return n < cap;
}

int32_t psx_ws_tqz8_bg_cols(int32_t n) { return psx_ws_bg2d_cols(n); }
int32_t psx_ws_tqz8_bg_startcol(int32_t col) { return psx_ws_bg2d_startcol(col, 0x3F); }
int32_t psx_ws_tqz8_bg_startx(int32_t x) { return psx_ws_bg2d_startx(x); }
int32_t psx_ws_tqz8_bg_stream_left(int32_t x) { return psx_ws_bg2d_stream_left(x); }
int32_t psx_ws_tqz8_bg_stream_right(int32_t x) { return psx_ws_bg2d_stream_right(x); }
int32_t psx_ws_tqz8_bg_undercap(int32_t n) { return psx_ws_bg2d_undercap(n, 1000); }
int32_t psx_ws_tqz8_bg_bufbase(int32_t x) { return x; }

void gpu_ws_bg2d_configure(uint32_t layer_base, uint32_t ring_base, uint32_t map_size_addr,
                           uint32_t layer_stride_addr, uint32_t ring_cols, uint32_t layer_count,
                           uint32_t layer_struct_stride, uint32_t packet_cap) {
    s_bg.layer_base = layer_base;
    s_bg.ring_base = ring_base;
    s_bg.map_size_addr = map_size_addr;
    s_bg.layer_stride_addr = layer_stride_addr;
    // a ring of whole columns, a power of two
    s_bg.ring_cols = ring_cols && !(ring_cols & (ring_cols - 1)) ? ring_cols : 64;
    s_bg.layer_count = layer_count;
    s_bg.layer_stride = layer_struct_stride;
    s_bg.packet_cap = packet_cap;
}

void gpu_ws_bg2d_set_host_arena(uint32_t base, uint32_t size) {
    g_bg2d_host_base = base & 0x1FFFFFFFu;
    // A base that is not 32-byte aligned or an arena smaller than one slot sets the size to 0,
    // which means no arena, and the widening hooks take over.
    g_bg2d_host_size = size < 32 || (g_bg2d_host_base & 31) ? 0 : size;
    ws_arm_work();
}

void gpu_ws_bg2d_set_parent_links(int on) { s_bg.parent_links = on != 0; }
void gpu_ws_tqz8_set_freshfix(int on) { s_bg.freshfix = on != 0; }
int gpu_ws_tqz8_freshfix_get(void) { return s_bg.freshfix; }
int32_t gpu_ws_tqz8_refill_cols(void) { return s_bg.refill_cols; }

void psx_ws_tqz8_bg_refill_all(void) {
    if (g_bg2d_host_size || !s_bg.freshfix || !view_scene() || ws_nw_offset() <= 0) return;
    s_bg.refill_cols = 0;
    for (uint32_t i = 0; i < s_bg.layer_count && i < 8; ++i) {
        const Layer l = layer(i);
        const WsView v = ws_bg2d_layer_view((int)i);
        // Covers the native columns as well as the strips. Reveals of 53 on both sides and 21
        // native columns give k from -4 to 24, 29 columns in all.
        const int32_t k0 = -((v.left_reveal + 15) / 16), k1 = (v.right_reveal + 15) / 16 + s_bg.native_cols - 1;
        for (int32_t k = k0; k <= k1; ++k) {
            const int32_t px = l.x + 16 * k;
            // Left of the map origin there are no tiles, so the ring column is filled with zeros
            // to remove what an earlier scroll position left there.
            if (px < 0) {
                const uint32_t rc = (uint32_t)(l.x / 16 + k) & (s_bg.ring_cols - 1);
                const int32_t y0 = l.y - 16 > 0 ? l.y - 16 : 0;
                const int rows = l.y >= 16 ? 18 : 17;
                for (int j = 0; j < rows; ++j) {
                    const int ring_row = l.y < 16 ? j & 31 : (((y0 & 0x1FF) >> 4) + j) & 31;
                    psx_host_write_half(ring_entry(i, ring_row, rc), 0);
                }
                continue;
            }
            const uint32_t rc = (uint32_t)((px % (int32_t)(s_bg.ring_cols * 16)) / 16);
            const Column c = map_column(l, px);
            if (!c.fill) {
                // A column the map does not fill is left as it is in the ring, yet still counted
                // as handled.
                s_bg.refill_cols += c.counted;
                continue;
            }
            if (map_rows(i, l, px, c.block_col,
                         [&](int row, uint32_t tile) { psx_host_write_half(ring_entry(i, row, rc), (uint16_t)tile); }))
                ++s_bg.refill_cols;
        }
    }
}

void psx_ws_tqz8_bg_stage_init(void) {
    // Acts once per frame, however often the game repeats its stage setup. The generation rises
    // even with a host arena, but the margins are cleared only without one.
    if (!g_cfg.clear_reveal || ws_mode != 2 || s_bg.stage_frame == now()) return;
    s_bg.stage_frame = now();
    ++s_bg.void_generation;
    if (g_bg2d_host_size) return;
    for (int i = 0; i < gpu::disp.ws_fb_n; ++i) gr_wide_clear_margins((int)gpu::disp.ws_fb_base[i], 0, 512, 0, 3);
}

// Compares the native columns of the ring with the map and writes nothing to guest memory. A
// return value of 0 means nothing was compared, so a mismatch count of 0 then proves nothing.
uint32_t gpu_ws_tqz8_validate(uint32_t* mismatches) {
    uint32_t compared = 0, wrong = 0;
    for (uint32_t i = 0; i < s_bg.layer_count && i < 8; ++i) {
        const Layer l = layer(i);
        for (int32_t j = 0; j < s_bg.native_cols; ++j) {
            const int32_t px = l.x + 16 * j;
            if (px < 0) continue;
            const Column c = map_column(l, px);
            if (!c.fill) continue;
            const uint32_t rc = (uint32_t)((px % (int32_t)(s_bg.ring_cols * 16)) / 16);
            map_rows(i, l, px, c.block_col, [&](int row, uint32_t tile) {
                ++compared;
                if (half_at(ring_entry(i, row, rc)) != tile) ++wrong;
            });
        }
    }
    if (mismatches) *mismatches = wrong;
    return compared;
}

}  // extern "C"
