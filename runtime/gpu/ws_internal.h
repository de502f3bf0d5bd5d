// State the widescreen engine's units share: the switches and guard values
// of the configuration, in one record with one reset. The mode, aspect and
// ratio themselves are gpu_ws_state.h's, which GP0 execution reads too.
#pragma once
#include <stdint.h>

#include "gpu/ws_engine.h"
#include "interp/ws_interp_hooks.h"

namespace ws {

struct Config {
    int32_t margin_override = -1;
    int32_t cull_guard = 0, activation_guard = 0;
    int32_t local_view_only = 0, local_view_scope = 0;
    uint32_t anchor_addr = 0;
    int32_t full_2d = 0, gte_game_mode = 0;
    int32_t auto_ui_squash = 0, auto_ui_in_place = 0, auto_ui_proportional = 0;
    int32_t clear_reveal = 0, precise_nclip = 0;
    int32_t auto_cull = 0, auto_backdrop = 0;
    int32_t viewport_slot = 0, viewport_native = 0;
    uint32_t gameplay_addr = 0;
    uint32_t gameplay_values[16] = {};
    int32_t gameplay_count = 0;
    psx_ws_scene_predicate world_scene = nullptr, retained_scene = nullptr, native_scene = nullptr;
};
extern Config g_cfg;

// The scene inputs' stamps (frame numbers), read by the 4:3 decision.
constexpr int32_t kPast = -1000;
struct Scene {
    int32_t gte_frame = -1, gte_count = 0, gte_prev_verts = 0;
    int32_t last_gte_stamp = kPast, last_world3d_stamp = kPast, sust_world3d_stamp = kPast;
    int32_t world_scale[2] = {kPast, kPast}; // latest, sustained
    int32_t last_tag_stamp = kPast;
};
Scene& scene();
bool force_2d();
// The decision's hold, latch and movie cache back to their start; the hold
// alone (a new retained-scene predicate).
void decision_reset();
void decision_hold_reset();

// Each unit's own reset, run by the engine's whole reset.
void config_reset();
void cull_sites_reset();
void cone_reset();
void backdrop_reset();
void split_reset();
void scene_reset();
void auto_cull_reset();
void tags_reset();
void prepass_reset();
void place_reset();

// The aspect is wider than 4:3; the configured aspect with 4:3 for unset.
bool wider_than_43();
int32_t cfg_num();
int32_t cfg_den();
// The native scene predicate answers true.
bool native_scene();
// Widening applies to the scene: no native scene, not shown at 4:3.
bool scene_wide();
// A value normalised for a 160-pixel half width, like M160.
int32_t normalise_160(int32_t v);
// Rounds n / d half away from zero (d > 0).
int64_t div_round(int64_t n, int64_t d);
// The split-screen gate of the local viewport (without the mode test).
bool split_gate();

// The debug record's fields of the scene and of the cone and angles.
void scene_debug(GpuWsDebug* r);
void cone_debug(GpuWsDebug* r);
void place_debug(GpuWsDebug* r);

// A guest address (masked to 29 bits) in a short unsorted list.
inline bool listed(const uint32_t* sites, int32_t n, uint32_t pc) {
    const uint32_t p = pc & 0x1FFFFFFFu;
    for (int32_t i = 0; i < n; ++i)
        if (sites[i] == p) return true;
    return false;
}
// The little-endian word of main RAM at a (masked) address.
uint32_t ram_word(uint32_t address);

// The interpreter's registration list of each kind of site: the fifteen
// address lists of the cull sites take 0-14.
enum SiteList : uint32_t {
    SITES_ADDRESS_LISTS = 15,
    SITES_MASKED = SITES_ADDRESS_LISTS, SITES_PACKED, SITES_KEEP, SITES_SCALE, SITES_SXY, SITES_BOUND, SITES_NCLIP,
    SITES_NCLIP_ZERO, SITES_ANGLE, SITES_CONE, SITES_BACKDROP, SITES_VIEWPORT_WIDTH
};
// Registers the address field of each of n records as the list's PCs.
template <typename Record, typename Field>
void register_sites(SiteList list, const Record* records, int32_t n, Field Record::*address) {
    uint32_t pcs[256];
    uint32_t k = 0;
    for (int32_t i = 0; i < n && k < 256; ++i) pcs[k++] = records[i].*address;
    psx_ws_interp_sites_set(list, pcs, k);
}

// The engine's rows: in while a configuration is live, out otherwise.
void rows_update();

}  // namespace ws

// The whole engine back to "widescreen off", with the neutral rows.
void ws_engine_clear();
