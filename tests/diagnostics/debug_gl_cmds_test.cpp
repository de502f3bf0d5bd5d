// The renderer setting and ring commands against the real OpenGL renderer
// (Xvfb + Mesa): each setter's mapping of its members (a query when none is
// given, clamping and substitution, the "not sent" sentinel), the GL peek
// and coherence log on a GP0 stream checked against the software back end,
// and the refusals. The commands run on this thread, which holds the
// context, while a helper thread is the client.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "debug_client.h"
#include "diagnostics/debug_server.h"
#include "gpu/gl_backend.h"
#include "gpu/gl_post.h"
#include "gpu/gl_present.h"
#include "gpu/gl_renderer.h"
#include "gpu/gpu_core.h"
#include "gpu/gpu_render.h"
#include "host/startup/psx_runtime.h"
#include "platform/psx_sockets.h"
#include "support/gl_window.h"

namespace {

// One table row: the request, the pieces of text its reply must contain, and the pieces it must
// not. Each piece is searched for separately, so their order in the reply is not checked, and an
// empty list checks nothing.
struct Case {
    std::string request;
    std::vector<std::string> has;
    std::vector<std::string> lacks;
};

// The complete refusal object down to its closing brace, so a match pins the exact error text. The
// requests here send no id and are answered with id 0. The text is pasted in unescaped, so it must
// hold no quote or backslash.
std::string err(const char *text) { return std::string("{\"id\":0,\"ok\":false,\"error\":\"") + text + "\"}"; }

// Packs a GP0 coordinate or size word: y in the upper half, x in the lower, each cut to 11 bits.
// xy(64, 8) gives 0x00080040, and a negative value keeps its low bits, so -1 becomes 0x7FF.
uint32_t xy(int x, int y) { return (uint32_t(y & 0x7FF) << 16) | (uint32_t(x) & 0x7FF); }

// A red fill over 16 x 4 pixels at (64, 8), and a copy of its first 4 x 2
// to (128, 40).
const std::vector<uint32_t> kStream = {0x020000FFu, xy(64, 8), xy(16, 4), 0x80000000u, xy(64, 8), xy(128, 40),
                                       xy(4, 2)};

// Opened by the first SetUp and reused by the later ones; the renderer's context setup is still
// done anew for each test.
PsxSdlWindow *g_window;

// Runtime and sockets are started once for the suite, while renderer, GPU core and server are set
// up and shut down around each test.
class DebugGlCommands : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        psx_runtime_install();
        // Sockets have to be up before SetUp looks for a free loopback port.
        psx_net_start();
    }
    static void TearDownTestSuite() { psx_net_stop(); }
    void SetUp() override
    {
        if (!g_window) g_window = psxtest::open_gl_window("debug gl commands", 640, 480);
        ASSERT_NE(g_window, nullptr) << psx_sdl_get_error();
        GL_BACKEND.set_scale(1);
        // A fatal failure here or at the window check skips the test body, but gtest still runs
        // TearDown.
        ASSERT_EQ(gl_renderer_init_context(g_window), 1);
        gl_renderer_set_cpu_auth_dual(0);
        // The back end is chosen before gpu_init, the same order the peek test follows when it
        // changes over to software.
        gr_set_backend(GR_BACKEND_OPENGL);
        gpu_init();
        port_ = psxtest::free_loopback_port();
        debug_server_set_limits(1000, 5000);
        debug_server_init(port_);
    }
    void TearDown() override
    {
        // The server goes first, so no command can reach the renderer while it is being taken
        // down.
        debug_server_shutdown();
        gl_renderer_set_post_aa(0);
        gl_renderer_shutdown();
        gl_post_reset();
        // The back end choice outlives the fixture, so it is handed back as software for whatever
        // runs next in this process.
        gr_set_backend(GR_BACKEND_SOFTWARE);
    }
    // The client on a helper thread; the commands run here, with the context.
    std::string ask(const std::string &request)
    {
        return psxtest::debug_ask_polled(port_, request + "\n");
    }
    // Sends the rows in order to one running server, so a setting made by one row is still in
    // force for the next. The checks are non-fatal: a failing row prints its request and reply and
    // the rest still run.
    void run(const std::vector<Case> &cases)
    {
        for (const Case &c : cases) {
            const std::string reply = ask(c.request);
            for (const std::string &h : c.has) EXPECT_NE(reply.find(h), std::string::npos) << c.request << "\n" << reply;
            for (const std::string &l : c.lacks)
                EXPECT_EQ(reply.find(l), std::string::npos) << c.request << "\n" << reply;
        }
    }
    uint16_t port_ = 0;
};

// The rows depend on their order: a setter is often followed by a bare query that must return the
// value just stored. Expected numbers include the character after them, so "on":1} cannot be met
// by "on":10}.
TEST_F(DebugGlCommands, SettersMapTheirMembersAndAnswerTheValueInForce)
{
    // Out-of-range input is handled differently by each command. Dithering 3 becomes 0 but -1
    // leaves the mode at 2; aniso 32 is clamped to 16 and 0 to 1. Bloom strength 3 and threshold 0
    // are ignored, keeping 0.500 and 0.700, while strength 0 is accepted and so is a quoted
    // "1.25". Scanline pct 0 is stored, 150 keeps 35. The margin -123456789 counts as "not sent",
    // so 3 stays.
    run({
        {R"({"cmd":"dithering"})", {"\"mode\":1}"}, {}},
        {R"({"cmd":"dithering","mode":3})", {"\"mode\":0}"}, {}},
        {R"({"cmd":"dithering","mode":2})", {"\"mode\":2}"}, {}},
        {R"({"cmd":"dithering","mode":-1})", {"\"mode\":2}"}, {}},
        {R"({"cmd":"dithering"})", {"\"mode\":2}"}, {}},
        {R"({"cmd":"gl_ws_ablate","mode":7})", {"\"mode\":0}"}, {}},
        {R"({"cmd":"gl_ws_ablate","mode":2})", {"\"mode\":2}"}, {}},
        {R"({"cmd":"gl_ws_ablate"})", {"\"mode\":2}"}, {}},
        {R"({"cmd":"gl_ws_ablate","mode":0})", {"\"mode\":0}"}, {}},
        {R"({"cmd":"gl_wide_fast","on":0})", {"\"on\":0}"}, {}},
        {R"({"cmd":"gl_wide_fast"})", {"\"on\":0}"}, {}},
        {R"({"cmd":"gl_wide_fast","on":5})", {"\"on\":1}"}, {}},
        {R"({"cmd":"gl_texwin_batch","on":0})", {"\"on\":0}"}, {}},
        {R"({"cmd":"gl_texwin_batch"})", {"\"on\":0}"}, {}},
        {R"({"cmd":"gl_texwin_batch","on":1})", {"\"on\":1}"}, {}},
        {R"({"cmd":"accurate_blending","on":0})", {"\"on\":0}"}, {}},
        {R"({"cmd":"accurate_blending"})", {"\"on\":0}"}, {}},
        {R"({"cmd":"accurate_blending","on":9})", {"\"on\":1}"}, {}},
        {R"({"cmd":"texture_lod"})", {"\"mode\":0,\"aniso\":1}"}, {}},
        {R"({"cmd":"texture_lod","aniso":32})", {"\"mode\":0,\"aniso\":16}"}, {}},
        {R"({"cmd":"texture_lod","mode":3})", {"\"mode\":1,\"aniso\":16}"}, {}},
        {R"({"cmd":"texture_lod","aniso":0})", {"\"mode\":1,\"aniso\":1}"}, {}},
        {R"({"cmd":"texture_lod","mode":0})", {"\"mode\":0,\"aniso\":1}"}, {}},
        {R"({"cmd":"fmv_chroma","on":1})", {"\"on\":1,\"frames\":"}, {}},
        {R"({"cmd":"fmv_chroma","on":0})", {"\"on\":0,"}, {}},
        {R"({"cmd":"post_aa","mode":5})", {"\"mode\":0,\"passes\":", "\"gpu_us\":0.0}"}, {}},
        {R"({"cmd":"post_aa","mode":2})", {"\"mode\":2,"}, {}},
        {R"({"cmd":"post_aa"})", {"\"mode\":2,", "\"gpu_us\":0.0}"}, {}},
        {R"({"cmd":"post_aa","mode":0})", {"\"mode\":0,"}, {}},
        {R"({"cmd":"texture_filter","mode":3})", {"\"mode\":3}"}, {}},
        {R"({"cmd":"texture_filter"})", {"\"mode\":3}"}, {}},
        {R"({"cmd":"texture_filter","mode":9})", {"\"mode\":0}"}, {}},
        {R"({"cmd":"bloom","strength":0.5,"threshold":0.7})", {"\"strength\":0.500,\"threshold\":0.700,"}, {}},
        {R"({"cmd":"bloom","strength":3})", {"\"strength\":0.500,"}, {}},
        {R"({"cmd":"bloom","strength":"1.25","threshold":0})", {"\"strength\":1.250,\"threshold\":0.700,"}, {}},
        {R"({"cmd":"bloom"})", {"\"strength\":1.250,\"threshold\":0.700,", "\"timed\":0,"}, {}},
        {R"({"cmd":"bloom","strength":0})", {"\"strength\":0.000,"}, {}},
        {R"({"cmd":"scanline","on":1,"pct":0})", {"\"scanlines\":1,\"strength_pct\":0}"}, {}},
        {R"({"cmd":"scanline","pct":35})", {"\"scanlines\":1,\"strength_pct\":35}"}, {}},
        {R"({"cmd":"scanline","pct":150})", {"\"scanlines\":1,\"strength_pct\":35}"}, {}},
        {R"({"cmd":"scanline","on":0})", {"\"scanlines\":0,\"strength_pct\":35}"}, {}},
        {R"({"cmd":"ws_backdrop_margin","m":3})", {"\"margin\":3,"}, {}},
        {R"({"cmd":"ws_backdrop_margin","m":-123456789})", {"\"margin\":3,"}, {}},
        {R"({"cmd":"ws_backdrop_margin","m":0})", {"\"margin\":0,"}, {}},
        {R"({"cmd":"ws_far_threshold","t":-123456789})", {"\"threshold\":"}, {}},
    });
}

// The log query has to come after the peek and diff rows, because it expects the entries those two
// commands leave behind as well as the fill and copy of the stream.
TEST_F(DebugGlCommands, PeekAndCoherenceLogFollowTheStreamAsTheSoftwareBackEndDrawsIt)
{
    // Fill positions and widths work in steps of 16 pixels; x 64 and width 16 are both multiples,
    // so the filled rectangle is exactly the one asked for.
    for (uint32_t w : kStream) gpu_write_gp0(w);
    // the software back end's pixels of the same stream
    gr_set_backend(GR_BACKEND_SOFTWARE);
    gpu_init();
    for (uint32_t w : kStream) gpu_write_gp0(w);
    char hex[8];
    // A VRAM row is 1024 pixels of 16 bits, so this index is the fill's corner (64, 8). Red 0xFF
    // keeps its top five bits, 0xFF >> 3 = 0x1F, which sit lowest in the pixel: 001f.
    snprintf(hex, sizeof hex, "%04x", gpu_get_vram()[8 * 1024 + 64]);
    ASSERT_STREQ(hex, "001f");
    gr_set_backend(GR_BACKEND_OPENGL);
    // The first peek covers x 62 to 65: two pixels left of the fill, then two red ones. The second
    // covers x 127 to 132 on row 41, where the copy fills 128 to 131, so one black pixel stands at
    // either end. x 1020 with width 8 would end at 1028, past the 1024 limit, and is refused. Log
    // rectangles have inclusive corners: 16 x 4 at (64, 8) ends at (79, 11).
    run({
        {R"({"cmd":"gl_fbo_peek","x":62,"y":8,"w":4})", {"\"x\":62,\"y\":8,\"w\":4,\"h\":1,", "\"hex\":\"00000000001f001f\"}"}, {}},
        {R"({"cmd":"gl_fbo_peek","x":127,"y":41,"w":6})", {"\"hex\":\"0000001f001f001f001f0000\"}"}, {}},
        {R"({"cmd":"gl_fbo_peek","x":1020,"w":8})", {err("GL pipeline inactive or rect out of range")}, {}},
        {R"({"cmd":"gl_fbo_peek","x":-1})", {err("GL pipeline inactive or rect out of range")}, {}},
        {R"({"cmd":"gl_vram_diff"})", {"\"mismatches\":", "\"bbox\":[", "\"samples_xy_fbo_cpu\":["}, {}},
        {R"({"cmd":"gl_coh_ring","n":50})", {"\"fill\",64,8,79,11]", "\"copy_src\",64,8,67,9]", "\"copy\",128,40,131,41]",
                                          "\"peek\",62,8,65,8]", "\"diff\",0,0,1023,511]"}, {}},
        {R"({"cmd":"gl_coh_ring","frame_min":2000000000})", {"\"events\":[]}"}, {}},
        {R"({"cmd":"gl_present_ring","n":0})", {"\"total\":", "\"now_ms\":", "\"events\":["}, {}},
        {R"({"cmd":"gl_interp"})", {"\"enabled\":", "\"source\":\"", "\"duplicates\":"}, {}},
        {R"({"cmd":"vk_perf","count":1000})", {"\"vk_perf\":["}, {}},
    });
}

// No preset and no texture pack is loaded in this test, so each accepted request must report an
// empty or unloaded state.
TEST_F(DebugGlCommands, PresetsAndTexturePacksRefuseWhatTheyMayNotTouch)
{
    // Parent steps, absolute paths and backslashes are refused by name. A well-formed name whose
    // preset does not exist passes that check and comes back with loaded 0 and its path under
    // assets/shaders; an empty name gives an empty path. For hd_textures, dump 2 fails the 0-or-1
    // check, and a reload needs a configured pack.
    run({
        {R"({"cmd":"post_shader","path":"../../etc/passwd"})", {err("post shader must be a preset name under assets/shaders")}, {}},
        {R"({"cmd":"post_shader","path":"/tmp/x.slangp"})", {err("post shader must be a preset name under assets/shaders")}, {}},
        {R"({"cmd":"post_shader","path":"a\\b.slangp"})", {err("post shader must be a preset name under assets/shaders")}, {}},
        {R"({"cmd":"post_shader"})", {"\"loaded\":0,\"path\":"}, {}},
        {R"({"cmd":"post_shader","path":"missing/none.slangp"})", {"\"loaded\":0,\"path\":\"", "assets/shaders/missing/none.slangp\""}, {}},
        {R"({"cmd":"post_shader","path":""})", {"\"loaded\":0,\"path\":\"\""}, {}},
        {R"({"cmd":"hd_textures"})",
         {"\"root\":\"\",\"active\":false,\"replacements\":false,\"dump\":false,", "\"backend\":\"opengl\","
          "\"replacement_backend_supported\":true,", "\"diagnostic\":"}, {}},
        {R"({"cmd":"hd_textures","dump":2})", {err("replacements and dump must be 0 or 1")}, {}},
        {R"({"cmd":"hd_textures","reload":1})", {err("no texture pack is configured; enable the mod and click Play")}, {}},
        {R"({"cmd":"hd_uploads","x":3,"y":4})", {"\"count\":0,\"uploads\":[]}"}, {}},
    });
}

}  // namespace
