// Cull evaluators: each redoes one kind of screen-space test of the game
// against bounds widened by the margin M (or its 160-pixel form), and
// answers the game's own result where the margin is not positive.
#include "gpu/gpu_ws_state.h"
#include "gpu/ws_internal.h"

namespace {

// Stands in for single comparisons and constants in the game's cull code, so that objects in the
// added side areas are kept. Callers pass the game's operand, and each function reads the margin
// again at the call, so a result holds only for the current display state. Range tests move both
// ends outwards, while bound functions return a changed constant for the game's own comparison.
// The scaling functions use the aspect ratio or the 160-pixel margin instead of adding M.
int32_t sext16(uint32_t v) { return (int32_t)(int16_t)(uint16_t)(v & 0xFFFFu); }
int32_t pos(int32_t m) { return m > 0 ? m : 0; }
int32_t clamp32(int64_t v) {
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : (int32_t)v;
}

}  // namespace

using namespace ws;

extern "C" {

int32_t psx_ws_cull_slti(int32_t x, uint32_t bound) {
    return (int64_t)x < (int64_t)(bound & 0xFFFFu) + ws_x_margin();
}
int32_t psx_ws_cull_slti_lower(int32_t x, uint32_t word) {
    return (int64_t)x < (int64_t)sext16(word) - ws_x_margin();
}
int32_t psx_ws_cull_bltz(int32_t x) { return (int64_t)x < -(int64_t)ws_x_margin(); }
int32_t psx_ws_cull_bgez(int32_t x) { return (int64_t)x >= -(int64_t)pos(ws_x_margin()); }
// The coordinate sits in the upper halfword, so the margin is scaled by 65536 to match.
int32_t psx_ws_cull_bltz_hi(int32_t x) { return (int64_t)x < -((int64_t)pos(ws_x_margin()) * 65536); }

int32_t psx_ws_cull_sltiu(uint32_t x, uint32_t bound) {
    const int32_t m = ws_x_margin();
    // One unsigned compare tests both ends, since values below -m wrap to huge ones. With bound
    // 320 and m = 53, x from -53 to 372 passes.
    return (uint32_t)(sext16(x) + m) < (uint32_t)((bound & 0xFFFFu) + 2u * (uint32_t)m);
}

int32_t psx_ws_cull_sltu_band(uint32_t x, uint32_t bound) {
    const int32_t m = ws_x_margin();
    if (m <= 0) return x < bound;
    const int32_t x16 = sext16(x);
    return (int64_t)x16 < (int64_t)(int32_t)bound && (int64_t)x16 >= -4 * (int64_t)m;
}

int32_t psx_ws_cull_vxrange(uint32_t x, uint32_t imm) {
    const int32_t m = ws_x_margin();
    return ((x + (uint32_t)m) & 0xFFFFu) < (uint32_t)(2 * m + sext16(imm));
}

uint32_t psx_ws_cull_lui_hi(uint32_t imm) {
    const int32_t m = ws_x_margin();
    if (m <= 0) return imm << 16;
    const int32_t s = sext16(imm);
    // The bound moves away from zero on its own side: with m = 53, 160 becomes 213 and -160
    // becomes -213.
    if (s < 0) return (uint32_t)(s - m) << 16;
    if (s == 0) return 0;
    return (uint32_t)(s + m) << 16;
}

int32_t ws_screen_x_bound(int32_t v) {
    const int32_t m = ws_x_margin();
    // wraps as the guest's own add would
    return (int32_t)(v < 0 ? (uint32_t)v - (uint32_t)m : v == 0 ? 0u : (uint32_t)v + (uint32_t)m);
}

int32_t psx_ws_clip_edge_x(int32_t v, int32_t width) {
    const int32_t m = ws_x_margin();
    if (m <= 0) return v;
    if (v == 0) return -m;
    if (v == width) return (int32_t)((uint32_t)width + (uint32_t)m);
    return v;
}

int32_t ws_xclip_bound(int32_t v) { return ws_x_margin() >= 1 ? 0x7FFFFFFF : v; }

int32_t ws_depth_bound(int32_t z) {
    if (ws_x_margin() <= 0 || ws_cfg_den <= 0) return z;
    // The depth limit grows with the aspect: at 16:9 it is multiplied by 48/36, so 300 becomes
    // 400.
    return (int32_t)div_round((int64_t)z * 3 * cfg_num(), 4 * (int64_t)cfg_den());
}

int32_t ws_player_x_bound(int32_t v) {
    const int32_t m = psx_ws_x_margin_320();
    if (m < 1) return v;
    return (int32_t)(uint32_t)(((int64_t)v * (320 + 2 * (int64_t)m)) / 320);
}

int32_t ws_cull_scale(int32_t v, int32_t half) {
    const int32_t m = psx_ws_x_margin_320();
    if (m < 1 || half < 1) return v;
    // With half = 160 and m = 53, v = 100 becomes 133; the 64-bit product is clamped to the
    // int32_t range.
    return clamp32((int64_t)v * (half + m) / half);
}

int32_t ws_plane_nx(int32_t nx) {
    if (ws_x_margin() <= 0) return nx;
    int32_t l = 0, wide = 0;
    if (ws_local_viewport_layout(nullptr, &l, &wide, nullptr) && wide > 0)
        return (int32_t)div_round((int64_t)nx * l, wide);
    // A smaller x component tilts the side plane outwards: at 16:9, 4096 becomes 3072.
    return (int32_t)div_round((int64_t)nx * 4 * cfg_den(), 3 * (int64_t)cfg_num());
}

uint32_t psx_ws_cull_sxy_and(uint32_t acc, uint32_t v) {
    uint32_t a = acc & v;
    const int32_t m = ws_x_margin();
    // Bit 15 survives the ANDs only if every x is negative. A vertex within the margin clears it,
    // and later ANDs cannot set it again.
    if (m > 0 && (a & 0x8000u) && sext16(v) >= -m) a &= ~0x8000u;
    return a;
}

int32_t ws_cull_keep_result(int32_t r, int32_t keep) { return ws_x_margin() > 0 ? keep != 0 : r; }

int32_t ws_masked_reject(uint32_t v, uint32_t mask) {
    return ws_x_margin() > 0 ? (v & mask) != 0 : v != 0;
}

}  // extern "C"
