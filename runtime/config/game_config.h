// The title configuration game.toml as one record: identity and image
// layout, discs, netplay expectations, code-generation settings and lists,
// run-time defaults, widescreen and cull-site tables, draw-distance clamps
// and mod immediate sites. Built once by load_game_config, which checks every
// value and throws on the first fault; the record is then handed on and
// dropped. Guest addresses are kept as written (KUSEG, KSEG0 or KSEG1);
// checks compare their physical form (address & 0x1FFFFFFF).
#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "config/runtime_config.h"

namespace KelvaniteV4 {

// Each instruction-site record names a guest instruction by its address and
// the instruction word the title has there.
struct DeduzoilerPatch {
    std::string id;
    uint32_t address = 0;
    uint32_t expected = 0;
    uint32_t replacement = 0;
    std::string note;
};

struct WidescreenSignedBoundSite {
    uint32_t address = 0;
    uint32_t expected = 0;
};

struct WidescreenMaskedRejectSite {
    uint32_t address = 0;
    uint32_t expected = 0;
    uint32_t reject_mask = 0;
};

struct WidescreenPackedXSite {
    uint32_t address = 0;
    uint32_t expected = 0;
};

struct WidescreenCullKeepSite {
    uint32_t address = 0;
    uint32_t expected = 0;
    int32_t result = 0; // 0 or 1
};

struct WidescreenCullScaleSite {
    uint32_t address = 0;
    uint32_t expected = 0;
    int32_t operand = 0;     // 0 rs, 1 rt
    int32_t half_extent = 0; // 1..1024
};

struct WidescreenAngleSite {
    uint32_t address = 0;
    uint32_t expected = 0;
};

// A screen-XY fold: AND F,V0,M; AND F,V1,F; ...; then BEQ/BNE F,$zero.
struct WidescreenSxyCullSite {
    uint32_t vertex_count = 0; // 3 tri, 4 quad
    std::vector<uint32_t> fold_addresses;
    std::vector<uint32_t> fold_expected;
    std::vector<uint32_t> vertex_regs;
    uint32_t consumer_address = 0;
    uint32_t consumer_expected = 0;
};

struct WidescreenAspectConeSite {
    uint32_t address = 0;
    uint32_t expected = 0; // SLTI or SLT
    int32_t cosine_threshold = 0;
    uint32_t object_reg = 0;
    uint32_t x_reg = 0;
    uint32_t z_reg = 0;
    uint32_t y_reg = 0;
    bool queue_guard = true;
};

struct DrawDistanceClamp {
    uint32_t address = 0;
    uint32_t expected = 0;
    uint32_t reg = 0;
    int32_t max = 0;
};

struct ModImmediateSite {
    uint32_t address = 0;
    uint32_t expected = 0;
    uint32_t group = 0;
    std::vector<int16_t> values;
};

struct GameConfig {
    std::filesystem::path config_path;
    std::filesystem::path project_root;

    // [game] / [program]
    std::string name;
    std::string id;
    std::string region;
    int32_t players = 1;
    std::filesystem::path exe;
    uint32_t load_address = 0;
    uint32_t entry_pc = 0;
    uint32_t text_size = 0;
    uint32_t stack_base = 0;
    std::vector<std::filesystem::path> discs;
    std::vector<std::string> disc_serials;
    bool has_disc_crc = false;
    uint32_t disc_crc = 0;
    std::string disc_sha1;

    // [netplay]
    bool require_cue = false;
    int32_t required_tracks = 0;
    bool has_required_leadout_lba = false;
    int32_t required_leadout_lba = 0;
    std::string required_disc_fp;
    std::vector<std::string> required_disc_fps;
    std::string local_viewport;
    std::string local_viewport_aspect;
    std::string local_viewport_renderer;
    std::vector<uint32_t> local_viewport_width_sites;
    uint32_t local_viewport_state_addr = 0;
    std::vector<uint32_t> local_viewport_state_values;
    bool content_negotiation = false;

    // [deduzoiler]
    std::filesystem::path seeds;
    std::filesystem::path bios_thunks;
    std::filesystem::path bios_config;
    std::filesystem::path out_dir;
    bool strict = true;
    std::string discovery = "whole-image";
    std::string out_stem;
    std::vector<DeduzoilerPatch> instruction_patches;

    RuntimeConfig runtime;

    // [widescreen], first group
    std::vector<uint32_t> sprite_tag_funcs;
    uint32_t sprite_anchor_addr = 0;
    bool hud_sprt_squash = false;
    bool auto_ui_squash = false;
    bool auto_ui_in_place = false;
    bool auto_ui_proportional = false;

    // [data_shards], [deduzoiler] lists
    std::vector<uint32_t> data_shard_funcs;
    std::vector<uint32_t> mod_function_entry_funcs;
    std::vector<uint32_t> mod_instruction_sites;
    std::vector<uint32_t> hot_funcs;
    bool load_charge_batch = false;
    std::vector<uint32_t> load_charge_batch_funcs;

    // [load_accel.vsync_query]
    uint32_t vsync_query_func = 0;
    uint32_t vsync_query_counter_addr = 0;
    uint32_t vsync_query_gpustat_ptr_addr = 0;
    uint32_t vsync_query_timer1_ptr_addr = 0;
    uint32_t vsync_query_timer1_cache_addr = 0;
    std::vector<uint32_t> event_horizon_sites;
    std::vector<uint32_t> event_horizon_extra_sites;
    bool event_horizon_any = false;

    // [widescreen], second group: cull lists and sites
    std::vector<uint32_t> cull_bias;
    std::vector<uint32_t> cull_bias_lower;
    std::vector<uint32_t> cull_range;
    std::vector<uint32_t> cull_a1;
    std::vector<uint32_t> cull_screen_x;
    std::vector<uint32_t> cull_slti;
    std::vector<uint32_t> cull_slti_lower;
    std::vector<uint32_t> cull_bltz;
    std::vector<uint32_t> cull_negsub;
    std::vector<uint32_t> cull_vxrange;
    std::vector<uint32_t> cull_depth;
    std::vector<uint32_t> cull_plane_nx;
    std::vector<uint32_t> cull_xclip_load;
    std::vector<uint32_t> cull_nclip_keep;
    std::vector<uint32_t> cull_nclip_exact;
    std::vector<uint32_t> cull_branch_keep;
    std::vector<WidescreenCullKeepSite> cull_keep;
    std::vector<WidescreenSxyCullSite> cull_sxy;
    std::vector<WidescreenCullScaleSite> cull_scale;
    std::vector<WidescreenAngleSite> cull_angle;
    std::vector<WidescreenAspectConeSite> aspect_cone_sites;
    uint32_t aspect_cone_forward_addr = 0;
    std::array<uint32_t, 3> aspect_cone_forward_offsets = {0, 2, 4};
    uint32_t aspect_cone_object_type_offset = 0;
    uint32_t aspect_cone_object_reg = 0;
    uint32_t aspect_cone_x_reg = 0;
    uint32_t aspect_cone_z_reg = 0;
    uint32_t aspect_cone_y_reg = 0;
    uint32_t aspect_cone_hysteresis_pixels = 0;
    uint32_t aspect_cone_queue_reserve = 0;
    std::array<uint32_t, 3> aspect_cone_queue_count_addrs = {0, 0, 0};
    std::array<uint32_t, 3> aspect_cone_queue_capacities = {0, 0, 0};
    std::array<uint32_t, 3> aspect_cone_queue_type_masks = {0, 0, 0};
    uint32_t cull_guard_pixels = 0;
    uint32_t cull_activation_guard_pixels = 0;
    std::vector<uint32_t> cull_w_imms = {320, 321};
    std::vector<uint32_t> cull_h_imms = {224, 241};
    std::vector<uint32_t> backdrop_x;
    std::vector<uint32_t> backdrop_unsquash;
    std::vector<uint32_t> dome_call_sites;
    bool auto_screen_x = false;
    bool auto_backdrop = false;
    bool full_2d = false;
    bool gte_game_mode = false;
    bool precise_nclip = false;
    uint32_t gameplay_state_addr = 0;
    std::vector<uint32_t> gameplay_state_values;
    bool native_wide = true;
    bool nw_hud_corners = false;
    uint32_t nw_left_hud_packet_lo = 0;
    uint32_t nw_left_hud_packet_hi = 0;
    bool nw_backdrop = false;
    bool clear_reveal = false;
    bool nw_flat_backdrop = false;
    bool nw_phase_backdrop = false;
    bool nw_textured_edges = false;
    int32_t nw_textured_edge_scale = 0;
    bool nw_full_mirror = false;
    std::vector<WidescreenSignedBoundSite> signed_x_bounds;
    bool offer_widescreen = true;

    // [video]
    bool offer_vulkan = false;

    // [widescreen], third group
    bool adaptive_view = false;
    bool offer_ultrawide = false;
    uint32_t bg2d_count_site = 0;
    uint32_t bg2d_startcol_site = 0;
    uint32_t bg2d_startx_site = 0;
    uint32_t bg2d_stream_left_site = 0;
    uint32_t bg2d_stream_right_site = 0;
    uint32_t bg2d_bufbase_site = 0;
    uint32_t bg2d_cap_site = 0;
    uint32_t bg2d_layer_base = 0x800971F8u;
    uint32_t bg2d_ring_base = 0x800A21B8u;
    uint32_t bg2d_map_size_addr = 0x800CD338u;
    uint32_t bg2d_layer_stride_addr = 0x8008EC10u;
    uint32_t bg2d_ring_cols = 64;
    uint32_t bg2d_layer_count = 3;
    uint32_t bg2d_layer_struct_stride = 84;
    uint32_t bg2d_init_func = 0;
    uint32_t bg2d_packet_cap = 1000;
    std::vector<uint32_t> cull_bgez;
    std::vector<uint32_t> cull_clip_edge_x_load;
    uint32_t cull_clip_edge_width = 0;
    std::vector<WidescreenMaskedRejectSite> cull_masked_reject;

    // [draw_distance], [mod_immediate]
    std::vector<DrawDistanceClamp> draw_distance_clamps;
    std::vector<ModImmediateSite> mod_immediate_sites;

    // [widescreen], fourth group
    std::vector<WidescreenPackedXSite> cull_packed_x;
};

// Reads and checks the whole file; throws std::runtime_error (or the TOML
// library's error) on the first fault, naming the file where the message does.
GameConfig load_game_config(const std::filesystem::path& path);

// The folder that counts as the project for a configuration file: its own
// folder when that holds licenses/kelvanite-LICENSE, else the nearest of it
// and up to 7 ancestors holding .gitignore, .git or CMakeLists.txt, else its
// own folder.
std::filesystem::path find_project_root(const std::filesystem::path& path);

// A base-16 guest value written as a TOML string ("0x" optional, a leading
// '-' negates modulo 2^32); `field` names the key in the message.
uint32_t parse_hex(const std::string& text, const std::string& field);

// "NAME.bin"/"NAME.exe" (any case) without the ending; other names unchanged.
std::string derive_out_stem(const std::string& file_name);

// True when `word` is an ALU instruction reading general register `reg`
// (1..31); the draw-distance clamp can only bound such a read.
bool draw_distance_clamp_reads(uint32_t word, uint32_t reg);

// The first rule a mod immediate site breaks, or "" when it breaks none.
std::string mod_immediate_site_error(const ModImmediateSite& site);

// 32-bit FNV-1a fingerprint of the settings that change overlay code
// generation; keys the overlay cache.
uint32_t overlay_codegen_config_hash(const GameConfig& config);

} // namespace KelvaniteV4
