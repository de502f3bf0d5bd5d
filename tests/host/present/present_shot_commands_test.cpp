// The screenshot and recorded-picture commands of the inspection server
// over a started server: a path that leaves the screenshots folder is
// refused with the folder rule's reason by every command that writes; a
// staged shot reports the sequence before it; the files the commands write
// decode to the picture the GPU's display read-out gives; the capture mark
// freezes once and keeps a wide shot; the present ring lists the newest
// records.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <stb_image.h>

#include "core/diag_sink.h"
#include "diagnostics/debug_cmd_frames.h"
#include "diagnostics/debug_server_fixture.h"
#include "gpu/gpu_core.h"
#include "gpu/gpu_ws_state.h"
#include "gpu/ws_engine.h"
#include "gpu/ws_nw.h"
#include "host/present/present_ring.h"
#include "host/present/present_shot.h"
#include "host/present/present_shot_commands.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// 320 x 240 at VRAM (x, y), 15-bit (or 24-bit).
void show_display(int x, int y, bool depth24 = false)
{
    // GP1 03h with bit 0 clear turns the display on. A test that switched it off beforehand gets a
    // visible picture again just by calling this.
    gpu_write_gp1(0x03000000u);
    // GP1 05h takes the start column in bits 0 to 9 and the start line from bit 10 upward, so (64,
    // 16) is sent as 0x05000000 | 16 << 10 | 64.
    gpu_write_gp1(0x05000000u | (uint32_t(y) << 10) | uint32_t(x));
    // The horizontal range is counted in video clocks: 2560 clocks at 8 clocks for each pixel of
    // the 320 mode make 320 pixels.
    gpu_write_gp1(0x06000000u | ((608u + 2560u) << 12) | 608u);
    // The lines run from 16 (0x10) up to but not including 256 (0x40010 >> 10), which gives the
    // 240 visible lines the tests expect.
    gpu_write_gp1(0x07040010u);
    gpu_write_gp1(0x08000001u | (depth24 ? 0x10u : 0u));
}

// A picture whose every pixel differs from its neighbours.
void paint_vram()
{
    // Both 7 and 131 are odd and y << 5 leaves bit 0 alone, so one step right or down flips bit 0,
    // the lowest red bit of a 15-bit pixel. A read-out shifted by one column or one row therefore
    // cannot match by chance.
    uint16_t* v = gpu_get_vram();
    for (uint32_t y = 0; y < 512; y++)
        for (uint32_t x = 0; x < 1024; x++) v[y * 1024 + x] = uint16_t((x * 7 + y * 131) ^ (y << 5));
}

// Rows run from the top without padding, three bytes a pixel. The sizes start at 0 and rgb empty,
// so a file that was not written fails the size checks.
struct Png {
    int w = 0, h = 0;
    std::vector<uint8_t> rgb;
};

// The last argument of stbi_load forces three channels whatever the file holds; n receives the
// file's own channel count and is not used.
Png load(const fs::path& file)
{
    Png p;
    int n = 0;
    if (uint8_t* px = stbi_load(file.string().c_str(), &p.w, &p.h, &n, 3)) {
        p.rgb.assign(px, px + size_t(p.w) * p.h * 3);
        stbi_image_free(px);
    }
    return p;
}

// Pixels of the PNG that differ from the display read-out of info.
int differing(const Png& png, const GpuDisplayInfo& info)
{
    // A picture without pixels gives 0 here, the same as a perfect match, so callers assert the
    // width and height first. The PNG's size, not info's, sets the area compared.
    int wrong = 0;
    for (int y = 0; y < png.h; y++)
        for (int x = 0; x < png.w; x++) {
            uint8_t r, g, b;
            gpu_display_pixel_rgb(&info, x, y, &r, &g, &b);
            const uint8_t* p = &png.rgb[(size_t(y) * png.w + x) * 3];
            // The whole condition adds 0 or 1, so a pixel wrong in all three channels counts once.
            wrong += p[0] != r || p[1] != g || p[2] != b;
        }
    return wrong;
}

bool ok(const std::string& reply) { return reply.find("\"ok\":true") != std::string::npos; }

// Display state, capture mark, screenshots folder and command tables are shared by the whole
// process, so SetUp brings them to a known state and TearDown takes them back even when a test
// stops at a failed ASSERT.
class PresentShotCommands : public psxtest::DebugServerFixture {
protected:
    // As a member it is built before SetUp and destroyed after TearDown, so the folder exists for
    // as long as the server can write into it.
    psxtest::TempDir shots{"shot_cmds"};
    void SetUp() override
    {
        gpu_ws_clear_config();
        gpu_init();
        gpu_reset_state(1);
        // The commands and their folder are in place before the server starts, so the first
        // request already finds both.
        present_shot_commands_install();
        present_shot_set_folder(shots.path().string().c_str());
        start();
    }
    void TearDown() override
    {
        // The server stops first, so no request can arrive while the folder and the command tables
        // below are being taken away.
        stop();
        // A test that ends early may leave the capture frozen, which would make the next test's
        // mark a second mark without effect.
        if (debug_capture_frozen()) debug_server_capture_release();
        gpu_ws_clear_config();
        present_shot_set_folder(nullptr);
        debug_commands_unregister(g_host_present_shot_commands);
        debug_commands_unregister(g_host_present_record_commands);
    }
};

TEST_F(PresentShotCommands, RefusesPathsOutsideTheFolderAndReportsTheShot)
{
    // One path climbs out of the folder and the other is absolute; the two break the rule in
    // different ways.
    for (const char* bad : {"../x.png", "/tmp/x.png"}) {
        const std::string r = ask(std::string("{\"cmd\":\"present_shot\",\"path\":\"") + bad + "\"}");
        EXPECT_NE(r.find("\"ok\":false"), std::string::npos) << bad << " " << r;
        EXPECT_EQ(r.find("unavailable"), std::string::npos) << "the folder rule answers, not the back end: " << r;
    }
    // Staging does not advance the sequence. The reply carries the value from before the shot, and
    // completion makes it one higher, so a client can poll present_shot_seq until it passes the
    // number it was given.
    const uint32_t before = present_shot_seq();
    const std::string staged = ask(R"({"cmd":"present_shot","path":"a/shot.png"})");
    EXPECT_NE(staged.find("\"staged\":true"), std::string::npos) << staged;
    EXPECT_NE(staged.find("\"seq\":" + std::to_string(before)), std::string::npos) << staged;

    // the presenter's side at its next present
    char path[512];
    // No frame is presented in this test, so it plays the presenter itself: take the path, write
    // the file, then report the result. The path comes back as the client sent it, still relative
    // to the folder.
    ASSERT_TRUE(present_shot_take(path, sizeof path));
    EXPECT_STREQ(path, "a/shot.png");
    const uint8_t rgb[6] = {255, 0, 0, 0, 255, 0};
    char err[160];
    ASSERT_TRUE(present_shot_write_png(path, 2, 1, rgb, err, sizeof err)) << err;
    // This call completes the shot. The sequence goes to before + 1 and the 1 is what the reply
    // below shows as "wrote".
    present_shot_done(1);

    const std::string seq = ask(R"({"cmd":"present_shot_seq"})");
    EXPECT_NE(seq.find("\"seq\":" + std::to_string(before + 1)), std::string::npos) << seq;
    EXPECT_NE(seq.find("\"wrote\":1"), std::string::npos) << seq;
    // The test never creates the folder "a", so the writer has to make it under the screenshots
    // folder.
    EXPECT_TRUE(std::filesystem::exists(shots.path() / "a" / "shot.png"));
}

TEST_F(PresentShotCommands, EveryWritingCommandKeepsToTheScreenshotsFolder)
{
    // With a display on, a refusal cannot come from the "display disabled" check.
    show_display(0, 0);
    // "../escaped.png" seen from the screenshots folder and this absolute path name the same file,
    // so the one check after the loops covers both spellings.
    const std::string outside = (shots.path().parent_path() / "escaped.png").string();
    for (const char* cmd : {"screenshot", "screenshot_file", "screenshot_hires", "screenshot_wide_hires", "wide_shot",
                            "wide_full", "dump_buffer", "host_osd_shot"}) {
        for (const std::string& bad : {std::string("../escaped.png"), outside}) {
            const std::string r = ask(std::string("{\"cmd\":\"") + cmd + "\",\"path\":\"" + bad + "\"}");
            EXPECT_NE(r.find("\"ok\":false"), std::string::npos) << cmd << " " << bad << ": " << r;
            // Native-wide is not engaged here, yet the wide commands must still name the path. The
            // folder rule therefore has to run before the checks on the display or the renderer.
            EXPECT_NE(r.find("screenshot path"), std::string::npos) << cmd << " answers the folder rule: " << r;
        }
    }
    EXPECT_FALSE(fs::exists(outside));
}

TEST_F(PresentShotCommands, TheScreenshotDecodesToTheDisplayReadOut)
{
    paint_vram();
    // An origin away from (0, 0) makes a command that ignores the display start return another
    // part of VRAM and fail the comparison.
    show_display(64, 16);
    GpuDisplayInfo info{};
    gpu_get_display_info(&info);
    ASSERT_EQ(info.width, 320);
    ASSERT_EQ(info.visible_height, 240);

    const std::string r = ask(R"({"cmd":"screenshot_file","path":"d/file.png"})");
    ASSERT_TRUE(ok(r)) << r;
    EXPECT_NE(r.find("\"width\":320,\"height\":240"), std::string::npos) << r;
    const Png file = load(shots.path() / "d" / "file.png");
    ASSERT_EQ(file.w, 320);
    ASSERT_EQ(file.h, 240);
    EXPECT_EQ(differing(file, info), 0);

    // without native-wide "screenshot" is "screenshot_file"; the software
    // back end's internal resolution is native, so is "screenshot_hires"
    ASSERT_TRUE(ok(ask(R"({"cmd":"screenshot","path":"plain.png"})")));
    // The pixels of file.png were checked against the GPU above, so comparing bytes with it is
    // enough; a missing file gives an empty vector and fails too.
    EXPECT_EQ(load(shots.path() / "plain.png").rgb, file.rgb);
    const std::string hires = ask(R"({"cmd":"screenshot_hires","path":"hires.png"})");
    ASSERT_TRUE(ok(hires)) << hires;
    EXPECT_NE(hires.find("\"scale\":1"), std::string::npos) << hires;
    EXPECT_EQ(load(shots.path() / "hires.png").rgb, file.rgb);

    // a 512 x 240 band of VRAM read as a 15-bit display at (0, y)
    ASSERT_TRUE(ok(ask(R"({"cmd":"dump_buffer","path":"band.png","y":100})")));
    const Png band = load(shots.path() / "band.png");
    ASSERT_EQ(band.w, 512);
    ASSERT_EQ(band.h, 240);
    GpuDisplayInfo at{};
    at.y = 100;
    at.width = 512;
    at.visible_height = 240;
    EXPECT_EQ(differing(band, at), 0);
}

TEST_F(PresentShotCommands, DisplayStatesThePicturesCannotBeTakenIn)
{
    gpu_write_gp1(0x03000001u); // display off
    EXPECT_NE(ask(R"({"cmd":"screenshot_file"})").find("\"error\":\"display disabled\""), std::string::npos);
    // This also turns the display back on, so the reply is about the 24-bit depth and not about
    // the disabled display.
    show_display(0, 0, true);
    EXPECT_NE(ask(R"({"cmd":"screenshot_hires"})").find("\"error\":\"24bpp scanout (unsupported)\""),
              std::string::npos);
    EXPECT_NE(ask(R"({"cmd":"host_osd_shot"})").find("\"error\":\"need path\""), std::string::npos);
    EXPECT_NE(ask(R"({"cmd":"wide_shot"})").find("native-wide not engaged"), std::string::npos);
}

TEST_F(PresentShotCommands, TheCaptureMarkFreezesOnceAndKeepsItsWideShot)
{
    paint_vram();
    show_display(0, 0);
    gpu_ws_set_full_2d(1);
    gpu_ws_configure(16, 9, 0, 0, 2);
    // With no extra width the wide picture would be 320 across like the plain one, and the width
    // checks below would prove nothing.
    ASSERT_GT(ws_nw_extra(), 0);
    const int wide = 320 + ws_nw_extra();

    // An unknown op must not freeze anything. Frame 4321 is set only afterwards, so a freeze made
    // here would show up as a different mark_frame below.
    EXPECT_NE(ask(R"({"cmd":"capture_mark","op":"snap"})").find("\"error\":\"op must be status|mark|release\""),
              std::string::npos);
    // The frame counter supplies both the mark_frame in the reply and the number in the name of
    // the wide shot.
    s_frame_count = 4321;
    const std::string mark = ask(R"({"cmd":"capture_mark","op":"mark"})");
    ASSERT_TRUE(ok(mark)) << mark;
    EXPECT_NE(mark.find("\"frozen\":1,\"mark_frame\":4321,\"count\":1,\"wide_path\":\"capture_mark_4321_wide.png\","
                        "\"wide_ok\":1"),
              std::string::npos)
        << mark;
    EXPECT_TRUE(debug_capture_frozen());
    const Png shot = load(shots.path() / "capture_mark_4321_wide.png");
    EXPECT_EQ(shot.w, wide);
    EXPECT_EQ(shot.h, 240);

    // a second mark while frozen changes nothing
    s_frame_count = 5000;
    const std::string again = ask(R"({"cmd":"capture_mark","op":"mark"})");
    // The counter now stands at 5000, so a mark that was taken again would report 5000 and a count
    // of 2.
    EXPECT_NE(again.find("\"mark_frame\":4321,\"count\":1"), std::string::npos) << again;
    // "screenshot" with native-wide engaged is "wide_shot"
    const std::string s = ask(R"({"cmd":"screenshot","path":"w.png"})");
    EXPECT_NE(s.find("\"width\":" + std::to_string(wide)), std::string::npos) << s;

    const std::string released = ask(R"({"cmd":"capture_mark","op":"release"})");
    // Release clears only the frozen flag; the frame and the count of the last mark stay readable.
    EXPECT_NE(released.find("\"frozen\":0,\"mark_frame\":4321,\"count\":1"), std::string::npos) << released;
    EXPECT_FALSE(debug_capture_frozen());
}

TEST_F(PresentShotCommands, ThePresentRingListsTheNewestRecordsOldestFirst)
{
    // The ring's total keeps running across tests, so the record numbers are worked out from this
    // start: the three commits get before, before + 1 and before + 2.
    const uint64_t before = present_ring_total();
    s_frame_count = 70;
    present_ring_commit(PRESENT_PATH_NATIVE43, 320, 240, 320);
    s_frame_count = 71;
    present_ring_commit(PRESENT_PATH_WIDE, 320, 240, 426);
    s_frame_count = 72;
    present_ring_commit(PRESENT_PATH_BLANK, 256, 224, 256);
    const std::string r = ask(R"({"cmd":"present_ring","n":2})");
    ASSERT_TRUE(ok(r)) << r;
    EXPECT_NE(r.find("\"total\":" + std::to_string(before + 3)), std::string::npos) << r;
    // A row lists the record number, the frame, the path name, the output width and then the
    // display's width and height. The output width is the last argument of the commit but comes
    // before the display size here.
    const std::string second = "[" + std::to_string(before + 1) + ",71,\"wide\",426,320,240,";
    const std::string third = "[" + std::to_string(before + 2) + ",72,\"blank\",256,256,224,";
    ASSERT_NE(r.find(second), std::string::npos) << r;
    // The rows run from older to newer, so record before + 2 must stand later in the text than
    // before + 1.
    EXPECT_GT(r.find(third), r.find(second)) << r;
    EXPECT_EQ(r.find(",70,\"native43\""), std::string::npos) << "only the newest two: " << r;
    // n 0 is read as 1
    const std::string one = ask(R"({"cmd":"present_ring","n":0})");
    EXPECT_NE(one.find(third), std::string::npos) << one;
    EXPECT_EQ(one.find(second), std::string::npos) << one;
}

} // namespace
