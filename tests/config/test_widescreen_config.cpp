// [widescreen] and its sub-tables: keys and defaults, cull lists, the
// instruction-site tables with their word checks, screen-XY folds, the
// aspect cone; and the overlay code-generation fingerprint.
#include <functional>

#include <fmt/format.h>

#include "config_fixture.h"

namespace {

using namespace cfgtest;
using KelvaniteV4::GameConfig;

// Packs a MIPS R-type word with opcode 0. The fields are not masked, so registers and sa must stay
// within 0..31 and fn within 0..63, or they spill into the next field. For example, R(4, 5, 2, 0,
// 42) is SLT $2, $4, $5: 0x00800000 | 0x00050000 | 0x1000 | 0x2A = 0x0085102A.
uint32_t R(uint32_t rs, uint32_t rt, uint32_t rd, uint32_t sa, uint32_t fn)
{
    return rs << 21 | rt << 16 | rd << 11 | sa << 6 | fn;
}
// Packs a MIPS I-type word. Only the immediate is cut to its 16 bits; the other fields must fit as
// given. I(10, 4, 2, 320) is SLTI $2, $4, 320 = 0x28820140, and an immediate of 0xFFFF stands for
// -1 where the instruction reads it as signed.
uint32_t I(uint32_t op, uint32_t rs, uint32_t rt, uint32_t imm)
{
    return op << 26 | rs << 21 | rt << 16 | (imm & 0xFFFF);
}
// The quotes belong to the result, because the config takes addresses and instruction words as hex
// strings without 0x. A bare TOML integer is a type error for such a key.
std::string hx(uint32_t v) { return fmt::format("\"{:08X}\"", v); }

// Compare instructions that the site tables accept. kSlt and kSltu compare two registers and
// differ only in fn, while kSlti compares register 4 with the immediate 320, which matters to
// tables that take the register forms only.
const uint32_t kSlt = R(4, 5, 2, 0, 42), kSltu = R(4, 5, 2, 0, 43), kSlti = I(10, 4, 2, 320);
// AND $6, $4, $5: a valid instruction but not a compare, so tables that expect a compare must
// refuse it.
const uint32_t kAnd = R(4, 5, 6, 0, 36);

class Ws : public Project {};

// ---- [widescreen] ----

TEST_F(Ws, DefaultsWithoutTheTable)
{
    // A missing table and an empty one must give the same defaults, so no default may depend on
    // the header being present.
    for (const std::string& extra : {std::string(), std::string("[widescreen]\n")}) {
        const GameConfig c = load(extra);
        EXPECT_TRUE(c.native_wide);
        EXPECT_TRUE(c.offer_widescreen);
        EXPECT_FALSE(c.offer_ultrawide || c.adaptive_view || c.full_2d || c.auto_ui_in_place ||
                     c.auto_ui_proportional || c.hud_sprt_squash || c.auto_screen_x);
        // The numbers are decimal here, while the file gives these lists as hex strings: 320 would
        // be written as "140" there.
        EXPECT_EQ(c.cull_w_imms, (std::vector<uint32_t>{320, 321}));
        EXPECT_EQ(c.cull_h_imms, (std::vector<uint32_t>{224, 241}));
        EXPECT_EQ(c.bg2d_layer_base, 0x800971F8u);
        EXPECT_EQ(c.bg2d_ring_base, 0x800A21B8u);
        EXPECT_EQ(c.bg2d_map_size_addr, 0x800CD338u);
        EXPECT_EQ(c.bg2d_layer_stride_addr, 0x8008EC10u);
        EXPECT_EQ(c.bg2d_ring_cols, 64u);
        EXPECT_EQ(c.bg2d_layer_count, 3u);
        EXPECT_EQ(c.bg2d_layer_struct_stride, 84u);
        EXPECT_EQ(c.bg2d_packet_cap, 1000u);
        EXPECT_EQ(c.aspect_cone_forward_offsets, (std::array<uint32_t, 3>{0, 2, 4}));
        EXPECT_TRUE(c.cull_keep.empty() && c.signed_x_bounds.empty() && c.sprite_tag_funcs.empty());
    }
}

TEST_F(Ws, TopLevelKeys)
{
    // One file moves many keys away from their defaults at once, so a key that is not read, or is
    // stored in the wrong field, shows up. Hex strings carry no prefix: "10" is 0x10.
    const GameConfig c = load(
        "[widescreen]\nsprite_tag_funcs = [\"80012000\"]\nsprite_anchor_addr = \"800F0000\"\n"
        "hud_sprt_squash = true\nauto_ui_squash = true\nauto_ui_anchor = \"in_place\"\n"
        "auto_ui_size = \"proportional\"\nfull_2d = true\ngte_game_mode = true\n"
        "precise_nclip = true\ngameplay_state_addr = \"800E0000\"\n"
        "gameplay_state_values = [\"1\", \"3\"]\nnative_wide = false\nnw_hud_corners = true\n"
        "nw_left_hud_packet_lo = \"10\"\nnw_left_hud_packet_hi = \"80000000\"\n"
        "nw_backdrop = true\nclear_reveal = true\nnw_flat_backdrop = true\n"
        "nw_phase_backdrop = true\nnw_textured_edges = true\nnw_textured_edge_scale = 400\n"
        "nw_full_mirror = true\noffer = false\noffer_ultrawide = true\nadaptive_view = true\n"
        "[widescreen.bg2d]\ncount_site = \"80030000\"\ncap_site = \"80030004\"\n"
        "layer_base = \"80090000\"\nring_cols = 1\nlayer_count = 5\ninit_func = \"80031000\"\n"
        "[widescreen.backdrop]\nx_sites = [\"1\", \"1\"]\nunsquash_funcs = [\"2\"]\n"
        "[widescreen.dome]\ncall_sites = [\"3\"]\n");
    EXPECT_EQ(c.sprite_anchor_addr, 0x800F0000u);
    EXPECT_TRUE(c.hud_sprt_squash && c.auto_ui_squash && c.auto_ui_in_place &&
                c.auto_ui_proportional && c.full_2d && c.gte_game_mode && c.precise_nclip);
    EXPECT_EQ(c.gameplay_state_addr, 0x800E0000u);
    EXPECT_EQ(c.gameplay_state_values, (std::vector<uint32_t>{1, 3}));
    EXPECT_FALSE(c.native_wide);
    EXPECT_EQ(c.nw_left_hud_packet_lo, 0x10u); // unsigned comparison: 0x10 < 0x80000000
    EXPECT_EQ(c.nw_left_hud_packet_hi, 0x80000000u);
    EXPECT_TRUE(c.nw_hud_corners && c.nw_backdrop && c.clear_reveal && c.nw_flat_backdrop &&
                c.nw_phase_backdrop && c.nw_textured_edges && c.nw_full_mirror);
    EXPECT_EQ(c.nw_textured_edge_scale, 400);
    EXPECT_FALSE(c.offer_widescreen);
    EXPECT_TRUE(c.offer_ultrawide && c.adaptive_view);
    EXPECT_EQ(c.bg2d_count_site, 0x80030000u);
    EXPECT_EQ(c.bg2d_cap_site, 0x80030004u);
    // startx_site is not in the file, so it stays 0 while the two sites given beside it are set.
    EXPECT_EQ(c.bg2d_startx_site, 0u);
    EXPECT_EQ(c.bg2d_layer_base, 0x80090000u);
    EXPECT_EQ(c.bg2d_ring_base, 0x800A21B8u); // the others keep the title's defaults
    // 1 is a power of two and the lowest value ring_cols accepts; 0 is refused in TopLevelFaults.
    EXPECT_EQ(c.bg2d_ring_cols, 1u);
    EXPECT_EQ(c.bg2d_layer_count, 5u);
    EXPECT_EQ(c.bg2d_init_func, 0x80031000u);
    // The loader keeps a repeated site twice. Sorting and dropping repeats is left to the
    // fingerprint, as the ConfigHash tests show.
    EXPECT_EQ(c.backdrop_x, (std::vector<uint32_t>{1, 1}));
    EXPECT_EQ(c.backdrop_unsquash, (std::vector<uint32_t>{2}));
    EXPECT_EQ(c.dome_call_sites, (std::vector<uint32_t>{3}));

    // An empty list needs no sprite_anchor_addr; only a list with entries does.
    EXPECT_TRUE(load("[widescreen]\nsprite_tag_funcs = []\n").sprite_tag_funcs.empty());
    // 0 lies outside the range of 100 to 400 but is allowed as a value of its own. Together with
    // the 400 loaded above, both ends of the range are covered.
    for (int scale : {0, 100})
        EXPECT_EQ(load("[widescreen]\nnw_textured_edge_scale = " + std::to_string(scale) + "\n")
                      .nw_textured_edge_scale,
                  scale);
    // "edges" and "original" name the default behaviour, so writing them out must give the same
    // result as leaving the keys away.
    const GameConfig edges = load("[widescreen]\nauto_ui_anchor = \"edges\"\nauto_ui_size = "
                                  "\"original\"\n");
    EXPECT_FALSE(edges.auto_ui_in_place || edges.auto_ui_proportional);
}

TEST_F(Ws, TopLevelFaults)
{
    const std::string w = "[widescreen]\n";
    // Each row holds a label, the config text and the expected message. An anchor of zero counts
    // as missing, and two equal packet bounds make an empty range. ring_cols = 0 has to be caught
    // as not positive, because the usual bit test for a power of two would pass it: 0 & (0 - 1) is
    // 0. 4294967296 is the first number that no longer fits in 32 bits.
    std::vector<FaultCase> cases = {
        {"no anchor", w + "sprite_tag_funcs = [\"1\"]\n",
         "@[widescreen] sprite_tag_funcs requires sprite_anchor_addr"},
        {"zero anchor", w + "sprite_tag_funcs = [\"1\"]\nsprite_anchor_addr = \"0\"\n",
         "@[widescreen] sprite_tag_funcs requires sprite_anchor_addr"},
        {"anchor case", w + "auto_ui_anchor = \"In_place\"\n",
         "@[widescreen] auto_ui_anchor must be \"edges\" or \"in_place\", got \"In_place\""},
        {"size", w + "auto_ui_size = \"big\"\n",
         "@[widescreen] auto_ui_size must be \"original\" or \"proportional\", got \"big\""},
        {"gate values alone", w + "gameplay_state_values = [\"1\"]\n",
         "@[widescreen] gameplay_state_addr and gameplay_state_values must be set together"},
        {"gate empty", w + "gameplay_state_addr = \"1\"\ngameplay_state_values = []\n",
         "@[widescreen] gameplay_state_values must not be empty"},
        {"hud lo alone", w + "nw_left_hud_packet_lo = \"1\"\n",
         "@[widescreen] nw_left_hud_packet_lo and nw_left_hud_packet_hi must be set together"},
        {"hud equal", w + "nw_left_hud_packet_lo = \"10\"\nnw_left_hud_packet_hi = \"10\"\n",
         "@[widescreen] nw_left_hud_packet range is empty or reversed"},
        {"ring 48", w + "[widescreen.bg2d]\nring_cols = 48\n",
         "widescreen.bg2d.ring_cols must be a power of two"},
        {"ring 0", w + "[widescreen.bg2d]\nring_cols = 0\n",
         "widescreen.bg2d.ring_cols must be a positive 32-bit integer"},
        {"cap too large", w + "[widescreen.bg2d]\npacket_cap = 4294967296\n",
         "widescreen.bg2d.packet_cap must be a positive 32-bit integer"},
        {"bg2d hex", w + "[widescreen.bg2d]\ninit_func = \"g\"\n",
         "config field 'widescreen.bg2d.init_func': expected hex string, got 'g' (stoul)"},
        {"backdrop hex", w + "[widescreen.backdrop]\nx_sites = [\"g\"]\n",
         "config field 'widescreen.backdrop.x_sites': expected hex string, got 'g' (stoul)"},
    };
    // Values just outside each end of the range, and a negative one, which must not slip through
    // beside the allowed 0.
    for (int scale : {99, 401, -1})
        cases.push_back({"edge scale", w + "nw_textured_edge_scale = " + std::to_string(scale) + "\n",
                         "@[widescreen] nw_textured_edge_scale must be 0 or in [100, 400]"});
    expect_faults(cases);
    // A value of the wrong type is reported by the TOML library's own exception and not by a
    // config message, so these two cases are checked apart from the table.
    EXPECT_THROW(load(w + "full_2d = \"yes\"\n"), toml::type_error);
    EXPECT_THROW(load(w + "sprite_anchor_addr = 5\n"), toml::type_error);
}

// ---- [widescreen.cull] lists and settings ----

TEST_F(Ws, CullListsSettingsAndScreenImmediates)
{
    struct List {
        const char* key;
        // A pointer to member ties each TOML key to the field it must fill, so one loop can write
        // all the lists and a second one can check them.
        std::vector<uint32_t> GameConfig::*member;
    } lists[] = {
        {"bias_sites", &GameConfig::cull_bias},
        {"bias_lower_sites", &GameConfig::cull_bias_lower},
        {"range_sites", &GameConfig::cull_range},
        {"a1_sites", &GameConfig::cull_a1},
        {"screen_x_sites", &GameConfig::cull_screen_x},
        {"slti_sites", &GameConfig::cull_slti},
        {"slti_lower_sites", &GameConfig::cull_slti_lower},
        {"bltz_sites", &GameConfig::cull_bltz},
        {"negsub_sites", &GameConfig::cull_negsub},
        {"vxrange_sites", &GameConfig::cull_vxrange},
        {"depth_sites", &GameConfig::cull_depth},
        {"plane_nx_sites", &GameConfig::cull_plane_nx},
        {"xclip_load_sites", &GameConfig::cull_xclip_load},
        {"nclip_keep_sites", &GameConfig::cull_nclip_keep},
        {"nclip_exact_sites", &GameConfig::cull_nclip_exact},
        {"branch_keep_sites", &GameConfig::cull_branch_keep},
        {"bgez_sites", &GameConfig::cull_bgez},
        {"clip_edge_x_load_sites", &GameConfig::cull_clip_edge_x_load},
    };
    std::string text = "[widescreen.cull]\n";
    // Each key gets a block of numbers of its own, so a list that lands in the wrong field is
    // noticed. The triple n + 1, n, n + 1, which is 101, 100, 101 for the first key, is unsorted
    // and has a repeat: the loader must neither sort it nor drop values.
    uint32_t n = 0x100;
    for (const List& l : lists) {
        text += fmt::format("{} = [\"{:X}\", \"{:X}\", \"{:X}\"]\n", l.key, n + 1, n, n + 1);
        n += 0x100;
    }
    // The single keys follow the lists inside the same table. 1024 and 256 are the largest values
    // accepted; the fault cases below use 1025 and 257.
    const GameConfig c = load(text + "clip_edge_width = 1024\nguard_pixels = 256\n"
                                     "activation_guard_pixels = 7\nscreen_w_imms = [\"180\", "
                                     "\"181\", \"182\"]\nscreen_h_imms = []\nauto_screen_x = true\n"
                                     "auto_backdrop = true\n");
    // Counting starts again from the same number and walks the rows in the same order, so each
    // expected triple matches the one written for that key.
    n = 0x100;
    for (const List& l : lists) {
        EXPECT_EQ(c.*l.member, (std::vector<uint32_t>{n + 1, n, n + 1})) << l.key;
        n += 0x100;
    }
    EXPECT_EQ(c.cull_clip_edge_width, 1024u);
    EXPECT_EQ(c.cull_guard_pixels, 256u);
    EXPECT_EQ(c.cull_activation_guard_pixels, 7u);
    EXPECT_EQ(c.cull_w_imms, (std::vector<uint32_t>{0x180, 0x181, 0x182}));
    // An empty list in the file replaces the default heights 224 and 241; it does not count as a
    // missing key.
    EXPECT_TRUE(c.cull_h_imms.empty());
    EXPECT_TRUE(c.auto_screen_x && c.auto_backdrop);

    const std::string cull = "[widescreen.cull]\n";
    std::vector<FaultCase> cases = {
        {"bad list value", cull + "depth_sites = [\"x\"]\n",
         "config field 'widescreen.cull.depth_sites': expected hex string, got 'x' (stoul)"},
    };
    // One step outside each end of 1..1024. Unlike the guard widths below, this key does not
    // accept 0 when it is given.
    for (const char* w : {"0", "1025"})
        cases.push_back({"clip edge", cull + "clip_edge_width = " + std::string(w) + "\n",
                         "@[widescreen.cull] clip_edge_width must be 1..1024"});
    // Both guard settings share the range 0..256, and each has to name its own key in the message.
    for (const char* g : {"257", "-1"}) {
        cases.push_back({"guard", cull + "guard_pixels = " + std::string(g) + "\n",
                         "@[widescreen.cull] guard_pixels must be in [0, 256]"});
        cases.push_back({"activation", cull + "activation_guard_pixels = " + std::string(g) + "\n",
                         "@[widescreen.cull] activation_guard_pixels must be in [0, 256]"});
    }
    expect_faults(cases);
}

// ---- single-instruction site tables ----

std::string site(const char* table, uint32_t addr, uint32_t word, const std::string& rest = "")
{
    // hx brings its own quotes, so the placeholders have none. rest holds further key lines of the
    // same entry and has to end with a line break, because the header of the next entry follows
    // directly.
    return fmt::format("[[{}]]\naddress = {}\nexpected = {}\n{}", table, hx(addr), hx(word), rest);
}
// This helper and those after it fill in the remaining keys of an entry with accepted values. A
// fault case can then change a single thing and be sure which rule it breaks.
std::string keep(uint32_t addr, uint32_t word, int result = 1)
{
    return site("widescreen.cull.keep", addr, word, fmt::format("result = {}\n", result));
}
std::string scale(uint32_t addr, uint32_t word, const char* operand = "rs", int half = 160)
{
    return site("widescreen.cull.scale", addr, word,
                fmt::format("operand = \"{}\"\nhalf_extent = {}\n", operand, half));
}
std::string angle(uint32_t addr, uint32_t word) { return site("widescreen.cull.angle", addr, word); }
std::string bound(uint32_t addr, uint32_t word) { return site("widescreen.signed_x_bound", addr, word); }
// reject_mask is given as a hex string, unlike result and half_extent, which are plain integers.
std::string masked(uint32_t addr, uint32_t word, uint32_t mask = 0x10)
{
    return site("widescreen.cull.masked_reject", addr, word,
                fmt::format("reject_mask = {}\n", hx(mask)));
}
std::string packed(uint32_t addr, uint32_t word) { return site("widescreen.cull.packed_x", addr, word); }

TEST_F(Ws, SiteTablesAccept)
{
    // BNE $4, $zero and BLTZ $4. Opcode 1 covers several branches and the rt field selects one: 0
    // is BLTZ, while 1 is BGEZ, which masked_reject refuses.
    const uint32_t bne = I(5, 4, 0, 8), bltz = I(1, 4, 0, 8);
    // The words cover the forms each table takes: opcode 11 is SLTIU, 8 and 9 are ADDI and ADDIU,
    // 13 is ORI and 15 is LUI. Limits are used where there are some, such as a half extent of 1024
    // and angle immediates of 1 and 1023. A bound may be negative: 0xFFC0 is -64 as a signed
    // immediate.
    const GameConfig c = load(
        keep(0x80020000, kSlt, 0) + keep(0x80020006, kSlti) + keep(0x80020010, I(11, 1, 2, 3)) +
        keep(0x80020014, kSltu) + scale(0x80020000, kSlt, "rt", 1024) + scale(0x80020004, kSltu) +
        angle(0x80020000, I(9, 0, 3, 1)) + angle(0x80020004, I(8, 0, 3, 1023)) +
        bound(0x80020001, I(15, 0, 0, 0)) + bound(0x80020004, I(9, 0, 3, 0xFFC0)) +
        bound(0x80020008, I(13, 0, 3, 0x140)) + masked(0x80020000, bne) +
        masked(0x80020004, bltz) + packed(0x80020000, R(4, 5, 6, 0, 43)));
    ASSERT_EQ(c.cull_keep.size(), 4u);
    EXPECT_EQ(c.cull_keep[0].result, 0);
    EXPECT_EQ(c.cull_keep[1].address, 0x80020006u); // no alignment check for keep
    ASSERT_EQ(c.cull_scale.size(), 2u);              // same address as a keep site: separate sets
    // The operand name is stored as a number: "rs" is 0 and "rt" is 1.
    EXPECT_EQ(c.cull_scale[0].operand, 1);
    EXPECT_EQ(c.cull_scale[0].half_extent, 1024);
    EXPECT_EQ(c.cull_scale[1].operand, 0);
    EXPECT_EQ(c.cull_angle.size(), 2u);
    EXPECT_EQ(c.signed_x_bounds.size(), 3u); // any LUI passes, zero immediate included
    ASSERT_EQ(c.cull_masked_reject.size(), 2u);
    // 0x10 is written to the file as "00000010" and must be read as hex, not as ten.
    EXPECT_EQ(c.cull_masked_reject[0].reject_mask, 0x10u);
    ASSERT_EQ(c.cull_packed_x.size(), 1u);
    EXPECT_EQ(c.cull_packed_x[0].expected, R(4, 5, 6, 0, 43));

    // Inline arrays of inline tables read the same.
    const GameConfig inl = load("[widescreen.cull]\nkeep = [{address = \"80020000\", expected = " +
                                hx(kSlt) + ", result = 1}]\n");
    EXPECT_EQ(inl.cull_keep.size(), 1u);
}

TEST_F(Ws, SiteTableFaults)
{
    // One message stands for several conditions on an entry, so the message alone does not tell
    // which of them failed. The case names below do.
    const std::string masked_msg =
        "masked_reject needs aligned BNE reg,zero or BLTZ reg and nonzero reject_mask";
    const std::string packed_msg = "packed_x needs aligned SLTU rd,rs,rt with nonzero registers";
    const std::string angle_msg = "@[[widescreen.cull.angle]] expected must be ADDI/ADDIU "
                                  "rt,zero,imm with imm in [1, 1023]";
    // Both texts get 257 entries, one more than allowed. The addresses are four bytes apart, hence
    // aligned and distinct, so the count is the only rule they break.
    std::string many_masked, many_packed;
    for (uint32_t i = 0; i < 257; i++) {
        many_masked += masked(0x80030000 + 4 * i, I(5, 4, 0, 8));
        many_packed += packed(0x80030000 + 4 * i, R(4, 5, 6, 0, 43));
    }
    // Duplicates are found by physical address: 0x80020000, 0xA0020000 and 0x00020000 differ only
    // in the segment bits, and the message names the later entry. Some rows also fix the order of
    // the checks. "scale operand first" has a wrong operand, half extent and word, and the operand
    // is reported; "scale half before word" puts the half extent ahead of the word.
    expect_faults({
        {"keep alias", keep(0x80020000, kSlt) + keep(0xA0020000, kSlt),
         "@duplicate [[widescreen.cull.keep]] address 0xA0020000"},
        {"keep word", keep(0x80020000, kAnd),
         "@[[widescreen.cull.keep]] expected must be SLT/SLTU/SLTI/SLTIU"},
        {"keep result", keep(0x80020000, kSlt, 2), "@[[widescreen.cull.keep]] result must be 0 or 1"},
        {"scale operand case", scale(0x80020000, kSlt, "RS"),
         "@[[widescreen.cull.scale]] operand must be rs or rt"},
        {"scale operand first", scale(0x80020000, kAnd, "x", 0),
         "@[[widescreen.cull.scale]] operand must be rs or rt"},
        {"scale half before word", scale(0x80020000, kAnd, "rs", 1025),
         "@[[widescreen.cull.scale]] half_extent must be 1..1024"},
        {"scale half 0", scale(0x80020000, kSlt, "rs", 0),
         "@[[widescreen.cull.scale]] half_extent must be 1..1024"},
        {"scale word", scale(0x80020000, kSlti), "@[[widescreen.cull.scale]] expected must be SLT/SLTU"},
        {"scale dup", scale(0x80020000, kSlt) + scale(0x00020000, kSlt),
         "@duplicate [[widescreen.cull.scale]] address 0x00020000"},
        {"angle imm 0", angle(0x80020000, I(9, 0, 3, 0)), angle_msg},
        {"angle imm 1024", angle(0x80020000, I(9, 0, 3, 1024)), angle_msg},
        {"angle negative", angle(0x80020000, I(9, 0, 3, 0xFFFF)), angle_msg},
        {"angle rs", angle(0x80020000, I(9, 1, 3, 5)), angle_msg},
        {"angle opcode", angle(0x80020000, I(13, 0, 3, 5)), angle_msg},
        {"angle unaligned", angle(0x80020002, I(9, 0, 3, 5)),
         "@cull-angle address 0x80020002 is not instruction-aligned"},
        {"angle dup", angle(0x80020000, I(9, 0, 3, 5)) + angle(0x00020000, I(9, 0, 3, 6)),
         "@duplicate cull-angle address 0x00020000"},
        {"bound opcode", bound(0x80020000, kSlti),
         "@[[widescreen.signed_x_bound]] expected must be LUI or ADDIU/ORI"},
        {"bound rs", bound(0x80020000, I(13, 4, 3, 5)),
         "@[[widescreen.signed_x_bound]] ADDIU/ORI expected must use rs=$zero"},
        {"bound zero rt", bound(0x80020000, I(9, 0, 0, 5)),
         "@[[widescreen.signed_x_bound]] ADDIU/ORI expected must not write $zero"},
        {"bound zero imm", bound(0x80020000, I(9, 0, 3, 0)),
         "@[[widescreen.signed_x_bound]] ADDIU/ORI expected must have a non-zero signed screen "
         "edge"},
        {"bound dup", bound(0x80020000, I(15, 0, 3, 1)) + bound(0xA0020000, I(15, 0, 3, 1)),
         "@duplicate [[widescreen.signed_x_bound]] address 0xA0020000"},
        {"masked bgez", masked(0x80020000, I(1, 4, 1, 8)), masked_msg},
        {"masked bne rt", masked(0x80020000, I(5, 4, 3, 8)), masked_msg},
        {"masked bltz zero", masked(0x80020000, I(1, 0, 0, 8)), masked_msg},
        {"masked mask", masked(0x80020000, I(5, 4, 0, 8), 0), masked_msg},
        {"masked unaligned", masked(0x80020002, I(5, 4, 0, 8)), masked_msg},
        {"masked dup", masked(0x80020000, I(5, 4, 0, 8)) + masked(0x00020000, I(5, 4, 0, 8)),
         "duplicate masked_reject address"},
        {"masked 257", many_masked, "masked_reject supports at most 256 sites"},
        {"packed sa", packed(0x80020000, R(4, 5, 6, 1, 43)), packed_msg},
        {"packed slt", packed(0x80020000, R(4, 5, 6, 0, 42)), packed_msg},
        {"packed zero reg", packed(0x80020000, R(4, 0, 6, 0, 43)), packed_msg},
        {"packed unaligned", packed(0x80020001, R(4, 5, 6, 0, 43)), packed_msg},
        {"packed dup", packed(0x80020000, R(4, 5, 6, 0, 43)) + packed(0x00020000, R(4, 5, 6, 0, 43)),
         "duplicate packed_x address"},
        {"packed 257", many_packed, "packed_x supports at most 256 sites"},
        {"keep hex", "[[widescreen.cull.keep]]\naddress = \"z\"\nexpected = \"0\"\nresult = 0\n",
         "config field 'widescreen.cull.keep.address': expected hex string, got 'z' (stoul)"},
    });
    // 256 entries pass.
    std::string ok;
    // The limit includes 256 itself, one entry less than the failing text above.
    for (uint32_t i = 0; i < 256; i++)
        ok += masked(0x80030000 + 4 * i, I(5, 4, 0, 8));
    EXPECT_EQ(load(ok).cull_masked_reject.size(), 256u);
    // A missing key, a value of the wrong type and a list element that is not a table surface as
    // exceptions of their own types, not as config messages.
    EXPECT_THROW(load(site("widescreen.cull.keep", 0x80020000, kSlt)), std::out_of_range);
    EXPECT_THROW(load(site("widescreen.cull.keep", 0x80020000, kSlt, "result = \"1\"\n")),
                 toml::type_error);
    EXPECT_THROW(load("[widescreen.cull]\nkeep = [1]\n"), toml::type_error);
}

// ---- screen-XY folds ----

struct Fold {
    // The default values describe a valid triangle fold, so a fault case needs to change only the
    // part it is about. The ANDs gather the vertex registers into register 12, and a branch then
    // compares that register with zero.
    std::string kind = "tri";
    std::vector<uint32_t> regs = {8, 9, 10};
    std::vector<uint32_t> addrs = {0x80040000, 0x80040004, 0x80040008};
    // The chain reads $12 = $8 & $11, then $12 = $9 & $12, then $12 = $12 & $10. Register 11 is
    // the mask and not a vertex. The last word has its operands the other way round, so the check
    // may not depend on their order.
    std::vector<uint32_t> words = {R(8, 11, 12, 0, 36), R(9, 12, 12, 0, 36), R(12, 10, 12, 0, 36)};
    // One instruction after the last AND at 0x80040008. Up to four instructions of distance are
    // allowed.
    uint32_t consumer = 0x8004000C;
    uint32_t consumer_word = I(5, 12, 0, 0x10); // BNE $12, $zero
};

// Turns a Fold into its TOML entry. Each list is written at its own length, so a test can let them
// disagree, such as four registers with three addresses. Registers are plain integers, addresses
// and words quoted hex strings.
std::string fold(const Fold& f)
{
    std::string regs, addrs, words;
    for (size_t i = 0; i < f.regs.size(); i++)
        regs += (i ? ", " : "") + std::to_string(f.regs[i]);
    for (size_t i = 0; i < f.addrs.size(); i++)
        addrs += (i ? ", " : "") + hx(f.addrs[i]);
    for (size_t i = 0; i < f.words.size(); i++)
        words += (i ? ", " : "") + hx(f.words[i]);
    return fmt::format("[[widescreen.cull.sxy]]\nkind = \"{}\"\nvertex_regs = [{}]\n"
                       "fold_addresses = [{}]\nfold_expected = [{}]\nconsumer_address = {}\n"
                       "consumer_expected = {}\n",
                       f.kind, regs, addrs, words, hx(f.consumer), hx(f.consumer_word));
}

// A valid fold over four vertices that sits on the limits of the spacing rules and uses the
// mirrored operand orders that Fold does not.
Fold quad()
{
    Fold f;
    f.kind = "quad";
    f.regs = {8, 9, 10, 13};
    // From the first AND to the last it is 0x3C bytes, or 15 steps of four. Counting both ends
    // that makes 16 instructions, the most a fold may span.
    f.addrs = {0x80050000, 0x80050008, 0x80050010, 0x8005003C};
    // In the first word the mask register 11 comes before vertex register 8, the reverse of the
    // triangle's first AND.
    f.words = {R(11, 8, 12, 0, 36), R(9, 12, 12, 0, 36), R(10, 12, 12, 0, 36), R(13, 12, 12, 0, 36)};
    f.consumer = 0x8005004C; // 16 bytes after the last AND
    f.consumer_word = I(4, 0, 12, 0x10); // BEQ $zero, $12
    return f;
}

TEST_F(Ws, SxyFoldsAccepted)
{
    // Both shapes are loaded together with a keep site at the triangle's first AND address, to
    // show that the tables do not share one set of addresses.
    const GameConfig c = load(fold(Fold{}) + fold(quad()) + keep(0x80040000, kSlt));
    ASSERT_EQ(c.cull_sxy.size(), 2u);
    EXPECT_EQ(c.cull_sxy[0].vertex_count, 3u);
    EXPECT_EQ(c.cull_sxy[0].vertex_regs, (std::vector<uint32_t>{8, 9, 10}));
    EXPECT_EQ(c.cull_sxy[1].vertex_count, 4u);
    EXPECT_EQ(c.cull_sxy[1].consumer_address, 0x8005004Cu);
    EXPECT_EQ(c.cull_keep.size(), 1u); // a fold address may also be a keep site
}

TEST_F(Ws, SxyFoldFaults)
{
    // Starts from a valid fold, applies one change and returns the TOML text. The generic
    // parameter lets each row pass a lambda of its own.
    const auto with = [](auto change) {
        Fold f;
        change(f);
        return fold(f);
    };
    const std::string s = "@[[widescreen.cull.sxy]] ";
    std::string sixty_five;
    // A fold covers 0x10 bytes from its first AND through its consumer, so steps of 0x20 keep the
    // 65 folds apart. They break only the limit of 64.
    for (uint32_t i = 0; i < 65; i++) {
        Fold f;
        for (auto& a : f.addrs)
            a += 0x20 * i;
        f.consumer += 0x20 * i;
        sixty_five += fold(f);
    }
    // The words quoted in the messages are those built in the row: R(9, 12, 13, 0, 36) is
    // 0x012C6824, an AND that writes register 13 instead of 12. The consumer at 0x8004001C is 0x14
    // bytes after the last AND, which is five instructions where four are allowed.
    expect_faults({
        {"kind", with([](Fold& f) { f.kind = "Tri"; }), s + "kind must be \"tri\" or \"quad\""},
        {"reg 0", with([](Fold& f) { f.regs[1] = 0; }), s + "vertex_regs: 0 is not a GPR 1..31"},
        {"reg 32", with([](Fold& f) { f.regs[1] = 32; }), s + "vertex_regs: 32 is not a GPR 1..31"},
        {"tri with four", with([](Fold& f) { f.regs.push_back(13); }),
         s + "tri needs exactly 3 vertex_regs, fold_addresses and fold_expected"},
        {"distinct", with([](Fold& f) { f.regs[2] = 8; }), s + "vertex_regs must be distinct"},
        {"unaligned", with([](Fold& f) { f.addrs[1] = 0x80040006; }),
         s + "0x80040006 must be word-aligned and in the segment of the first AND"},
        {"segment", with([](Fold& f) { f.consumer = 0xA004000C; }),
         s + "0xA004000C must be word-aligned and in the segment of the first AND"},
        {"same as last AND", with([](Fold& f) { f.consumer = 0x80040008; }),
         s + "0x80040008 must follow 0x80040008"},
        {"span", with([](Fold& f) {
             // 0x40 bytes after the first AND is the 17th instruction. The consumer moves along
             // with it, because otherwise it would come before the last AND and break another rule
             // as well.
             f.addrs[2] = 0x80040040;
             f.consumer = 0x80040044;
         }),
         s + "the AND fold spans more than 16 instructions"},
        {"consumer 20 bytes", with([](Fold& f) { f.consumer = 0x8004001C; }),
         s + "consumer_address must be within 4 instructions of the last AND"},
        {"F zero", with([](Fold& f) { f.words[0] = R(8, 11, 0, 0, 36); }),
         s + "the AND fold must not write $zero"},
        {"second AND other rd", with([](Fold& f) { f.words[1] = R(9, 12, 13, 0, 36); }),
         s + "fold_expected 0x012C6824 must be `and r, ...` with the same destination as the first "
             "AND"},
        {"not an AND", with([](Fold& f) { f.words[1] = R(9, 12, 12, 0, 37); }),
         s + "fold_expected 0x012C6025 must be `and r, ...` with the same destination as the first "
             "AND"},
        {"vertex is F", with([](Fold& f) { f.regs[1] = 12; }), s + "vertex register 12 is the fold register"},
        {"does not read V", with([](Fold& f) { f.words[1] = R(14, 12, 12, 0, 36); }),
         s + "fold_expected 0x01CC6024 does not read vertex register 9"},
        {"first AND two vertices", with([](Fold& f) { f.words[0] = R(8, 9, 12, 0, 36); }),
         s + "first AND 0x01096024 must combine vertex register 8 with a separate mask register"},
        {"first AND zero mask", with([](Fold& f) { f.words[0] = R(8, 0, 12, 0, 36); }),
         s + "first AND 0x01006024 must combine vertex register 8 with a separate mask register"},
        {"later AND not F", with([](Fold& f) { f.words[2] = R(10, 11, 12, 0, 36); }),
         s + "fold_expected 0x014B6024 must combine vertex register 10 with the fold register 12"},
        {"blez", with([](Fold& f) { f.consumer_word = I(6, 12, 0, 4); }),
         s + "consumer_expected 0x19800004 must be beq/bne of the fold register 12 against $zero"},
        {"bne other reg", with([](Fold& f) { f.consumer_word = I(5, 12, 3, 4); }),
         s + "consumer_expected 0x15830004 must be beq/bne of the fold register 12 against $zero"},
        {"shared address", fold(Fold{}) + with([](Fold& f) {
             // The second fold starts at 0x8004000C, the consumer address of the first. A consumer
             // address is therefore taken just like the address of an AND.
             f.addrs = {0x8004000C, 0x80040010, 0x80040014};
             f.consumer = 0x80040018;
         }),
         s + "address 0x8004000C is already used by another sxy site"},
        {"65 folds", sixty_five, "@[[widescreen.cull.sxy]] supports at most 64 sites"},
    });
    // Only kind is present, so the first required key that is missing ends the load.
    EXPECT_THROW(load("[[widescreen.cull.sxy]]\nkind = \"tri\"\n"), std::out_of_range);
}

// ---- aspect cone ----

struct Cone {
    // These fields hold raw TOML text with its quotes and brackets, so a test can put in a value
    // of the wrong type or a list of the wrong length.
    std::string forward_addr = "\"800F1000\"";
    std::string type_offset = "12";
    // The order is object, x, z, y, with z before y, matching the order in which cone() writes the
    // keys.
    std::string regs[4] = {"4", "5", "6", "7"};
    // Additional key lines for the aspect_cone table itself. The text has to end with a line
    // break, since another key follows it.
    std::string extra = "";
    std::string counts = "[\"800F2000\", \"800F2002\", \"800F2004\"]";
    // With capacities of 8, a queue_reserve of 7 is the largest that passes; it has to be smaller
    // than every capacity.
    std::string caps = "[8, 8, 8]";
    // No bit occurs twice: 3 has bits 0 and 1, 4 has bit 2 and 8 has bit 3.
    std::string masks = "[\"3\", \"4\", \"8\"]";
    std::string sites = "[[widescreen.cull.aspect_cone.sites]]\naddress = \"80060000\"\n"
                        "expected = \"2842012C\"\n"; // SLTI $2, $2, 300
};

// The sites have to come last. Their [[...]] header opens a new table, and a key written after it
// would belong to that site and not to aspect_cone.
std::string cone(const Cone& c)
{
    return fmt::format("[widescreen.cull.aspect_cone]\nforward_addr = {}\nobject_type_offset = {}\n"
                       "object_reg = {}\nx_reg = {}\nz_reg = {}\ny_reg = {}\n{}"
                       "queue_count_addrs = {}\nqueue_capacities = {}\nqueue_type_masks = {}\n{}",
                       c.forward_addr, c.type_offset, c.regs[0], c.regs[1], c.regs[2], c.regs[3],
                       c.extra, c.counts, c.caps, c.masks, c.sites);
}

TEST_F(Ws, AspectConeAccepted)
{
    Cone c;
    // 256 is the upper limit for the hysteresis, 7 is one below the queue capacity, and the
    // offsets are a valid permutation in another order than the default.
    c.extra = "hysteresis_pixels = 256\nqueue_reserve = 7\nforward_offsets = [4, 0, 2]\n";
    // Adds a second site. SLT compares two registers and has no immediate to take a threshold
    // from, so this one must state cosine_threshold. It also replaces x_reg and queue_guard, while
    // its other registers still come from the table.
    c.sites += "[[widescreen.cull.aspect_cone.sites]]\naddress = \"80060010\"\nexpected = " +
               hx(kSlt) + "\ncosine_threshold = 512\nx_reg = 9\nqueue_guard = false\n";
    const GameConfig g = load(cone(c));
    EXPECT_EQ(g.aspect_cone_forward_addr, 0x800F1000u);
    // The offsets keep the order of the file, which counts because the positions stand for X, Z
    // and Y.
    EXPECT_EQ(g.aspect_cone_forward_offsets, (std::array<uint32_t, 3>{4, 0, 2}));
    EXPECT_EQ(g.aspect_cone_object_type_offset, 12u);
    EXPECT_EQ(g.aspect_cone_object_reg, 4u);
    EXPECT_EQ(g.aspect_cone_y_reg, 7u);
    EXPECT_EQ(g.aspect_cone_hysteresis_pixels, 256u);
    EXPECT_EQ(g.aspect_cone_queue_reserve, 7u);
    EXPECT_EQ(g.aspect_cone_queue_count_addrs[2], 0x800F2004u);
    EXPECT_EQ(g.aspect_cone_queue_capacities, (std::array<uint32_t, 3>{8, 8, 8}));
    EXPECT_EQ(g.aspect_cone_queue_type_masks, (std::array<uint32_t, 3>{3, 4, 8}));
    ASSERT_EQ(g.aspect_cone_sites.size(), 2u);
    const auto& slti = g.aspect_cone_sites[0];
    EXPECT_EQ(slti.cosine_threshold, 300); // from the SLTI immediate
    EXPECT_EQ(slti.object_reg, 4u);        // the table's registers by default
    EXPECT_EQ(slti.x_reg, 5u);
    EXPECT_TRUE(slti.queue_guard);
    const auto& slt = g.aspect_cone_sites[1];
    EXPECT_EQ(slt.cosine_threshold, 512);
    EXPECT_EQ(slt.x_reg, 9u);
    // Not given for this site, so the table's z_reg applies even though x_reg was replaced.
    EXPECT_EQ(slt.z_reg, 6u);
    EXPECT_FALSE(slt.queue_guard);

    // Optional integers and flags of another type count as absent.
    c = Cone{};
    c.extra = "hysteresis_pixels = \"9\"\n";
    // The lines land right after the last key of the default site and so belong to it. An integer
    // for a flag and a string for an integer are ignored, which leaves the guard on and the
    // threshold at the 300 of the instruction.
    c.sites += "queue_guard = 0\ncosine_threshold = \"5\"\n";
    const GameConfig h = load(cone(c));
    EXPECT_EQ(h.aspect_cone_hysteresis_pixels, 0u);
    EXPECT_TRUE(h.aspect_cone_sites[0].queue_guard);
    EXPECT_EQ(h.aspect_cone_sites[0].cosine_threshold, 300);
}

TEST_F(Ws, AspectConeFaults)
{
    // Works like the helper in SxyFoldFaults: a valid cone with one change, returned as TOML text.
    const auto with = [](auto change) {
        Cone c;
        change(c);
        return cone(c);
    };
    const std::string t = "@[widescreen.cull.aspect_cone] ";
    const std::string s = "@[[widescreen.cull.aspect_cone.sites]] ";
    // Gives a site list with a single entry at an aligned address. The caller adds the remaining
    // lines, among them the expected word, so each row controls just what is checked.
    const auto one_site = [](const std::string& keys) {
        return "[[widescreen.cull.aspect_cone.sites]]\naddress = \"80060000\"\n" + keys;
    };
    const std::string offsets_msg = t + "forward_offsets must be a permutation of [0, 2, 4] for X, "
                                        "Z, Y (Y is world vertical)";
    // One message covers three situations: an SLTI immediate out of range, an SLT without the key,
    // and a key whose own value is out of range.
    const std::string threshold_msg =
        s + "cosine_threshold must be in [1, 1023] (and is required for SLT)";
    // The limits are met from outside: a queue_reserve of 8 equals the capacity and is refused,
    // and the immediate 0x400 is 1024, one above the largest threshold. For forward_offsets a
    // wrong count and a negative value have messages of their own; the permutation message is for
    // three non-negative numbers that are not 0, 2 and 4.
    expect_faults({
        {"type offset", with([](Cone& c) { c.type_offset = "65536"; }),
         t + "object_type_offset must be in [0, 65535]"},
        {"reg 32", with([](Cone& c) { c.regs[2] = "32"; }), t + "register indices must be in [0, 31]"},
        {"reg -1", with([](Cone& c) { c.regs[0] = "-1"; }), t + "register indices must be in [0, 31]"},
        {"hysteresis", with([](Cone& c) { c.extra = "hysteresis_pixels = 257\n"; }),
         t + "hysteresis_pixels and queue_reserve must be in [0, 256]"},
        {"forward odd", with([](Cone& c) { c.forward_addr = "\"800F1001\""; }),
         t + "forward_addr must be halfword-aligned"},
        {"offsets 0 2 2", with([](Cone& c) { c.extra = "forward_offsets = [0, 2, 2]\n"; }), offsets_msg},
        {"offsets 0 2 6", with([](Cone& c) { c.extra = "forward_offsets = [0, 2, 6]\n"; }), offsets_msg},
        {"offsets two", with([](Cone& c) { c.extra = "forward_offsets = [0, 2]\n"; }),
         t + "forward_offsets must contain exactly three values"},
        {"offsets negative", with([](Cone& c) { c.extra = "forward_offsets = [0, -2, 4]\n"; }),
         t + "forward_offsets values must be non-negative"},
        {"count odd", with([](Cone& c) { c.counts = "[\"1\", \"2\", \"4\"]"; }),
         t + "queue_count_addrs values must be halfword-aligned"},
        {"cap 0", with([](Cone& c) { c.caps = "[0, 8, 8]"; }),
         t + "queue_capacities values must be in [1, 32767]"},
        {"cap 32768", with([](Cone& c) { c.caps = "[8, 8, 32768]"; }),
         t + "queue_capacities values must be in [1, 32767]"},
        {"reserve", with([](Cone& c) { c.extra = "queue_reserve = 8\n"; }),
         t + "queue_reserve must be smaller than every queue capacity"},
        {"masks at queue 2", with([](Cone& c) { c.masks = "[\"3\", \"4\", \"1\"]"; }),
         t + "queue_type_masks must not overlap"},
        {"masks at queue 1", with([](Cone& c) {
             // This row has two faults: the first two masks are equal, and the third count address
             // is odd. The overlap is reported, so queue 1 is checked completely before the
             // address of queue 2 is looked at.
             c.masks = "[\"3\", \"3\", \"8\"]";
             c.counts = "[\"800F2000\", \"800F2002\", \"800F2005\"]";
         }),
         t + "queue_type_masks must not overlap"},
        {"three masks", with([](Cone& c) { c.masks = "[\"3\"]"; }),
         t + "queue_type_masks must contain exactly three values"},
        {"no sites", with([](Cone& c) { c.sites = ""; }),
         t + "requires at least one [[...sites]] entry"},
        {"empty sites", with([](Cone& c) { c.sites = "sites = []\n"; }),
         t + "requires at least one [[...sites]] entry"},
        {"slti 0x400", with([&](Cone& c) { c.sites = one_site("expected = \"28420400\"\n"); }),
         threshold_msg},
        {"slt without threshold", with([&](Cone& c) { c.sites = one_site("expected = " + hx(kSlt) + "\n"); }),
         threshold_msg},
        {"threshold 1024", with([&](Cone& c) {
             // The immediate of 300 would be valid, so an explicit threshold takes precedence over
             // it and is checked in its own right.
             c.sites = one_site("expected = \"2842012C\"\ncosine_threshold = 1024\n");
         }),
         threshold_msg},
        {"site word", with([&](Cone& c) { c.sites = one_site("expected = " + hx(kAnd) + "\n"); }),
         s + "expected must be signed SLTI or SLT"},
        {"site x_reg", with([&](Cone& c) { c.sites = one_site("expected = \"2842012C\"\nx_reg = 32\n"); }),
         s + "x_reg must be in [0, 31]"},
        {"site unaligned", with([](Cone& c) {
             c.sites = "[[widescreen.cull.aspect_cone.sites]]\naddress = \"80060002\"\n"
                       "expected = \"2842012C\"\n";
         }),
         "@aspect-cone address 0x80060002 is not instruction-aligned"},
        {"site alias", with([](Cone& c) {
             // Appended to the default site at 0x80060000. The two addresses differ only in the
             // segment, so they count as the same instruction.
             c.sites += "[[widescreen.cull.aspect_cone.sites]]\naddress = \"A0060000\"\n"
                        "expected = \"2842012C\"\n";
         }),
         "@duplicate aspect-cone address 0xA0060000"},
        {"forward hex", with([](Cone& c) { c.forward_addr = "\"q\""; }),
         "config field 'widescreen.cull.aspect_cone.forward_addr': expected hex string, got 'q' "
         "(stoul)"},
    });
    // The address is well formed, so the exception comes from the required keys that are missing
    // after it.
    EXPECT_THROW(load("[widescreen.cull.aspect_cone]\nforward_addr = \"0\"\n"), std::out_of_range);
}

// ---- overlay code-generation fingerprint ----

using KelvaniteV4::overlay_codegen_config_hash;

// A base for the worked values. A default GameConfig already holds screen widths 320 and 321 and
// heights 224 and 241; clearing both lists keeps them out of the fingerprint. The other defaults
// stay in place.
GameConfig empty_config()
{
    GameConfig c;
    c.cull_w_imms.clear();
    c.cull_h_imms.clear();
    return c;
}

// Pins exact fingerprints, where the later tests only compare one with another. A different hash
// function, field order or default fails here even if it is consistent with itself.
TEST(ConfigHash, WorkedValues)
{
    GameConfig c = empty_config();
    EXPECT_EQ(overlay_codegen_config_hash(c), 0xE449FF5Au);
    // Unsorted and with 5 given twice. Sorted and without the repeat it is 1, 3, 5, which is why
    // the next list must give the same number.
    c.sprite_tag_funcs = {5, 1, 5, 3};
    EXPECT_EQ(overlay_codegen_config_hash(c), 0xABF0C99Eu);
    c.sprite_tag_funcs = {1, 3, 5};
    EXPECT_EQ(overlay_codegen_config_hash(c), 0xABF0C99Eu);
    c = empty_config();
    // Swapping two offsets changes the number although no aspect-cone site is configured, so the
    // offsets are hashed regardless of sites.
    c.aspect_cone_forward_offsets = {2, 0, 4};
    EXPECT_EQ(overlay_codegen_config_hash(c), 0xB182CBBFu);
    // With the screen-size lists at their defaults: any change of a default shows.
    EXPECT_EQ(overlay_codegen_config_hash(GameConfig{}), 0x8C0DDCF6u);
}

TEST_F(Ws, FingerprintOfALoadedFileWithoutSettings)
{
    // The same number as for a default GameConfig, so loading without settings must leave each
    // hashed field at its default.
    EXPECT_EQ(overlay_codegen_config_hash(load("")), 0x8C0DDCF6u);
    // Settings outside the hashed list leave it alone.
    EXPECT_EQ(overlay_codegen_config_hash(load("[widescreen]\nfull_2d = true\nnative_wide = false\n"
                                               "[widescreen.cull]\nauto_screen_x = false\n")),
              0x8C0DDCF6u);
}

TEST(ConfigHash, WhatChangesItAndWhatDoesNot)
{
    const GameConfig base;
    const uint32_t h0 = overlay_codegen_config_hash(base);
    // Each call starts from a new default config, so the changes of one case cannot leak into the
    // next.
    const auto hash = [](auto change) {
        GameConfig c;
        change(c);
        return overlay_codegen_config_hash(c);
    };
    // Order and repetition of value lists do not matter; batching repeats do.
    EXPECT_EQ(hash([](GameConfig& c) { c.cull_bias = {9, 4, 9}; }),
              hash([](GameConfig& c) { c.cull_bias = {4, 9}; }));
    // For the batching functions the order is ignored, but a repeat counts: the next check expects
    // 4, 4, 9 to differ from 4, 9. This list may therefore be sorted but not freed of repeats.
    EXPECT_EQ(hash([](GameConfig& c) { c.load_charge_batch_funcs = {9, 4}; }),
              hash([](GameConfig& c) { c.load_charge_batch_funcs = {4, 9}; }));
    EXPECT_NE(hash([](GameConfig& c) { c.load_charge_batch_funcs = {4, 4, 9}; }),
              hash([](GameConfig& c) { c.load_charge_batch_funcs = {4, 9}; }));
    EXPECT_NE(hash([](GameConfig& c) { c.load_charge_batch = true; }), h0);

    // Physical-address lists ignore the segment; keep sites do not.
    const auto px = [](uint32_t a) {
        // Fills four lists at the same address, so a single comparison covers all of them. The
        // address is captured by value because the returned lambda outlives the parameter.
        return [a](GameConfig& c) {
            c.cull_packed_x = {{a, 0x00A6202B}};
            c.cull_masked_reject = {{a, 0x14800004, 1}};
            c.mod_immediate_sites = {{a, 0x24040010, 3, {1, -1}}};
            c.instruction_patches = {{"p", a, 1, 2, "n"}};
        };
    };
    EXPECT_EQ(hash(px(0x80010000)), hash(px(0x00010000)));
    // Without this check the equality above would also hold if none of the four lists were hashed.
    EXPECT_NE(hash(px(0x80010000)), h0);
    // The same pair of addresses with a keep site must give different numbers: here the full
    // address goes in, segment included.
    EXPECT_NE(hash([](GameConfig& c) { c.cull_keep = {{0x80010000, 0x0085102A, 1}}; }),
              hash([](GameConfig& c) { c.cull_keep = {{0x00010000, 0x0085102A, 1}}; }));

    // Patch id and note are not hashed; words are.
    const auto patch = [](const char* id, uint32_t expected, uint32_t replacement) {
        // The id is passed as the note too, so comparing "a" with "b" changes both fields at once
        // and shows that neither is hashed.
        return [=](GameConfig& c) { c.instruction_patches = {{id, 0x80010000, expected, replacement, id}}; };
    };
    EXPECT_EQ(hash(patch("a", 1, 2)), hash(patch("b", 1, 2)));
    EXPECT_NE(hash(patch("a", 1, 2)), hash(patch("a", 3, 2)));
    EXPECT_NE(hash(patch("a", 1, 2)), hash(patch("a", 1, 3)));

    // Record lists are sorted before hashing.
    EXPECT_EQ(hash([](GameConfig& c) { c.cull_angle = {{8, 1}, {4, 2}}; }),
              hash([](GameConfig& c) { c.cull_angle = {{4, 2}, {8, 1}}; }));

    // The effective clip-edge width: the setting, else the first width
    // immediate as held, else 320.
    EXPECT_EQ(hash([](GameConfig& c) {
                  // The effective width is looked at with a load site present. With the width list
                  // cleared and no setting, it falls back to 320, so stating 320 outright in the
                  // other config must give the same fingerprint.
                  c.cull_clip_edge_x_load = {0x80010000};
                  c.cull_w_imms.clear();
              }),
              hash([](GameConfig& c) {
                  c.cull_clip_edge_x_load = {0x80010000};
                  c.cull_w_imms.clear();
                  c.cull_clip_edge_width = 320;
              }));
    EXPECT_EQ(hash([](GameConfig& c) {
                  c.cull_clip_edge_x_load = {0x80010000};
                  // 384 comes first but is not the smallest. The effective width must be 384,
                  // which proves that it is taken from the list as held and not from a sorted
                  // copy.
                  c.cull_w_imms = {384, 256};
              }),
              hash([](GameConfig& c) {
                  c.cull_clip_edge_x_load = {0x80010000};
                  c.cull_w_imms = {384, 256};
                  c.cull_clip_edge_width = 384;
              }));
    EXPECT_NE(hash([](GameConfig& c) {
                  c.cull_clip_edge_x_load = {0x80010000};
                  c.cull_w_imms = {384, 256};
              }),
              hash([](GameConfig& c) {
                  c.cull_clip_edge_x_load = {0x80010000};
                  c.cull_w_imms = {384, 256};
                  // The counter-check: 256 is the width a sorted list would have supplied, and it
                  // has to give a different fingerprint.
                  c.cull_clip_edge_width = 256;
              }));

    // Every scalar and list of the fingerprint moves it.
    const std::vector<std::function<void(GameConfig&)>> changes = {
        [](GameConfig& c) { c.mod_function_entry_funcs = {1}; },
        [](GameConfig& c) { c.mod_instruction_sites = {0x80010000}; },
        [](GameConfig& c) { c.cull_bias_lower = {1}; },
        [](GameConfig& c) { c.cull_bgez = {1}; },
        [](GameConfig& c) { c.backdrop_unsquash = {1}; },
        [](GameConfig& c) { c.local_viewport_width_sites = {0x80010000}; },
        [](GameConfig& c) { c.auto_backdrop = true; },
        [](GameConfig& c) { c.bg2d_init_func = 1; },
        [](GameConfig& c) { c.cull_activation_guard_pixels = 1; },
        [](GameConfig& c) { c.signed_x_bounds = {{1, 2}}; },
        [](GameConfig& c) { c.cull_sxy = {{3, {1, 2, 3}, {4, 5, 6}, {7, 8, 9}, 10, 11}}; },
        [](GameConfig& c) { c.cull_scale = {{1, 2, 1, 160}}; },
        [](GameConfig& c) { c.aspect_cone_sites = {{1, 2, 3, 4, 5, 6, 7, false}}; },
        [](GameConfig& c) { c.aspect_cone_forward_addr = 2; },
        [](GameConfig& c) { c.aspect_cone_queue_type_masks[2] = 1; },
    };
    // Each change is applied to a new default config and has to move the fingerprint by itself.
    // The index in the message counts from 0 in the order of the list above.
    for (size_t i = 0; i < changes.size(); i++)
        EXPECT_NE(hash(changes[i]), h0) << "change " << i;
}

} // namespace
