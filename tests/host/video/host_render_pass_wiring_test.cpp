// The render passes in a real run: a loaded save state empties the
// projection histories through the presenter row, the bus reports refused
// device reads to the transaction, and the host row answers netplay.
#include <gtest/gtest.h>

#include "core/render_pass.h"
#include "devices/gte/gte.h"
#include "gpu/render_transaction.h"
#include "host/present/host_gl_present_neighbours.h"
#include "host/video/host_render_pass_wiring.h"
#include "psx_guest_clock.h"
#include "psx_mod_render.h"

namespace {

TEST(HostRenderPassWiring, SaveStateLoadEmptiesProjectionHistories) {
    host_render_pass_rows_install();
    ProjectionHistory* h = psx_projection_create(4);
    psx_projection_capture_begin(h);
    CPUState cpu{};
    g_psx_projection_command(&cpu, 0x01, 0);
    ASSERT_NE(g_psx_projection_command, nullptr);
    host_gl_present_neighbours()->projection_reset_session();
    EXPECT_EQ(g_psx_projection_command, nullptr);
    psx_projection_capture_end(h, 1, 100);
    uint32_t s[7];
    psx_projection_stats(h, s);
    EXPECT_EQ(s[0], 0u) << "the capture was emptied";
    psx_projection_destroy(h);
    host_gl_present_neighbours_reset();
}

TEST(HostRenderPassWiring, RefusedDeviceReadsReachTheTransaction) {
    host_render_pass_rows_install();
    host_render_pass_session_reset();
    g_psx_render_pass_active = 1;
    EXPECT_EQ(render_pass_mmio_read_allowed(0x1F801800u, 1), 0);
    g_psx_render_pass_active = 0;
    RenderPassStats st;
    render_pass_get_stats(&st);
    EXPECT_EQ(st.device_reads, 1u);
    EXPECT_EQ(st.last_device_read, 0x1F801800u);
    EXPECT_STREQ(st.last_failure.reason, "device_read");
    host_render_pass_session_reset();
    render_pass_get_stats(&st);
    EXPECT_EQ(st.device_reads, 0u);
    EXPECT_EQ(render_pass_host_row()->netplay_active(), 0);
}

}  // namespace
