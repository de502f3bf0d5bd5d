// Wiring of the widescreen engine into the host: the widescreen row whole,
// and the video row as a copy of the one in force with its widescreen
// entries filled in, so the order the host installs its rows in does not
// matter. The title's widescreen values reach the engine through its
// setters, in the order the engine expects them.
#include "host/video/host_ws_wiring.h"

#include <string.h>

#include <vector>

#include "config/game_config.h"
#include "gpu/ws_engine.h"
#include "gpu/ws_bg2d.h"
#include "gpu/ws_nw.h"
#include "host/video/host_widescreen_neighbours.h"
#include "host/video/video_aspect.h"
#include "host/video/video_neighbours.h"
#include "host/video/video_state.h"

namespace {

// Fills two tables with the engine's functions and installs them, then passes a title's
// configuration to the engine through its setters. The tables are static because the widescreen
// setter keeps only the pointer it is given. Site records are split into parallel arrays, one per
// field, where the same index in each array describes the same site; plain lists go over directly.
// The temporary arrays end with their block, so their pointers are good only during the setter
// call.
HostVideoNeighbours s_video_row;
HostWidescreenNeighbours s_ws_row;

// Has the engine fill a whole debug snapshot and returns one field of it.
int nw_extra() {
    GpuWsDebug d;
    gpu_ws_get_debug(&d);
    return d.nw_extra;
}

void debug_record(HostWsDebug* out) {
    if (!out) return;
    GpuWsDebug d;
    gpu_ws_get_debug(&d);
    *out = HostWsDebug{};
    // The casts keep the low 8 bits only, so a mode of 256 would be recorded as 0.
    out->game_mode = (uint8_t)d.game_mode;
    out->native_43 = (uint8_t)d.native_43;
    // Unlike its neighbours, this flag is asked for at the time of the call and does not come from
    // the snapshot.
    out->last_flag = (uint8_t)ws_native_wide_active();
    // Widening through the signed type first gives a negative stamp a defined pattern: -1 is
    // stored with all 64 bits set.
    out->tag_stamp = (uint64_t)(int64_t)d.last_tag_stamp;
    out->gte_prev_verts = (uint32_t)d.gte_prev_verts;
    out->ovh_prev = (uint32_t)d.ovh_prev;
}

void configure(int num, int den, uint32_t anchor, int hud_sprt, int mode) {
    gpu_ws_configure(num, den, anchor, hud_sprt, mode);
}

// Narrows a list's length to the int count the engine's setters take.
int u32s(const std::vector<uint32_t>& v) { return (int)v.size(); }

void apply_cull_records(const KelvaniteV4::GameConfig& t) {
    {
        std::vector<uint32_t> a, w, m;
        // The comma operators make the pushes one loop body, so each record adds exactly one entry
        // to each array. A push left out here would shift the later entries against their
        // addresses.
        for (const auto& s : t.cull_masked_reject) a.push_back(s.address), w.push_back(s.expected), m.push_back(s.reject_mask);
        // One count, taken from the address array, covers all the arrays. An empty configuration
        // list gives a count of 0, and data() may then be null.
        gpu_ws_set_masked_reject_sites(a.data(), w.data(), m.data(), u32s(a));
    }
    {
        std::vector<uint32_t> a, w;
        for (const auto& s : t.cull_packed_x) a.push_back(s.address), w.push_back(s.expected);
        gpu_ws_set_packed_x_sites(a.data(), w.data(), u32s(a));
    }
    {
        std::vector<uint32_t> a, w;
        std::vector<int32_t> r;
        for (const auto& s : t.cull_keep) a.push_back(s.address), w.push_back(s.expected), r.push_back(s.result);
        gpu_ws_set_cull_keep_sites(a.data(), w.data(), r.data(), u32s(a));
    }
    {
        // Each group owns four consecutive slots in fa, fw and regs, while kinds, ca and cw hold
        // one entry per group. Slot k of group i is at 4 * i + k, so slot 1 of group 2 is element
        // 9. The sized vectors start out filled with zeros.
        std::vector<uint32_t> kinds, fa(4 * t.cull_sxy.size()), fw(fa.size()), regs(fa.size()), ca, cw;
        for (size_t i = 0; i < t.cull_sxy.size(); ++i) {
            const auto& g = t.cull_sxy[i];
            kinds.push_back(g.vertex_count);
            for (size_t k = 0; k < 4; ++k) {
                // Each list is checked against its own length, since the three may differ. A group
                // with three fold addresses leaves its fourth slot at 0, and entries beyond the
                // fourth are not copied.
                if (k < g.fold_addresses.size()) fa[4 * i + k] = g.fold_addresses[k];
                if (k < g.fold_expected.size()) fw[4 * i + k] = g.fold_expected[k];
                if (k < g.vertex_regs.size()) regs[4 * i + k] = g.vertex_regs[k];
            }
            ca.push_back(g.consumer_address);
            cw.push_back(g.consumer_expected);
        }
        // The count is the number of groups, not of slots: three groups pass 3 while fa, fw and
        // regs hold 12 elements each.
        gpu_ws_set_sxy_cull_sites(kinds.data(), fa.data(), fw.data(), regs.data(), ca.data(), cw.data(),
                                  u32s(kinds));
    }
    {
        std::vector<uint32_t> a, w;
        std::vector<int32_t> f, h;
        for (const auto& s : t.cull_scale)
            a.push_back(s.address), w.push_back(s.expected), f.push_back(s.operand), h.push_back(s.half_extent);
        gpu_ws_set_cull_scale_sites(a.data(), w.data(), f.data(), h.data(), u32s(a));
    }
}

void apply_angles_and_cone(const KelvaniteV4::GameConfig& t) {
    {
        std::vector<uint32_t> a, w;
        for (const auto& s : t.cull_angle) a.push_back(s.address), w.push_back(s.expected);
        gpu_ws_set_angle_sites(a.data(), w.data(), u32s(a));
    }
    // Eight parallel arrays, filled in step by the loop below; a new per-site field needs its own
    // push there to stay aligned.
    std::vector<uint32_t> a, w, obj, x, z, y;
    std::vector<int32_t> thr, guard;
    for (const auto& s : t.aspect_cone_sites) {
        a.push_back(s.address);
        w.push_back(s.expected);
        thr.push_back(s.cosine_threshold);
        obj.push_back(s.object_reg);
        x.push_back(s.x_reg);
        z.push_back(s.z_reg);
        y.push_back(s.y_reg);
        guard.push_back(s.queue_guard ? 1 : 0);
    }
    // The site count covers the first eight arrays only. The forward offsets and the three queue
    // lists go over without a length, so their sizes in the configuration must agree with what the
    // engine reads.
    gpu_ws_set_aspect_cone(a.data(), w.data(), thr.data(), obj.data(), x.data(), z.data(), y.data(), guard.data(),
                           u32s(a), t.aspect_cone_forward_addr, t.aspect_cone_forward_offsets.data(),
                           t.aspect_cone_object_type_offset, (int)t.aspect_cone_hysteresis_pixels,
                           (int)t.aspect_cone_queue_reserve, t.aspect_cone_queue_count_addrs.data(),
                           t.aspect_cone_queue_capacities.data(), t.aspect_cone_queue_type_masks.data());
}

}  // namespace

void host_ws_rows_install(void) {
    // Starts from a copy of the row in force, so entries installed earlier by others survive and
    // just the three below are replaced.
    s_video_row = *host_video_neighbours();
    s_video_row.ws_configure = configure;
    s_video_row.ws_local_view_only = gpu_ws_local_view_only;
    s_video_row.ws_set_netplay_local_viewport = gpu_ws_set_netplay_local_viewport;
    host_video_neighbours_set(&s_video_row);

    // This row is built whole, so whatever widescreen row was installed before is dropped,
    // including entries replaced over the neutral one. The projection refresh stays the same
    // function the neutral row uses.
    s_ws_row = HostWidescreenNeighbours{
        .ws_refresh_projection = refresh_widescreen_projection,
        .ws_present_native_43 = gpu_ws_present_native_43,
        .ws_native_wide_active = ws_native_wide_active,
        .ws_nw_extra = nw_extra,
        .ws_display_width = gpu_ws_display_width,
        .ws_debug_record = debug_record,
        .ws_set_auto_ui_proportional = gpu_ws_set_auto_ui_proportional,
    };
    host_widescreen_neighbours_set(&s_ws_row);
}

void host_ws_apply_title(const KelvaniteV4::GameConfig& t) {
    gpu_ws_set_auto_ui_squash(t.auto_ui_squash);
    gpu_ws_set_auto_ui_in_place(t.auto_ui_in_place);
    gpu_ws_set_auto_ui_proportional(t.auto_ui_proportional);
    gpu_ws_set_full_2d(t.full_2d);
    gpu_ws_set_gte_game_mode(t.gte_game_mode);
    gpu_ws_set_precise_nclip(t.precise_nclip);
    // The gate is an address with the list of values that belong to it; the count goes along
    // because the list's length varies by title.
    gpu_ws_set_gameplay_state_gate(t.gameplay_state_addr, t.gameplay_state_values.data(),
                                   u32s(t.gameplay_state_values));
    {
        std::vector<uint32_t> a, w;
        for (const auto& s : t.signed_x_bounds) a.push_back(s.address), w.push_back(s.expected);
        gpu_ws_set_signed_x_bound_sites(a.data(), w.data(), u32s(a));
    }
    gpu_ws_set_clear_reveal(t.clear_reveal);
    gpu_ws_set_nw_hud_corners(t.nw_hud_corners);
    gpu_ws_set_nw_left_hud_packet_range(t.nw_left_hud_packet_lo, t.nw_left_hud_packet_hi);
    gpu_ws_set_nw_backdrop(t.nw_backdrop);
    gpu_ws_set_nw_flat_backdrop(t.nw_flat_backdrop);
    gpu_ws_set_nw_phase_backdrop(t.nw_phase_backdrop);
    gpu_ws_set_nw_textured_edges(t.nw_textured_edges, t.nw_textured_edge_scale);
    gpu_ws_set_cull_guard_pixels((int)t.cull_guard_pixels);
    gpu_ws_set_activation_guard_pixels((int)t.cull_activation_guard_pixels);

    // From here to the clip edge sites the lists already have the layout the setters take, so they
    // are passed in place, without temporary arrays.
    gpu_ws_set_cull_screen_x_sites(t.cull_screen_x.data(), u32s(t.cull_screen_x));
    gpu_ws_set_explicit_cull_sites(t.cull_bias.data(), u32s(t.cull_bias), t.cull_slti.data(), u32s(t.cull_slti),
                                   t.cull_range.data(), u32s(t.cull_range));
    gpu_ws_set_bias_lower_cull_sites(t.cull_bias_lower.data(), u32s(t.cull_bias_lower));
    gpu_ws_set_slti_lower_cull_sites(t.cull_slti_lower.data(), u32s(t.cull_slti_lower));
    gpu_ws_set_negsub_cull_sites(t.cull_negsub.data(), u32s(t.cull_negsub));
    gpu_ws_set_vxrange_cull_sites(t.cull_vxrange.data(), u32s(t.cull_vxrange));
    gpu_ws_set_depth_cull_sites(t.cull_depth.data(), u32s(t.cull_depth));
    gpu_ws_set_plane_nx_sites(t.cull_plane_nx.data(), u32s(t.cull_plane_nx));
    gpu_ws_set_xclip_load_sites(t.cull_xclip_load.data(), u32s(t.cull_xclip_load));
    gpu_ws_set_branch_cull_sites(t.cull_bltz.data(), u32s(t.cull_bltz), t.cull_bgez.data(), u32s(t.cull_bgez),
                                 t.cull_branch_keep.data(), u32s(t.cull_branch_keep));
    gpu_ws_set_clip_edge_x_load_sites(t.cull_clip_edge_x_load.data(), u32s(t.cull_clip_edge_x_load),
                                      (int)t.cull_clip_edge_width);
    apply_cull_records(t);

    gpu_ws_set_local_viewport_width_sites(t.local_viewport_width_sites.data(), u32s(t.local_viewport_width_sites));
    // Only the exact text "native_wide" turns this on; any other renderer name, differently cased
    // ones included, gives false.
    gpu_ws_set_local_viewport_native_wide(t.local_viewport_renderer == "native_wide");
    gpu_ws_set_local_viewport_state_gate(t.local_viewport_state_addr, t.local_viewport_state_values.data(),
                                         u32s(t.local_viewport_state_values));

    apply_angles_and_cone(t);
    gpu_ws_set_auto_hooks(t.auto_screen_x, t.auto_backdrop);
    {
        // Building new vectors from the iterators converts each immediate to int32_t. The width
        // and height lists are independent, so each is passed with its own count.
        std::vector<int32_t> w(t.cull_w_imms.begin(), t.cull_w_imms.end()), h(t.cull_h_imms.begin(), t.cull_h_imms.end());
        gpu_ws_set_cull_imms(w.data(), (int)w.size(), h.data(), (int)h.size());
    }
    psx_ws_set_backdrop_sites(t.backdrop_x.data(), u32s(t.backdrop_x));
    gpu_ws_bg2d_configure(t.bg2d_layer_base, t.bg2d_ring_base, t.bg2d_map_size_addr, t.bg2d_layer_stride_addr,
                          t.bg2d_ring_cols, t.bg2d_layer_count, t.bg2d_layer_struct_stride, t.bg2d_packet_cap);

    // the projection refresh hands these to the engine with the mode
    g_video.ws_anchor_addr = t.sprite_anchor_addr;
    // The refresh calls ws_configure only when mode or aspect differ from the last ones sent. A
    // change to this flag or to the anchor alone therefore does not reach the engine until such a
    // call, which is why both are set with the rest of the title's values.
    g_video.ws_hud_sprt = t.hud_sprt_squash ? 1 : 0;
}
