// The [widescreen] table: HUD sprite tagging, automatic UI placement, the
// gameplay gate, native-wide options, the title's aspect offers, and the
// [widescreen.bg2d], [widescreen.backdrop] and [widescreen.dome] sub-tables.
// [widescreen.cull] is read in between (config_cull.cpp).
#include <stdexcept>

#include <fmt/format.h>

#include "config/config_toml.h"

namespace KelvaniteV4 {

// Both declarations stand outside the unnamed namespace because their definitions are in another
// source file and need external linkage.
void read_signed_x_bounds(const toml::value& list, const std::string& path_text,
                          GameConfig& cfg);
void read_cull_table(const toml::value& cull, const std::string& path_text, GameConfig& cfg);

namespace {

[[noreturn]] void fail(const std::string& msg) { throw std::runtime_error(msg); }

// An absent key leaves the member as it was, so the defaults in GameConfig hold: native_wide stays
// true unless the table says false.
void opt_flag(const toml::value& t, const char* key, bool& out)
{
    if (const toml::value* v = toml_opt(t, key))
        out = toml_bool(*v);
}

// Fills cfg as it goes and throws at the first fault, so after an exception the record may be
// partly written and must not be used.
void read_top_keys(const toml::value& ws, const std::string& p, GameConfig& cfg)
{
    cfg.sprite_tag_funcs = opt_hex_list(ws, "sprite_tag_funcs", "widescreen.sprite_tag_funcs");
    if (const toml::value* v = toml_opt(ws, "sprite_anchor_addr"))
        cfg.sprite_anchor_addr = toml_hex(*v, "widescreen.sprite_anchor_addr");
    // An anchor of 0 counts as missing, whether the key is absent or written as "0". With no tag
    // functions the anchor is optional.
    if (!cfg.sprite_tag_funcs.empty() && cfg.sprite_anchor_addr == 0)
        fail(fmt::format("{}: [widescreen] sprite_tag_funcs requires sprite_anchor_addr", p));
    opt_flag(ws, "hud_sprt_squash", cfg.hud_sprt_squash);
    opt_flag(ws, "auto_ui_squash", cfg.auto_ui_squash);
    if (const toml::value* v = toml_opt(ws, "auto_ui_anchor")) {
        const std::string& s = toml_str(*v);
        // The spelling is checked before it is reduced to a flag; otherwise a typo such as "edge"
        // would silently mean "edges". With no key the flag keeps its default, false, which is
        // also "edges".
        if (s != "in_place" && s != "edges")
            fail(fmt::format("{}: [widescreen] auto_ui_anchor must be \"edges\" or \"in_place\", "
                             "got \"{}\"",
                             p, s));
        cfg.auto_ui_in_place = s == "in_place";
    }
    if (const toml::value* v = toml_opt(ws, "auto_ui_size")) {
        const std::string& s = toml_str(*v);
        // Same scheme as the anchor: "original" is the false state and the default, and an unknown
        // word is an error.
        if (s != "proportional" && s != "original")
            fail(fmt::format("{}: [widescreen] auto_ui_size must be \"original\" or "
                             "\"proportional\", got \"{}\"",
                             p, s));
        cfg.auto_ui_proportional = s == "proportional";
    }
    opt_flag(ws, "full_2d", cfg.full_2d);
    opt_flag(ws, "gte_game_mode", cfg.gte_game_mode);
    opt_flag(ws, "precise_nclip", cfg.precise_nclip);

    const toml::value* gate = toml_opt(ws, "gameplay_state_addr");
    const toml::value* gate_values = toml_opt(ws, "gameplay_state_values");
    // The pointers are compared as present or absent. Once this passes, testing gate alone is
    // enough to dereference both.
    if (bool(gate) != bool(gate_values))
        fail(fmt::format("{}: [widescreen] gameplay_state_addr and gameplay_state_values must be "
                         "set together",
                         p));
    if (gate) {
        cfg.gameplay_state_addr = toml_hex(*gate, "widescreen.gameplay_state_addr");
        cfg.gameplay_state_values = toml_hex_list(*gate_values, "widescreen.gameplay_state_values");
        // A present but empty array passes the pair check above, so it needs its own test: it
        // would name an address with no value to match.
        if (cfg.gameplay_state_values.empty())
            fail(fmt::format("{}: [widescreen] gameplay_state_values must not be empty", p));
    }

    opt_flag(ws, "native_wide", cfg.native_wide);
    opt_flag(ws, "nw_hud_corners", cfg.nw_hud_corners);
    const toml::value* lo = toml_opt(ws, "nw_left_hud_packet_lo");
    const toml::value* hi = toml_opt(ws, "nw_left_hud_packet_hi");
    // Either both bounds or neither; the block below dereferences hi after testing only lo.
    if (bool(lo) != bool(hi))
        fail(fmt::format("{}: [widescreen] nw_left_hud_packet_lo and nw_left_hud_packet_hi must be "
                         "set together",
                         p));
    if (lo) {
        cfg.nw_left_hud_packet_lo = toml_hex(*lo, "widescreen.nw_left_hud_packet_lo");
        cfg.nw_left_hud_packet_hi = toml_hex(*hi, "widescreen.nw_left_hud_packet_hi");
        // Equal bounds are rejected too, so a configured range has lo strictly below hi. With
        // neither key set both stay 0 and this test is not reached.
        if (cfg.nw_left_hud_packet_lo >= cfg.nw_left_hud_packet_hi)
            fail(fmt::format("{}: [widescreen] nw_left_hud_packet range is empty or reversed", p));
    }
    opt_flag(ws, "nw_backdrop", cfg.nw_backdrop);
    opt_flag(ws, "clear_reveal", cfg.clear_reveal);
    opt_flag(ws, "nw_flat_backdrop", cfg.nw_flat_backdrop);
    opt_flag(ws, "nw_phase_backdrop", cfg.nw_phase_backdrop);
    opt_flag(ws, "nw_textured_edges", cfg.nw_textured_edges);
    if (const toml::value* v = toml_opt(ws, "nw_textured_edge_scale")) {
        const int64_t s = toml_int(*v);
        // 0 is allowed apart from the range and is also the default. So 0, 100 and 400 pass while
        // 50 and 401 throw, and the cast to int32_t below cannot lose anything.
        if (s != 0 && (s < 100 || s > 400))
            fail(fmt::format("{}: [widescreen] nw_textured_edge_scale must be 0 or in [100, 400]",
                             p));
        cfg.nw_textured_edge_scale = int32_t(s);
    }
    opt_flag(ws, "nw_full_mirror", cfg.nw_full_mirror);
    if (const toml::value* v = toml_opt(ws, "signed_x_bound"))
        read_signed_x_bounds(*v, p, cfg);
    opt_flag(ws, "offer", cfg.offer_widescreen);
    opt_flag(ws, "offer_ultrawide", cfg.offer_ultrawide);
    opt_flag(ws, "adaptive_view", cfg.adaptive_view);
}

// Two kinds of key are read here. A missing site key sets its member to 0, while the data
// addresses and sizes keep the value cfg already holds.
void read_bg2d(const toml::value& b, GameConfig& cfg)
{
    cfg.bg2d_count_site = read_optional_hex(b, "count_site");
    cfg.bg2d_startcol_site = read_optional_hex(b, "startcol_site");
    cfg.bg2d_startx_site = read_optional_hex(b, "startx_site");
    cfg.bg2d_stream_left_site = read_optional_hex(b, "stream_left_site");
    cfg.bg2d_stream_right_site = read_optional_hex(b, "stream_right_site");
    cfg.bg2d_bufbase_site = read_optional_hex(b, "bufbase_site");
    cfg.bg2d_cap_site = read_optional_hex(b, "cap_site");
    // The data addresses default to the title's own when absent.
    const auto addr = [&](const char* key, uint32_t& member) {
        // Without this guard an absent key would read as 0 and wipe the default address, for
        // example 0x800971F8 for layer_base.
        if (b.contains(key))
            member = read_optional_hex(b, key);
    };
    addr("layer_base", cfg.bg2d_layer_base);
    addr("ring_base", cfg.bg2d_ring_base);
    addr("map_size_addr", cfg.bg2d_map_size_addr);
    addr("layer_stride_addr", cfg.bg2d_layer_stride_addr);
    // The current member is passed as the fallback, so an absent key writes the same number back:
    // 64 columns stay 64.
    cfg.bg2d_ring_cols = read_positive_u32(b, "ring_cols", cfg.bg2d_ring_cols);
    cfg.bg2d_layer_count = read_positive_u32(b, "layer_count", cfg.bg2d_layer_count);
    cfg.bg2d_layer_struct_stride =
        read_positive_u32(b, "layer_struct_stride", cfg.bg2d_layer_struct_stride);
    cfg.bg2d_packet_cap = read_positive_u32(b, "packet_cap", cfg.bg2d_packet_cap);
    // A power of two shares no bits with the number below it: 64 & 63 is 0, but 48 & 47 is 32 and
    // throws. Zero would pass this test, and read_positive_u32 has already ruled it out.
    if (cfg.bg2d_ring_cols & (cfg.bg2d_ring_cols - 1))
        fail("widescreen.bg2d.ring_cols must be a power of two");
    cfg.bg2d_init_func = read_optional_hex(b, "init_func");
}

} // namespace

void read_widescreen_tables(const toml::value& root, const std::string& path_text,
                            GameConfig& cfg)
{
    const toml::value* ws = toml_opt(root, "widescreen");
    // Without the table cfg is left untouched, so the member defaults are the whole widescreen
    // setup.
    if (!ws)
        return;
    // The top-level keys come first, so a fault in them is reported before one in a sub-table.
    read_top_keys(*ws, path_text, cfg);
    if (const toml::value* cull = toml_opt(*ws, "cull"))
        read_cull_table(*cull, path_text, cfg);
    if (const toml::value* b = toml_opt(*ws, "bg2d"))
        read_bg2d(*b, cfg);
    // Once this sub-table exists both lists are replaced, and a key missing from it gives an empty
    // list.
    if (const toml::value* b = toml_opt(*ws, "backdrop")) {
        cfg.backdrop_x = opt_hex_list(*b, "x_sites", "widescreen.backdrop.x_sites");
        cfg.backdrop_unsquash =
            opt_hex_list(*b, "unsquash_funcs", "widescreen.backdrop.unsquash_funcs");
    }
    if (const toml::value* d = toml_opt(*ws, "dome"))
        cfg.dome_call_sites = opt_hex_list(*d, "call_sites", "widescreen.dome.call_sites");
}

} // namespace KelvaniteV4
