// Draw-distance clamp and immediate-operand sites: the tables, the live
// gates and the interpreter applying them to a running instruction.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interp/mod_interp_hooks.h"
#include "mods/draw_distance.h"
#include "mods/mod_hook_tables.h"
#include "mods/mod_immediate.h"

namespace {

// Checks two tables that alter instructions as the interpreter runs them: draw-distance clamps and
// replaced immediate operands. A test loads sites, sets the switch or the selectors, then looks
// sites up directly and through the g_psx_mod_interp hooks. Each feature has a live flag that
// stays 0 until there is something to apply. All of this is global, so SetUp installs the hooks
// and empties both tables, and TearDown does the same again before removing the interpreter hooks,
// in that order because SetUp would reinstall them.
struct SitesFixture : ::testing::Test {
    void SetUp() override
    {
        KelvaniteV4::mod_hook_tables_install();
        psx_draw_distance_set_clamp_sites(nullptr, 0);
        psx_mod_set_draw_distance_clamp(0);
        psx_mod_immediate_set_sites(nullptr, 0);
        psx_mod_immediate_reset();
    }
    void TearDown() override { SetUp(); psx_mod_interp_hooks_reset(); }
};

TEST_F(SitesFixture, ClampTableKeeps256AndGoesLiveOnlyWithSites)
{
    // The setter returns the previous state, 0 here and 1 at the end of the test.
    EXPECT_EQ(psx_mod_set_draw_distance_clamp(1), 0);
    EXPECT_EQ(g_psx_draw_distance_clamp_live, 0) << "switched on without sites";
    EXPECT_EQ(psx_mod_draw_distance_clamp_enabled(), 1);

    std::vector<PsxDrawDistanceClampSite> sites;
    for (uint32_t i = 0; i < 300; ++i)
        sites.push_back({0x80010000u + (299 - i) * 4, 0x00821021u + i, {2, int32_t(i)}});
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(psx_draw_distance_set_clamp_sites(sites.data(), 300), 256);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "kelvanite: [[draw_distance.clamp]] lists 300 sites; keeping the first 256\n");
    EXPECT_EQ(g_psx_draw_distance_clamp_live, 1) << "already switched on";
    EXPECT_EQ(psx_draw_distance_clamp_site_count(), 256);

    // site 10 of the input: KSEG0, KSEG1 and physical forms; the word must match
    const uint32_t at = 0x80010000u + 289 * 4, word = 0x00821021u + 10;
    for (uint32_t form : {at, at | 0x20000000u, at & 0x1FFFFFFFu}) {
        const PsxDrawDistanceClampSite* s = psx_draw_distance_clamp_find(form, word);
        ASSERT_NE(s, nullptr) << std::hex << form;
        EXPECT_EQ(s->clamp.limit, 10);
    }
    EXPECT_EQ(psx_draw_distance_clamp_find(at, word + 1), nullptr);
    // Input position 299 has the lowest address, so the cut follows input order and not address
    // order.
    EXPECT_EQ(psx_draw_distance_clamp_find(0x80010000u, 0x00821021u + 299), nullptr) << "site 299 was cut";
    EXPECT_EQ(g_psx_mod_interp->draw_distance_clamp_find(at & 0x1FFFFFFFu, word)->limit, 10);
    EXPECT_EQ(psx_mod_set_draw_distance_clamp(0), 1);
    EXPECT_EQ(g_psx_draw_distance_clamp_live, 0);
}

TEST_F(SitesFixture, ImmediatePatchesFollowTheSelectors)
{
    // Two sites may share an address if their words differ, with KSEG0 and KSEG1 counting as the
    // same address. Two of the five entries are dropped, leaving 3.
    const PsxModImmediateSite sites[] = {
        {0x80020000u, 0x24020005u, 1, 2, {100, 200}},      // addiu v0, zero, 5
        {0xA0020000u, 0x24030005u, 2, 1, {300}},           // same address, other word
        {0x80020010u, 0x24040001u, 64, 1, {1}},            // slot out of range: dropped
        {0x80020020u, 0x24040001u, 1, 0, {}},              // no values: dropped
        {0x80020030u, 0x24040001u, 3, 15, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
    };
    EXPECT_EQ(psx_mod_immediate_set_sites(sites, 5), 3);
    EXPECT_EQ(psx_mod_set_immediate_selector(1, 2), 0) << "outside activation";
    // Selectors are accepted only between begin and end of activation.
    psx_mod_immediate_begin_activation();
    EXPECT_EQ(psx_mod_set_immediate_selector(64, 1), 0);
    EXPECT_EQ(psx_mod_set_immediate_selector(1, 16), 0);
    // Refused selections must not make the table live.
    EXPECT_EQ(g_psx_mod_immediate_live, 0);
    EXPECT_EQ(psx_mod_set_immediate_selector(1, 2), 1);
    // Accepted although the site of slot 2 has a single value; the mismatch only means that its
    // word is left as it was.
    EXPECT_EQ(psx_mod_set_immediate_selector(2, 3), 1);
    EXPECT_EQ(psx_mod_set_immediate_selector(3, 15), 1);
    psx_mod_immediate_end_activation();
    EXPECT_EQ(g_psx_mod_immediate_live, 1);

    // Selectors count from 1 and replace the low 16 bits: selector 2 of {100, 200} is 200, or
    // 0xC8, so 0x24020005 becomes 0x240200C8. A word without a usable value comes back unchanged.
    struct Case {
        uint32_t pc, word, want;
    } cases[] = {
        {0x80020000u, 0x24020005u, 0x240200C8u}, // value 2 of slot 1
        {0x00020000u, 0x24020005u, 0x240200C8u}, // physical form
        {0x80020000u, 0x24030005u, 0x24030005u}, // slot 2 selects 3 of 1 value
        {0x80020000u, 0x24050005u, 0x24050005u}, // no site for that word
        {0x80020030u, 0x24040001u, 0x2404000Fu},
    };
    for (const Case& c : cases)
        EXPECT_EQ(g_psx_mod_interp->immediate_patch(c.pc, c.word), c.want) << std::hex << c.pc << " " << c.word;
    EXPECT_EQ(g_psx_mod_interp->immediate_select(1), 2) << "the overlay callback's answer";
    // Reading a slot out of range gives 0, the same as no selection.
    EXPECT_EQ(psx_mod_immediate_selector(99), 0);
}

TEST_F(SitesFixture, OnlineSessionsRefuseNonZeroSelections)
{
    const PsxModImmediateSite site{0x80020000u, 0x24020005u, 5, 1, {9}};
    ASSERT_EQ(psx_mod_immediate_set_sites(&site, 1), 1);
    EXPECT_EQ(psx_mod_immediate_begin_session(1), 1);
    psx_mod_immediate_begin_activation();
    // Zero means no patch, so it is accepted online and the session stays valid.
    EXPECT_EQ(psx_mod_set_immediate_selector(5, 0), 1);
    EXPECT_EQ(psx_mod_immediate_session_valid(), 1);
    EXPECT_EQ(psx_mod_set_immediate_selector(5, 1), 0);
    psx_mod_immediate_end_activation();
    // The refused selection marks the session invalid, and the mark outlasts the end of
    // activation.
    EXPECT_EQ(psx_mod_immediate_session_valid(), 0);
    EXPECT_EQ(g_psx_mod_immediate_live, 0);
    EXPECT_EQ(psx_mod_immediate_begin_session(0), 0);
    EXPECT_EQ(psx_mod_immediate_session_valid(), 1) << "until the next session";
}

} // namespace
