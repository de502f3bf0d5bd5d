// The render-pass, stereo and VR inspection commands over real loopback
// sockets with the software renderer in force: the refuse switch, the dump
// commands' checks and arming, the pass statistics before any failure, the
// stereo capture list, and the VR interface's resting state.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "diagnostics/debug_server_fixture.h"
#include "gpu/gl_render_pass.h"
#include "gpu/gl_render_pass_gen.h"
#include "gpu/gl_render_pass_state.h"
#include "gpu/gl_stereo.h"
#include "gpu/render_transaction.h"
#include "gpu/vr_openxr.h"
#include "host/present/render_pass_commands.h"

namespace {

// One request and what its reply must and must not contain. Matching parts of the text lets a case
// ignore members whose values it does not fix.
struct Case {
    std::string request;
    std::vector<std::string> has;   // substrings the reply holds
    std::vector<std::string> lacks; // substrings it must not hold
};

// This builds a complete error reply, closing brace included, so a longer or different message
// does not match. The id is 0 because the requests in these tests send none.
std::string err(const char* text) { return std::string("{\"id\":0,\"ok\":false,\"error\":\"") + text + "\"}"; }

// The pass, stereo and VR state is global and is read by the commands directly. It is reset before
// the server starts, so each test sees the resting values, and the pass state is reset again once
// the server has stopped.
class DebugRenderPass : public psxtest::DebugServerFixture {
protected:
    void SetUp() override
    {
        gl_render_pass_reset();
        render_pass_reset_session();
        psx_openxr_reset();
        render_pass_commands_install();
        start();
    }
    void TearDown() override
    {
        stop();
        gl_render_pass_reset();
    }
    void run(const std::vector<Case>& cases)
    {
        // The cases run in order against the same server, so one may rely on the state that an
        // earlier one left. A failed case prints its request and reply and does not stop the rest.
        for (const Case& c : cases) {
            const std::string reply = ask(c.request);
            for (const std::string& h : c.has) EXPECT_NE(reply.find(h), std::string::npos) << c.request << "\n" << reply;
            for (const std::string& l : c.lacks)
                EXPECT_EQ(reply.find(l), std::string::npos) << c.request << "\n" << reply;
        }
    }
};

TEST_F(DebugRenderPass, TheRefuseSwitchAndTheDumpCommands)
{
    run({
        // without members the switch goes on; the software renderer runs no passes
        {R"({"cmd":"render_pass_refuse"})", {"\"ok\":true,\"on\":1,\"status\":1}"}, {}},
        {R"({"cmd":"render_pass_refuse","on":0})", {"\"on\":0,"}, {}},
        // the path is checked before the count
        {R"({"cmd":"stereo_dump","count":0})", {err("missing path")}, {}},
        {R"({"cmd":"stereo_dump","path":"shots","count":0})", {err("count must be 1..100")}, {}},
        {R"({"cmd":"stereo_dump","path":"shots","count":101})", {err("count must be 1..100")}, {}},
        {R"({"cmd":"stereo_dump","path":"../up","count":1})", {err("path must be a bare folder name")}, {}},
        {R"({"cmd":"stereo_dump","path":"a/b"})", {err("path must be a bare folder name")}, {}},
        {R"({"cmd":"render_pass_dump","count":2})", {err("missing path")}, {}},
        {R"({"cmd":"render_pass_dump","path":"x..y","count":2})", {err("path must be a bare folder name")}, {}},
        // a name longer than 399 characters is refused, not cut
        {R"({"cmd":"render_pass_dump","path":")" + std::string(400, 'a') + R"("})",
         {err("path must be a bare folder name")}, {}},
    });
    EXPECT_EQ(gl_renderer_pass_force_refuse(0), 0);
    // The refused requests must leave both counters at 0, so a request that fails a check does not
    // arm a dump halfway.
    EXPECT_EQ(g_gls.dump_left, 0);
    EXPECT_EQ(g_glpgen.dump_left, 0);

    // 100 is the top of the allowed range, next to the refused 101. The brace after the number in
    // the expected text keeps a longer number such as 1000 from matching.
    run({{R"({"cmd":"stereo_dump","path":"shots","count":100})", {"\"ok\":true,\"count\":100}"}, {}}});
    EXPECT_EQ(g_gls.dump_left, 100);
    EXPECT_STREQ(g_gls.dump_dir, "shots");
    run({{R"({"cmd":"render_pass_dump","path":"gens","count":3})", {"\"ok\":true,\"count\":3}"}, {}}});
    // The two dump commands arm separate counters, g_gls for stereo pairs and g_glpgen for render
    // passes. Unlike stereo_dump, render_pass_dump takes 0 as a valid count.
    EXPECT_EQ(g_glpgen.dump_left, 3);
    // a count of 0 disarms
    run({{R"({"cmd":"render_pass_dump","path":"gens","count":0})", {"\"ok\":true,\"count\":0}"}, {}}});
    EXPECT_EQ(g_glpgen.dump_left, 0);
}

TEST_F(DebugRenderPass, PassStatisticsBeforeAnyFailure)
{
    // No pass has run, so the counters and times must be exactly zero and the last failure null.
    // "local_status" and the span failure's reason are matched by name only, which leaves their
    // values open.
    run({{R"({"cmd":"render_pass_stats"})",
          {"\"ok\":true,\"plans\":0,", "\"last_device_read\":\"0x00000000\"", "\"dropped\":{\"spu\":0,\"cd\":0,",
           "\"avg_restore_ms\":0.000,", "\"backups_reused\":0,", "\"local_status\":",
           "\"admission\":{\"plans\":0,\"frame\":0,\"zero_credit_refusals\":0,\"idle_ms\":0.000,",
           "\"last_failure\":null,\"last_abort_detail\":\"\",\"span_fail\":{\"reason\":",
           "\"status\":1,"},
          {}}});
}

TEST_F(DebugRenderPass, StereoStatisticsListTheDumpedPairs)
{
    // An empty list must still be printed as [] to keep the reply valid JSON.
    run({{R"({"cmd":"stereo_stats"})",
          {"\"ok\":true,\"attempts\":0,", "\"eye_hashes\":[\"0000000000000000\",\"0000000000000000\"]",
           "\"published\":{\"valid\":0,", "\"captures\":[]}"},
          {}}});
    // two dumped pairs' records, as a publish leaves them
    g_gls.capture_count = 2;
    // The records are filled in by hand because no stereo pair is drawn here. The reply shows
    // sequence as pair_id and stamp as guest_cycle.
    for (int i = 0; i < 2; i++) {
        GlStereoCapture& c = g_gls.captures[i];
        // Clearing the record first gives the fields not set below a known value.
        c = GlStereoCapture{};
        c.sequence = 40u + (uint64_t)i;
        c.stamp = 9000u + (uint64_t)i;
        c.w = 640;
        c.h = 480;
        // One row per eye, left first: the eyes sit at -32 and 32. The last number of the right
        // eye is 1 for the first pair and 2 for the second, so a reply that repeated one pair's
        // pose would fail.
        const int32_t view[2][3] = {{-32, 0, 1}, {32, 0, 1 + i}};
        memcpy(c.pose, view, sizeof view);
    }
    run({{R"({"cmd":"stereo_stats"})",
          {"\"captures\":[{\"pair_id\":40,\"guest_cycle\":9000,\"width\":640,\"height\":480,\"left_eye\":0,"
           "\"right_eye\":1,\"view_offset\":[[-32,0,1],[32,0,1]]},{\"pair_id\":41,\"guest_cycle\":9001,",
           "\"view_offset\":[[-32,0,1],[32,0,2]]}]}"},
          {}}});
}

TEST_F(DebugRenderPass, TheVrInterfaceAnswersItsRestingState)
{
    // The order matters: the stage reads "off" until a control request has been handled, and
    // "not_compiled" from the accepted disable onward.
    run({
        {R"({"cmd":"openxr_stats"})", {"\"ok\":true,\"compiled\":0,\"enabled\":0,", "\"stage\":\"off\"",
                                        "\"runtime\":\"\"", "\"surface_failures\":0}"}, {}},
        {R"({"cmd":"openxr_control","enable":1})", {err("OpenXR enable refused (not compiled or rendering)")}, {}},
        {R"({"cmd":"openxr_control","enable":0})", {"\"ok\":true,\"compiled\":0,", "\"stage\":\"not_compiled\""}, {}},
        {R"({"cmd":"openxr_stats"})", {"\"stage\":\"not_compiled\""}, {}},
        {R"({"cmd":"openxr_views"})",
         {"\"eyes\":[{\"eye\":0,\"position_m\":[0.000000,0.000000,0.000000],", "{\"eye\":1,",
          "\"rotation_q12\":[0,0,0,0,0,0,0,0,0],\"translation\":[0,0,0],\"projection_q16\":[0,0,0,0]}]}"},
         {}},
        {R"({"cmd":"openxr_input"})", {"\"ok\":true,\"sequence\":", "\"stick\":[[0.000000,0.000000],", "\"p1_source\":0}"},
         {}},
    });
    // a recentring advances the hand snapshot's sequence by one
    const auto sequence = [](const std::string& reply) {
        // The key with its quotes and colon is 11 characters long, so the number starts at at +
        // 11. A reply without the key gives -1, which the ASSERT_GE below catches.
        const size_t at = reply.find("\"sequence\":");
        return at == std::string::npos ? -1L : std::stol(reply.substr(at + 11));
    };
    const long before = sequence(ask(R"({"cmd":"openxr_hands"})"));
    ASSERT_GE(before, 0);
    run({{R"({"cmd":"openxr_control","recenter":1})", {"\"ok\":true,\"compiled\":0,"}, {}},
         {R"({"cmd":"openxr_hands"})",
          {"\"origin_position_m\":[0.000000000,0.000000000,0.000000000]",
           "\"pose\":[[{\"active\":0,\"flags\":0,\"position_m\":["},
          {}}});
    // The hands were read once more between the recentring and this read, so the exact + 1 also
    // shows that reading them does not advance the sequence.
    EXPECT_EQ(sequence(ask(R"({"cmd":"openxr_hands"})")), before + 1);
}

TEST_F(DebugRenderPass, AnEnableIsRefusedWhileAPassRuns)
{
    // Setting the flag directly stands for an open transaction. Even a request to disable is then
    // refused, with the same error text as a refused enable.
    g_glpass.active = 1; // a transaction open on the renderer
    run({{R"({"cmd":"openxr_control","enable":0})", {err("OpenXR enable refused (not compiled or rendering)")}, {}}});
    g_glpass.active = 0;
    // In the test above an accepted disable moved the stage to "not_compiled"; here it is still
    // "off", so the refused request changed nothing.
    run({{R"({"cmd":"openxr_stats"})", {"\"stage\":\"off\""}, {}}});
}

} // namespace
