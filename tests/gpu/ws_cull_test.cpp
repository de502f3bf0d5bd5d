// Cull sites and evaluators: guest code at configured sites run in the
// interpreter at 16:9 on a 320-pixel display (M = 53), against the same
// code with widescreen off.
#include <string.h>

#include <vector>

#include "devices/gte/gte.h"
#include "devices/gte/gte_hooks.h"
#include "devices/gte/gte_nclip.h"
#include "devices/pgxp/pgxp.h"
#include "ws_test_support.h"

using namespace wstest;

namespace {

// Checks that listed instruction addresses change the outcome of guest compares, branches and
// loads once a wide aspect is set, and leave it alone otherwise. The fixture loads one snippet; a
// test finds instructions in it by label, hands their addresses to the setters and runs the guest
// code from a label with chosen arguments. Site lists outlast a change of aspect, so one setup
// serves both off() and wide(). Other tests call the evaluators directly, check that record sites
// also compare the instruction word, and feed made-up precise vertices to the normal-clip rescue
// through file-level arrays.
uint32_t word_at(const Snippet& s, const char* label) { return ram_word(s.at(label)); }

class WsCull : public WsTest {
protected:
    void SetUp() override {
        WsTest::SetUp();
        s = snippet_load("ws_sites");
        // Keeps the scene from falling back to 4:3, which would hide the widened results.
        gpu_ws_set_full_2d(1);
    }
    void wide() { gpu_ws_configure(16, 9, 0, 0, 1); }
    void off() { gpu_ws_configure(4, 3, 0, 0, 0); }
    void site(void (*set)(const uint32_t*, int), const char* label) {
        const uint32_t a = s.at(label);
        set(&a, 1);
    }
    Snippet s;
};

TEST_F(WsCull, PlainListsAreSortedCappedAndMatchEverySegment) {
    std::vector<uint32_t> many;
    // The addresses descend, so the list arrives in the opposite of sorted order. Entry 0 is word
    // 299 and entry 255, the last one under the cap, is word 299 - 255 = 44.
    for (uint32_t i = 0; i < 300; ++i) many.push_back(0x80100000u + 4u * (299u - i));
    many[5] = 0x00100000u + 4u * 299u;  // the KUSEG alias of the first one given
    testing::internal::CaptureStderr();
    gpu_ws_set_cull_screen_x_sites(many.data(), (int)many.size());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[widescreen] screen_x_sites: 300 sites exceed the interpreter cap of 256"), std::string::npos)
        << err;
    // the first 256 given: addresses 299 down to 44, one of them twice
    EXPECT_TRUE(psx_ws_is_cull_screen_x_site(0xA0100000u + 4u * 299u));
    EXPECT_TRUE(psx_ws_is_cull_screen_x_site(0x80100000u + 4u * 44u));
    // Word 43 was entry 256, the first past the cap, so it was dropped.
    EXPECT_FALSE(psx_ws_is_cull_screen_x_site(0x80100000u + 4u * 43u));
    EXPECT_FALSE(psx_ws_is_cull_screen_x_site(0x80100000u + 4u * 299u + 2u));
    // A null pointer empties the list even though the count says 3.
    gpu_ws_set_cull_screen_x_sites(nullptr, 3);
    EXPECT_FALSE(psx_ws_is_cull_screen_x_site(0x80100000u + 4u * 299u));
}

// Each site's guest result with widescreen off and at M = 53.
TEST_F(WsCull, EvaluatorsAtTheirSites) {
    site(gpu_ws_set_slti_lower_cull_sites, "s_plain_slti");  // a list of another kind: no effect on s_slti
    const uint32_t slti = s.at("s_slti"), sltiu = s.at("s_sltiu"), lui = s.at("s_lui");
    gpu_ws_set_explicit_cull_sites(nullptr, 0, &slti, 1, nullptr, 0);
    gpu_ws_set_cull_screen_x_sites(&sltiu, 1);
    site(gpu_ws_set_negsub_cull_sites, "s_negsub");
    site(gpu_ws_set_xclip_load_sites, "s_xclip");
    const uint32_t bltz = s.at("s_bltz"), bgez = s.at("s_bgez");
    gpu_ws_set_branch_cull_sites(&bltz, 1, &bgez, 1, nullptr, 0);
    const uint32_t edge = s.at("s_clip_edge");
    gpu_ws_set_clip_edge_x_load_sites(&edge, 1, 0);
    // The setter's last argument was 0, and the width reads back as 320, that of the display.
    EXPECT_EQ(psx_ws_clip_edge_width(), 320);
    const uint32_t bound = s.at("s_bound"), bound_word = word_at(s, "s_bound");
    gpu_ws_set_signed_x_bound_sites(&bound, &bound_word, 1);
    const uint32_t depth = s.at("s_depth");
    gpu_ws_set_depth_cull_sites(&depth, 1);

    // For the load cases a0 holds this address and the tested value is stored there; the other
    // cases pass the value in a0 itself.
    const uint32_t data = 0x80180000u;
    // The inputs straddle the widened limits. For s_bltz, -40 + 53 = 13 is no longer negative, so
    // the branch is not taken, while -60 + 53 = -7 still is. The edge load widens only the edges:
    // 320 becomes 373, 0 becomes -53, and 100 passes through. s_lui is in no list yet, so its
    // value stays the same at both aspects.
    struct Case {
        const char* label;
        uint32_t a0, stored;
        uint32_t off, wide;
    } cases[] = {
        {"s_slti", 350, 0, 0, 1},
        {"s_slti", 380, 0, 0, 0},
        {"s_bltz", (uint32_t)-40, 0, 1, 0},
        {"s_bltz", (uint32_t)-60, 0, 1, 1},
        {"s_bgez", (uint32_t)-40, 0, 0, 1},
        {"s_sltiu", (uint32_t)-40, 0, 0, 1},
        {"s_sltiu", 380, 0, 0, 0},
        {"s_bound", 0, 0, (uint32_t)-8, (uint32_t)-61},
        {"s_clip_edge", data, 320, 320, 373},
        {"s_clip_edge", data, 0, 0, (uint32_t)-53},
        {"s_clip_edge", data, 100, 100, 100},
        {"s_xclip", data, 300, 300, 0x7FFFFFFF},
        {"s_negsub", 5, 0, (uint32_t)-5, (uint32_t)-58},
        {"s_plain_slti", 300, 0, 1, 0},  // a lower bound moves down by M
        {"s_depth", 3500, 0, 0, 1},
        {"s_lui", 0, 0, 0xFFF80000u, 0xFFF80000u},
    };
    // Each case stores its own word and runs at both aspects, so no case depends on the one before
    // it.
    for (const Case& c : cases) {
        ram_set_word(data, c.stored);
        off();
        EXPECT_EQ(run(s, c.label, c.a0), c.off) << c.label << " " << (int32_t)c.a0 << " off";
        wide();
        EXPECT_EQ(run(s, c.label, c.a0), c.wide) << c.label << " " << (int32_t)c.a0 << " at M 53";
    }
    // a screen-x LUI widens a 16.16 bound by M whole pixels
    gpu_ws_set_cull_screen_x_sites(&lui, 1);
    // The setter replaced the earlier list, and the last pass of the loop left the wide aspect on.
    // The upper half goes from -8 to -61 and the fraction stays 0.
    EXPECT_EQ(run(s, "s_lui"), (uint32_t)(-8 - 53) << 16);
}

TEST_F(WsCull, EvaluatorValues) {
    wide();
    // This second call decides the mode the values below are read in. Depth bounds grow by 4/3
    // (3000 to 4000), a plane's x component shrinks by 3/4 (4096 to 3072), and the player bound
    // gains both margins, 2 * 53 = 106 pixels, in sixteenths of a pixel.
    gpu_ws_configure(16, 9, 0, 0, 2);
    EXPECT_EQ(ws_depth_bound(3000), 4000);
    EXPECT_EQ(ws_depth_bound(-3), -4);
    EXPECT_EQ(ws_plane_nx(4096), 3072);
    EXPECT_EQ(ws_screen_x_bound(0), 0);
    EXPECT_EQ(ws_player_x_bound(320 << 4), (320 + 106) << 4);
    EXPECT_EQ(ws_cull_scale(100, 160), 133);
    EXPECT_EQ(ws_cull_keep_result(0, 1), 1);
    // Only the bits under the mask still reject when wide: 4 & 3 is 0, so the object is kept. With
    // widescreen off any nonzero value rejects.
    EXPECT_EQ(ws_masked_reject(4, 3), 0);
    off();
    EXPECT_EQ(ws_plane_nx(4096), 4096);
    EXPECT_EQ(ws_cull_keep_result(0, 1), 0);
    EXPECT_EQ(ws_masked_reject(4, 3), 1);
}

TEST_F(WsCull, RecordSitesMatchAddressAndWord) {
    // The word is read from RAM before anything overwrites it, so the record describes the code as
    // loaded.
    const uint32_t packed = s.at("s_packed"), packed_word = word_at(s, "s_packed");
    gpu_ws_set_packed_x_sites(&packed, &packed_word, 1);
    const uint32_t keep = s.at("s_keep"), keep_word = word_at(s, "s_keep");
    const int32_t keep_result = 1;
    gpu_ws_set_cull_keep_sites(&keep, &keep_word, &keep_result, 1);
    const uint32_t masked = s.at("s_masked"), masked_word = word_at(s, "s_masked"), mask = 3;
    gpu_ws_set_masked_reject_sites(&masked, &masked_word, &mask, 1);
    // Puts a whole pixel count in the upper half of a 16.16 value. The casts to 16 bits and then
    // unsigned make the shift well defined for negative x. OR-ing in 1 afterwards gives the value
    // a fraction.
    auto fx = [](int x) { return (uint32_t)(uint16_t)(int16_t)x << 16; };
    struct Case {
        const char* label;
        uint32_t a0, a1, off, wide;
    } cases[] = {
        {"s_packed", fx(-48), fx(320), 0, 1},
        {"s_packed", fx(-64), fx(320), 0, 0},
        {"s_packed", fx(-48) | 1, fx(320), 0, 0},  // not both whole pixels: the game's own compare
        {"s_keep", 9, 3, 0, 1},
        {"s_masked", 4, 0, 1, 0},
        {"s_masked", 5, 0, 1, 1},
    };
    for (const Case& c : cases) {
        off();
        EXPECT_EQ(run(s, c.label, c.a0, c.a1), c.off) << c.label << " off";
        wide();
        EXPECT_EQ(run(s, c.label, c.a0, c.a1), c.wide) << c.label << " at M 53";
    }
    // overwritten code no longer matches its record
    ram_set_word(keep, keep_word ^ (1u << 11));
    // The query passes the word now in RAM, so it is the recorded word that fails to match, and
    // the site reports 0.
    EXPECT_EQ(psx_ws_cull_keep_site(keep, keep_word ^ (1u << 11), 0, nullptr), 0);
}

TEST_F(WsCull, ScreenPointOutCodeKeepsATriangleInTheMargin) {
    // The first three entries of regs name the argument registers a1 to a3, which carry the three
    // points passed to run(); the fourth slot is unused and zero.
    uint32_t kinds = 3, folds[4], words[4], regs[4] = {5, 6, 7, 0};
    const char* labels[3] = {"s_sxy0", "s_sxy1", "s_sxy2"};
    for (int i = 0; i < 3; ++i) folds[i] = s.at(labels[i]), words[i] = word_at(s, labels[i]);
    folds[3] = words[3] = 0;
    const uint32_t consumer = s.at("s_sxyc"), consumer_word = word_at(s, "s_sxyc");
    gpu_ws_set_sxy_cull_sites(&kinds, folds, words, regs, &consumer, &consumer_word, 1);
    // Packs a point as the coprocessor does: y in the upper half, x in the lower, so bit 15 is the
    // sign of x.
    auto pt = [](int x, int y) { return (uint32_t)(uint16_t)(int16_t)y << 16 | (uint16_t)(int16_t)x; };
    const uint32_t all = 0xFFFFFFFFu;
    off();
    // All three x are negative, so the sign bit of x survives as 0x8000 and the triangle counts as
    // off the left side.
    EXPECT_EQ(run(s, "s_sxy0", all, pt(-20, 10), pt(-32, 40), pt(-40, 70)), 0x8000u);
    wide();
    EXPECT_EQ(run(s, "s_sxy0", all, pt(-20, 10), pt(-32, 40), pt(-40, 70)), 0u);
    // The nearest vertex is at -54, one pixel beyond the 53-pixel margin, so the triangle is still
    // out.
    EXPECT_EQ(run(s, "s_sxy0", all, pt(-60, 10), pt(-70, 40), pt(-54, 70)), 0x8000u);
    // a changed consumer breaks the group
    ram_set_word(consumer, consumer_word + 1);
    // The fold's own word is unchanged; the altered consumer alone is enough to disable it.
    EXPECT_EQ(psx_ws_sxy_cull_vertex_reg(folds[0], words[0], sxy_fold_word), 0u);
    ram_set_word(consumer, consumer_word);
    // With the consumer restored the group works again, and the uncached alias of the second fold
    // finds its register, 6.
    EXPECT_EQ(psx_ws_sxy_cull_vertex_reg(folds[1] | 0xA0000000u, words[1], sxy_fold_word), 6u);
}

// The precision layer knows the collinear triangle as front-facing: the
// branch that would drop it is not taken.
int32_t s_px[3], s_py[3];
// Stands in for the precise vertex lookup. It ignores the packed word, and n must be 0 to 2
// because it indexes the arrays unchecked.
int precise_point(uint32_t n, uint32_t, int, int32_t* x, int32_t* y) {
    *x = s_px[n];
    *y = s_py[n];
    return 1;
}

TEST_F(WsCull, NormalClipRescueAtAZeroClipSite) {
    gte_install();
    // Starting from a copy of the neutral row leaves every entry but the vertex lookup as it was.
    GtePrecisionRow row = *gte_precision_row_neutral();
    row.get_gte_sxy_checked = precise_point;
    gte_precision_row_set(&row);
    gte_nclip_exact_set_enabled(1);
    const int xs[3] = {0, 10, 20};
    // Precise coordinates are 16.16, so 0x8000 is half a pixel. The integer points all lie on y =
    // 0 and have zero area, but with the third at y = 0.5 the area is 10 * 0.5 = 5, which is
    // positive.
    for (int i = 0; i < 3; ++i) s_px[i] = xs[i] << 16, s_py[i] = 0;
    s_py[2] = 0x8000;
    const uint32_t site = s.at("s_nclip_site"), site_word = word_at(s, "s_nclip_site");
    ASSERT_EQ(psx_mod_set_native_wide_nclip_zero_sites(&site, &site_word, 1), 1);
    gpu_ws_set_precise_nclip(1);
    auto pt = [](int x) { return (uint32_t)(uint16_t)x; };
    EXPECT_EQ(run(s, "s_nclip_run", pt(0), pt(10), pt(20), 100), 1u);  // no widescreen: dropped
    gpu_ws_configure(16, 9, 0, 0, 2);
    EXPECT_EQ(run(s, "s_nclip_run", pt(0), pt(10), pt(20), 100), 0u);
    EXPECT_EQ(gpu_ws_native_wide_nclip_rescues(), 1u);
    // Now the area is 20 * (0 - 0.5) = -10, so the triangle really faces away: the branch is taken
    // and the rescue count stays at 1.
    s_py[1] = 0x8000, s_py[2] = 0;  // a precise area of the other sign
    EXPECT_EQ(run(s, "s_nclip_run", pt(0), pt(10), pt(20), 100), 1u);
    EXPECT_EQ(gpu_ws_native_wide_nclip_rescues(), 1u);
    // a word that is no zero-clip branch is refused and the list stays
    const uint32_t bad = 0x04000001u;
    EXPECT_EQ(psx_mod_set_native_wide_nclip_zero_sites(&site, &bad, 1), 0);
    // These settings are global and would carry over into later tests. The row is a local
    // variable, so it is also taken out of use before the function returns.
    gpu_ws_set_precise_nclip(0);
    pgxp_set_enabled(0);
    gte_nclip_exact_set_enabled(0);
    gte_precision_row_reset();
}

}  // namespace
