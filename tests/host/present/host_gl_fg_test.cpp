// Frame generation's entries in the host's rows: the frame loop's switch
// reaches the renderer and keeps the coprocessor's source table with it,
// and dynamic resolution and the load probes read the renderer's counts,
// costs (in seconds over the measured frames) and holds.
#include <gtest/gtest.h>

#include "devices/gte/gte_precision.h"
#include "gpu/gl_fg.h"
#include "gpu/gl_fg_internal.h"
#include "host/present/host_gl_cadence_neighbours.h"
#include "host/present/host_gl_fg_wiring.h"
#include "host/present/host_gl_stats_neighbours.h"

namespace {

TEST(HostGlFrameGen, TheRowsReachTheRenderer)
{
    host_gl_fg_wiring_install();
    const HostGlCadenceNeighbours* c = host_gl_cadence_neighbours();
    const HostGlStatsNeighbours* s = host_gl_stats_neighbours();
    c->gl_frame_gen_set_method(1);
    c->gl_frame_gen_set_enabled(1);
    EXPECT_EQ(gl_renderer_frame_generation(), 1);
    EXPECT_EQ(gl_renderer_frame_generation_method(), 1);
    EXPECT_EQ(gte_fg_source_enabled(), 1);
    c->gl_frame_gen_configure(144.0, 60.0);
    EXPECT_EQ(g_fg.refresh_hz.load(), 144.0);
    EXPECT_EQ(g_fg.guest_hz.load(), 60.0);
    g_fg.generated = 7;
    g_fg.real_presents = 5;
    g_fg.gen_measured = 4;
    g_fg.gen_cost_ns = 2000000;
    uint64_t gen = 0, real = 0;
    s->gl_frame_gen_counts(&gen, &real);
    EXPECT_EQ(gen, 7u);
    EXPECT_EQ(real, 5u);
    double cost = 0;
    s->gl_frame_gen_costs(&gen, &cost);
    EXPECT_EQ(gen, 4u);
    EXPECT_DOUBLE_EQ(cost, 0.002);
    s->gl_frame_gen_hold(0, 0.2);
    EXPECT_STREQ(g_fg.hold_reason.load(), "dynres stepped down");
    c->gl_frame_gen_set_enabled(0);
    EXPECT_EQ(gl_renderer_frame_generation(), 0);
    EXPECT_EQ(gte_fg_source_enabled(), 0);
    host_gl_cadence_neighbours_reset();
    host_gl_stats_neighbours_reset();
    gl_fg_reset();
}

} // namespace
