// The video commands over a started server, with the video units' fake
// neighbours: video_set's validation table (nothing applied or written on a
// refusal) and its live apply saved into settings.toml by replacement; the
// display aspect and window size tables; the display timing members; and
// dynres_check's VRAM hash over a renderer whose steps may disturb VRAM.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/user_settings.h"
#include "diagnostics/debug_server_fixture.h"
#include "gpu/gpu_core.h"
#include "host/present/host_gl_stats_neighbours.h"
#include "host/probes/video_commands.h"
#include "host/video/video_fakes.h"
#include "host/video/video_live.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// The fakes' set-up and tear-down, held by the server fixture.
struct Fakes : videotest::VideoTest {
    // GoogleTest leaves TestBody pure virtual, so an empty body is needed before the class can be
    // created as a plain member.
    void TestBody() override {}
    // SetUp and TearDown are protected in GoogleTest, so these two wrappers let another fixture
    // call them.
    void up() { SetUp(); }
    void down() { TearDown(); }
    using videotest::VideoTest::live_gl;
};

// Binary mode keeps line endings as they are, so comparisons are byte for byte. A file that cannot
// be opened reads as an empty string.
std::string read(const fs::path& p)
{
    std::ifstream f(p, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// The hash the check reports, written out from its definition.
uint64_t reference_hash()
{
    // The start value, the row order, the low byte before the high byte, and the xor before the
    // multiply all affect the result. The product wraps at 64 bits, and changing one of these
    // breaks the comparison with the command's answer.
    uint64_t h = 0x14650FB0739D0383ull;
    for (uint32_t y = 0; y < 512; y++)
        for (uint32_t x = 0; x < 1024; x++) {
            const uint16_t p = gpu_vram_peek(x, y);
            h = (h ^ (p & 0xFF)) * 0x100000001B3ull;
            h = (h ^ (p >> 8)) * 0x100000001B3ull;
        }
    return h;
}

// A renderer with four scale steps; stepping to 3 spoils one VRAM pixel
// (as a faulty rescale would) and stepping anywhere else puts it back.
int g_level = 1;
// This is a variable, not a constant, so that a test can lower it to 1 and leave no steps to take.
int g_ceiling = 4;
uint16_t g_saved_pixel;
int fake_ceiling() { return g_ceiling; }
int fake_step(int level)
{
    // A level outside 1..ceiling returns 0 and changes neither the level nor VRAM.
    if (level < 1 || level > g_ceiling) return 0;
    uint16_t* v = gpu_get_vram();
    // The pixel is spoiled only on entering level 3. A second step to 3 would otherwise save the
    // spoiled value and xor it back to the original.
    if (level == 3 && g_level != 3) {
        g_saved_pixel = v[5000];
        // The xor with a nonzero constant changes the pixel whatever it held, so the hash input is
        // sure to differ.
        v[5000] ^= 0x1234;
    } else if (level != 3 && g_level == 3) {
        v[5000] = g_saved_pixel;
    }
    g_level = level;
    return 1;
}
void fake_stats(HostGlDynresStats* out)
{
    *out = HostGlDynresStats{};
    out->level = g_level;
    out->ceiling = g_ceiling;
}

class VideoCommands : public psxtest::DebugServerFixture {
protected:
    Fakes fakes;
    HostGlStatsNeighbours stats{};
    void SetUp() override
    {
        // The fakes come first and the server last, so the GPU state and the commands are ready
        // before a request can arrive. TearDown stops the server before it takes the commands and
        // the fakes away.
        fakes.up();
        gpu_init();
        gpu_reset_state(1);
        video_commands_install();
        start();
    }
    void TearDown() override
    {
        stop();
        debug_commands_unregister(g_host_video_commands);
        fakes.down();
    }
};

TEST_F(VideoCommands, VideoSetRefusesBadValuesAndSavesWhatItApplies)
{
    psxtest::TempDir dir("video_cmds");
    const fs::path settings = dir.path() / "settings.toml";
    const std::string before = "[video]\nfov_scale = 1.5\n";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // server opens the file.
    std::ofstream(settings) << before;
    g_overlay_settings_path = settings.string();
    fakes.live_gl();
    // A valid value that no case below asks for, so a refusal that still applied something would
    // show.
    g_video.internal_res = 1080;
    g_video.scale = 5;

    struct Case {
        const char* members;
        const char* error;
    };
    const char* const res_error = "invalid internal_resolution (1 native, -1 match display, -2 auto, 2..8640 lines)";
    const char* const ss_error = "invalid supersample (1000..4000 thousandths)";
    // The limits are tested one step outside where it matters: 4001 thousandths, and 0, 8641 and
    // -3 lines. Each case must return its own message, not just fail.
    const Case refused[] = {
        {"", "video_set needs internal_resolution and/or supersample"},
        {",\"supersample\":500", ss_error},
        {",\"supersample\":4001", ss_error},
        {",\"internal_resolution\":0", res_error},
        {",\"internal_resolution\":8641", res_error},
        {",\"internal_resolution\":-3", res_error},
        {",\"internal_resolution\":0,\"supersample\":500", res_error}, // the resolution is tested first
    };
    for (const Case& c : refused) {
        // The members carry their own leading comma, so an empty entry still leaves a well-formed
        // command.
        const std::string r = ask(std::string("{\"cmd\":\"video_set\"") + c.members + "}");
        EXPECT_NE(r.find(std::string("\"ok\":false,\"error\":\"") + c.error + "\""), std::string::npos)
            << c.members << "\n" << r;
    }
    EXPECT_EQ(read(settings), before) << "a refusal writes nothing";
    EXPECT_EQ(g_video.internal_res, 1080) << "and applies nothing";

    testing::internal::CaptureStdout();
    // Only the resolution is sent. The answer must still give both settings, with the supersample
    // at 1000 thousandths, and show requested and applied values that agree.
    const std::string r = ask(R"({"cmd":"video_set","internal_resolution":1440})");
    testing::internal::GetCapturedStdout();
    EXPECT_NE(r.find("\"ok\":true,\"restart\":0,\"internal_resolution\":1440,\"supersample\":1000,"
                     "\"applied_internal_resolution\":1440,\"applied_supersample\":1000,\"live_capable\":1,"
                     "\"restart_pending\":0"),
              std::string::npos)
        << r;
    EXPECT_EQ(g_video.internal_res, 1440);
    // The file is read back through the settings loader, so this checks what a later load would
    // see and not just the values in memory.
    const KelvaniteV4::UserSettings u = KelvaniteV4::load_user_settings(settings.string());
    EXPECT_FALSE(u.parse_failed);
    EXPECT_TRUE(u.has_renderer) << "the live choices were written";
    EXPECT_TRUE(u.has_fov_scale) << "other settings are kept";
    // written by replacement: nothing but the file is left in its folder
    std::vector<std::string> names;
    // A temporary file left behind by the replacement would appear here as a second name.
    for (const auto& e : fs::directory_iterator(dir.path())) names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"settings.toml"});

    // -2 (dynamic) is a valid request
    testing::internal::CaptureStdout();
    EXPECT_NE(ask(R"({"cmd":"video_set","internal_resolution":-2})").find("\"ok\":true"), std::string::npos);
    testing::internal::GetCapturedStdout();
}

TEST_F(VideoCommands, DisplayAspectAndWindowSize)
{
    const char* const bad = "\"error\":\"invalid display aspect (4:3 or wider, terms 1..99)\"";
    struct Case {
        const char* members;
        bool accepted;
    };
    // 4:3 itself is the narrowest shape accepted, and a term of 100 is over the limit. Adaptive
    // mode still needs both terms, but there 0 and 0 are allowed.
    const Case cases[] = {
        {",\"num\":4,\"den\":3", true},
        {",\"num\":16,\"den\":9", true},
        {",\"num\":1,\"den\":1", false}, // narrower than 4:3
        {",\"num\":100,\"den\":9", false},
        {",\"adaptive\":1", false},
        {",\"adaptive\":1,\"num\":0,\"den\":0", true},
        {",\"adaptive\":1,\"num\":21,\"den\":9", true},
        {"", false},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const std::string r = ask(std::string("{\"cmd\":\"display_aspect\"") + c.members + "}");
        testing::internal::GetCapturedStdout();
        testing::internal::GetCapturedStderr();
        if (c.accepted)
            EXPECT_NE(r.find("\"ok\":true"), std::string::npos) << c.members << "\n" << r;
        else
            EXPECT_NE(r.find(bad), std::string::npos) << c.members << "\n" << r;
    }
    // The order of the cases matters: 16:9 is the last fixed aspect accepted, and the adaptive
    // 21:9 sent after it must not replace the values the presenter was given.
    EXPECT_EQ(videotest::g_fakes.gl_num, 16) << "the fixed aspect reached the OpenGL presenter";
    EXPECT_EQ(videotest::g_fakes.gl_den, 9);

    // no window here: every size is refused, as is one outside 64..16384
    for (const char* m : {"\"w\":63,\"h\":480", "\"w\":640,\"h\":480"})
        EXPECT_NE(ask(std::string("{\"cmd\":\"window_size\",") + m + "}")
                      .find("\"error\":\"need a window and 64<=w,h<=16384\""),
                  std::string::npos)
            << m;
}

TEST_F(VideoCommands, DisplayTimingAndTheNeighboursFallbacks)
{
    const std::string t = ask(R"({"cmd":"display_timing"})");
    for (const char* m : {"\"ok\":true,\"pal\":", "\"guest_hz\":", "\"pacer_hz\":", "\"fast_forward\":", "\"swaps\":{"})
        EXPECT_NE(t.find(m), std::string::npos) << m << "\n" << t;
    EXPECT_NE(ask(R"({"cmd":"video_info"})").find("\"backend\":\"software\""), std::string::npos);
    // A missing scale and a scale that cannot be used now have separate messages. Leaving the
    // member out must not be taken for 0, which is a request to release.
    EXPECT_NE(ask(R"({"cmd":"dynres_force"})").find("\"error\":\"need scale (0 releases)\""), std::string::npos);
    EXPECT_NE(ask(R"({"cmd":"dynres_force","scale":2})").find("\"error\":\"dynamic resolution is not on\""),
              std::string::npos);
}

TEST_F(VideoCommands, DynresCheckHashesVramAcrossTheSteps)
{
    // The missing sequence is reported before the scale hooks are put in place, so this answer
    // does not depend on a renderer with steps.
    EXPECT_NE(ask(R"({"cmd":"dynres_check"})").find("\"error\":\"need seq\""), std::string::npos);
    stats = *host_gl_stats_neighbours_neutral();
    stats.gl_dynres_ceiling = fake_ceiling;
    stats.gl_step_internal_scale_now = fake_step;
    stats.gl_dynres_stats = fake_stats;
    host_gl_stats_neighbours_set(&stats);
    g_level = 1;
    // With a ceiling of 1 there is no higher scale to step to, so even a well-formed sequence is
    // refused.
    g_ceiling = 1;
    EXPECT_NE(ask(R"({"cmd":"dynres_check","seq":"2,1"})").find("\"error\":\"runtime scale steps are not available\""),
              std::string::npos);

    g_ceiling = 4;
    uint16_t* v = gpu_get_vram();
    // The multiplier is odd, so the low 16 bits take each of the 65536 values once before they
    // repeat. Neighbouring pixels therefore differ, and VRAM moved or cleared by a step would
    // change the hash.
    for (uint32_t i = 0; i < 1024u * 512u; i++) v[i] = uint16_t(i * 40503u);
    char hash0[32];
    // The reference is taken before the command runs, and printed as 16 lower-case hex digits with
    // leading zeros to match the answer's text.
    snprintf(hash0, sizeof hash0, "%016llx", (unsigned long long)reference_hash());
    const std::string r = ask(R"({"cmd":"dynres_check","seq":"2,3,4"})");
    // Step 2 leaves VRAM alone, step 3 spoils one pixel, and step 4 puts it back: one mismatch in
    // three steps. Each step is compared with the first hash, so step 4 counts as the same again.
    EXPECT_NE(r.find(std::string("\"hash0\":\"") + hash0 + "\",\"mismatches\":1,\"restored\":1"), std::string::npos)
        << r;
    EXPECT_NE(r.find("{\"to\":2,\"ok\":1,\"level\":2,\"same\":1,"), std::string::npos) << r;
    EXPECT_NE(r.find("{\"to\":3,\"ok\":1,\"level\":3,\"same\":0,"), std::string::npos) << r;
    EXPECT_NE(r.find("{\"to\":4,\"ok\":1,\"level\":4,\"same\":1,"), std::string::npos) << r;
    EXPECT_EQ(g_level, 1) << "the level in force before the check is put back";
    host_gl_stats_neighbours_reset();
}

} // namespace
