// The whole road of a picture: GP0 words into the GPU core, the VBlank
// tick, the frame, the SDL software path into a hidden window, and a
// requested screenshot compared pixel by pixel with the display read-out;
// letterboxing of short displays, the single blank present of a dark
// display, fast forward's present skipping, and the screenshot handshake's
// refusals.
#include <stb_image.h>

#include <filesystem>
#include <string>

#include "diagnostics/diag_hooks.h"
#include "diagnostics/present_telemetry.h"
#include "gpu/gpu_render.h"
#include "host/frame/frame_host_support.h"
#include "devices/fmv_hd/fmv_hd_test_support.h"
#include "host/present/present_ring.h"
#include "host/startup/session_flags.h"

using namespace frametest;

namespace {

struct Image {
    int w = 0, h = 0;
    std::vector<uint8_t> rgb;
    // There is no bounds check: x and y must lie inside the picture. Tests therefore assert the
    // size of an image before they read from it.
    const uint8_t* at(int x, int y) const { return &rgb[((size_t)y * w + x) * 3]; }
};

// The file is converted to three channels whatever it holds. When it cannot be opened the image
// stays 0 x 0, and the caller's size check reports it.
Image load_png(const std::string& path)
{
    Image img;
    int n = 0;
    stbi_uc* p = stbi_load(path.c_str(), &img.w, &img.h, &n, 3);
    if (p) {
        img.rgb.assign(p, p + (size_t)img.w * img.h * 3);
        stbi_image_free(p);
    }
    return img;
}

class PresentTest : public FrameTest {
protected:
    // Ticks one VBlank with a screenshot requested; the file's image.
    Image tick_with_shot(const char* name)
    {
        // The sequence is read before the request. The shot is taken, written and completed within
        // the one tick, so the file can be loaded as soon as the tick returns.
        const uint32_t seq = present_shot_seq();
        EXPECT_EQ(present_shot_request(name), 1);
        gpu_vblank_tick();
        EXPECT_EQ(present_shot_seq(), seq + 1) << "one completion per request";
        EXPECT_EQ(present_shot_ok(), 1);
        return load_png(dir_.str(name));
    }
    // The telemetry count keeps running, so tests compare differences between two readings and not
    // the value itself.
    static uint64_t presents()
    {
        PsxVideoTelemetrySnapshot s{};
        psx_video_telemetry_snapshot(&s);
        return s.presents;
    }
};

TEST_F(PresentTest, GpuDrawingReachesTheWindowAndTheScreenshotHoldsItExactly)
{
    display_320x240();
    // blue background, a red rectangle, a green triangle
    for (uint32_t w : {0x02FF0000u, 0x00000000u, (240u << 16) | 320u}) gpu_write_gp0(w);
    for (uint32_t w : {0x600000FFu, (30u << 16) | 40u, (60u << 16) | 100u}) gpu_write_gp0(w);
    for (uint32_t w : {0x2000FF00u, (40u << 16) | 200u, (40u << 16) | 300u, (200u << 16) | 250u}) gpu_write_gp0(w);

    const uint64_t ring0 = present_ring_total();
    const Image img = tick_with_shot("shots/frame.png");
    ASSERT_EQ(img.w, 640);
    ASSERT_EQ(img.h, 480);

    GpuDisplayInfo info;
    gpu_get_display_info(&info);
    ASSERT_EQ(info.width, 320);
    int mismatches = 0;
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            // The window is twice the display in both directions, so window pixels (10, 6) and
            // (11, 7) must both show display pixel (5, 3).
            const uint32_t want = gpu_display_pixel_argb(&info, x / 2, y / 2);
            const uint8_t* p = img.at(x, y);
            if (p[0] != ((want >> 16) & 0xFF) || p[1] != ((want >> 8) & 0xFF) || p[2] != (want & 0xFF)) ++mismatches;
        }
    }
    EXPECT_EQ(mismatches, 0) << "each display pixel is a 2 x 2 block of the 640 x 480 window";
    // The exact comparison would also pass if nothing had been drawn, since both sides read the
    // same VRAM. These three points prove the shapes are there: display (60, 50) is in the
    // rectangle, (2, 2) in the background and (250, 100) in the triangle.
    const uint8_t* red = img.at(2 * 60, 2 * 50);
    EXPECT_EQ(red[0], 255);
    EXPECT_EQ(red[1], 0);
    EXPECT_EQ(red[2], 0);
    const uint8_t* blue = img.at(4, 4);
    EXPECT_EQ(blue[2], 255);
    const uint8_t* green = img.at(2 * 250, 2 * 100);
    EXPECT_EQ(green[1], 255);

    // One tick adds one record, and its number is the total from before the tick.
    ASSERT_EQ(present_ring_total(), ring0 + 1);
    PresentRingEntry e{};
    ASSERT_EQ(present_ring_get(ring0, &e), 1);
    EXPECT_EQ(e.path, PRESENT_PATH_NATIVE43) << "widescreen is not engaged before the game starts";
    EXPECT_EQ(e.display_width, 320);
    EXPECT_EQ(e.display_height, 240);
    EXPECT_EQ(e.output_width, 320);
    EXPECT_EQ(e.frame, (uint32_t)s_frame_count);
}

TEST_F(PresentTest, AMovieFrameOfAnHdPackIsShownInPlaceOfThePicture)
{
    // a pack with one movie whose only frame matches a black 24-bit picture
    const std::filesystem::path root = dir_ / "fmv_hd";
    // The list names the movie's folder; the index and the frames are then found under that name.
    fmv_test::write_text(root / "liste.txt", "movie\n");
    fmv_test::Index idx;
    idx.lba_first = 0;
    idx.lba_last = 100;
    idx.lba = {0};
    fmv_test::write_file(root / "movie" / "index.bin", idx.bytes());
    std::vector<uint8_t> red(64 * 48 * 4);
    // Red and alpha are set to 255 in each four-byte pixel, which makes an opaque red that the
    // black console picture cannot be mistaken for.
    for (size_t i = 0; i < red.size(); i += 4) red[i] = red[i + 3] = 255;
    fmv_test::write_png(root / "movie" / "frames" / "000000.png", 64, 48, red);
    psxtest::set_switch("PSX_FMV_HD_DIR", root.c_str());

    display_320x240();
    gpu_write_gp1(0x08000011u); // 320 wide, 24-bit colour: a movie
    for (uint32_t w : {0x02000000u, 0x00000000u, (511u << 16) | 1023u}) gpu_write_gp0(w);
    // the frame is decoded on the pack's threads: the console's picture
    // stands until it is ready
    bool shown = false;
    // Each round is a full VBlank with its own screenshot. The loop ends at the first pure red
    // centre, or after 400 rounds, so a pack that never delivers fails the test and does not hang
    // it.
    for (int i = 0; i < 400 && !shown; ++i) {
        const Image img = tick_with_shot("movie.png");
        ASSERT_EQ(img.w, 640);
        const uint8_t* mid = img.at(320, 240);
        shown = mid[0] == 255 && mid[1] == 0 && mid[2] == 0;
        // The pause gives the decoding threads time; without it the 400 ticks could be over before
        // the frame is ready.
        if (!shown) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(shown) << "the HD frame never reached the window";
    uint64_t hd = 0;
    gpu_fmv_hd_stats(&hd, nullptr, nullptr);
    EXPECT_GE(hd, 1u);

    // no movie: the console's own picture again
    gpu_write_gp1(0x08000001u);
    // The same black VRAM is now shown as 15-bit. The red of the HD frame has to be gone at the
    // very next tick.
    const Image img = tick_with_shot("after.png");
    EXPECT_EQ(img.at(320, 240)[0], 0);
    // The pack and the switch outlive the test, so both are cleared before its folder goes away.
    gpu_fmv_hd_shutdown();
    psxtest::set_switch("PSX_FMV_HD_DIR", nullptr);
}

TEST_F(PresentTest, ShortDisplaysAreCentredAtTheirHeight)
{
    struct Case {
        uint32_t y1, y2;
        // Each line takes two window rows and the rest is split evenly: (480 - 448) / 2 = 16 gives
        // rows 16 to 463, and (480 - 200) / 2 = 140 gives rows 140 to 339.
        int top, bottom; // first and last window rows of the picture
    };
    // 224 lines are drawn 448 rows high; 100 lines 200 rows, not one row
    const Case cases[] = {{24, 248, 16, 463}, {90, 190, 140, 339}};
    for (const Case& c : cases) {
        gpu_reset_state(1);
        display_320x240();
        // This replaces the vertical range that display_320x240 has just set, so it must come
        // after that call.
        gpu_write_gp1(0x07000000u | c.y1 | (c.y2 << 10));
        // The white fill is 256 lines high, more than either display shows. Black rows at the
        // edges can therefore only come from the letterbox and not from empty VRAM.
        for (uint32_t w : {0x02FFFFFFu, 0x00000000u, (256u << 16) | 320u}) gpu_write_gp0(w);
        const Image img = tick_with_shot("short.png");
        ASSERT_EQ(img.h, 480);
        EXPECT_EQ(img.at(320, c.top - 1)[0], 0) << c.y2 - c.y1 << " lines: black above";
        EXPECT_EQ(img.at(320, c.top)[0], 255);
        EXPECT_EQ(img.at(320, c.bottom)[0], 255);
        EXPECT_EQ(img.at(320, c.bottom + 1)[0], 0) << "black below";
    }
}

TEST_F(PresentTest, DarkDisplayPresentsOneBlackFrameUntilItReturns)
{
    display_320x240();
    // GP1 03h with bit 0 set switches the display off; the picture in VRAM is untouched.
    gpu_write_gp1(0x03000001u);
    const uint64_t p0 = presents(), ring0 = present_ring_total();
    for (int i = 0; i < 5; ++i) gpu_vblank_tick();
    EXPECT_EQ(presents() - p0, 1u) << "one black frame for the dark period";
    EXPECT_EQ(present_ring_total() - ring0, 5u) << "every frame is still recorded";
    PresentRingEntry e{};
    // The five dark ticks wrote records ring0 to ring0 + 4, so this is the last of them, a frame
    // that was recorded but not presented.
    ASSERT_EQ(present_ring_get(ring0 + 4, &e), 1);
    EXPECT_EQ(e.path, PRESENT_PATH_BLANK);
    EXPECT_EQ(e.output_width, 0);

    // One visible frame ends the dark period. It is presented itself, and it lets the next dark
    // period show its black frame again.
    gpu_write_gp1(0x03000000u);
    gpu_vblank_tick();
    EXPECT_EQ(presents() - p0, 2u);
    gpu_write_gp1(0x03000001u);
    gpu_vblank_tick();
    gpu_vblank_tick();
    EXPECT_EQ(presents() - p0, 3u) << "a new dark period shows black once more";

    // The display is still dark and its black frame has already been shown, so without this flag
    // the tick would present nothing.
    s_force_present_after_load = 1;
    gpu_vblank_tick();
    EXPECT_EQ(presents() - p0, 4u) << "a state load forces one present";
}

TEST_F(PresentTest, LockedFastForwardPresentsOneFrameInFour)
{
    display_320x240();
    push_key(kKeyTurboToggle);
    const uint64_t p0 = presents();
    // At four times the speed one tick in four is presented, so 8 ticks give 2 presents.
    for (int i = 0; i < 8; ++i) gpu_vblank_tick();
    EXPECT_TRUE(has_osd("Fast forward: 4.0x (locked)"));
    EXPECT_EQ(presents() - p0, 2u);
    EXPECT_EQ(psx_presentation_fast_forward(), 1);

    push_key(kKeyTurboToggle);
    const uint64_t p1 = presents();
    for (int i = 0; i < 3; ++i) gpu_vblank_tick();
    EXPECT_TRUE(has_osd("Fast forward: off"));
    EXPECT_EQ(presents() - p1, 3u) << "every frame again";
    EXPECT_EQ(psx_presentation_fast_forward(), 0);
}

TEST_F(PresentTest, ScreenshotRequestsOutsideTheFolderOrTooLongAreRefused)
{
    // The limit counts the terminating zero: PRESENT_SHOT_PATH_MAX - 1 characters are the longest
    // path accepted, and this one is five characters over that.
    const std::string long_path = std::string(PRESENT_SHOT_PATH_MAX, 'a') + ".png";
    // "shots/../../out.png" starts inside the folder and still climbs out of it, so checking only
    // the start of a path is not enough. "dir/" names no file.
    const char* refused[] = {"", "/tmp/abs.png", "../out.png", "shots/../../out.png", "dir/", long_path.c_str()};
    const uint32_t seq = present_shot_seq();
    for (const char* p : refused) EXPECT_EQ(present_shot_request(p), 0) << p;
    EXPECT_EQ(present_shot_request(nullptr), 0);
    EXPECT_EQ(psx_video_telemetry_capture(long_path.c_str()), 0) << "refused, not cut";
    EXPECT_EQ(present_shot_request(std::string(PRESENT_SHOT_PATH_MAX - 1, 'b').c_str()), 1) << "511 fit";
    char buf[PRESENT_SHOT_PATH_MAX];
    // Taking the accepted request empties the slot. It does not complete the shot, which is why
    // the sequence at the end is still unchanged.
    ASSERT_EQ(present_shot_take(buf, sizeof buf), 1);

    g_headless = 1;
    EXPECT_EQ(present_shot_request("ok.png"), 0) << "headless";
    g_headless = 0;
    row_.vk_active = [] { return 1; };
    EXPECT_EQ(present_shot_request("ok.png"), 0) << "Vulkan has no read-back";
    // The neutral table's function goes back in, so the last check runs with the usual renderer
    // state.
    row_.vk_active = host_frame_neighbours_neutral()->vk_active;
    EXPECT_EQ(present_shot_seq(), seq) << "refusals complete nothing";
}

TEST_F(PresentTest, ALaterRequestReplacesAnEarlierOneAndACutPathFails)
{
    display_320x240();
    const uint32_t seq = present_shot_seq();
    ASSERT_EQ(present_shot_request("first.png"), 1);
    ASSERT_EQ(present_shot_request("second.png"), 1);
    gpu_vblank_tick();
    // There is room for one request only. If requests were queued, this second tick would write
    // the other file and raise the sequence to seq + 2.
    gpu_vblank_tick();
    EXPECT_EQ(present_shot_seq(), seq + 1);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "first.png"));
    EXPECT_TRUE(std::filesystem::exists(dir_ / "second.png"));

    ASSERT_EQ(present_shot_request("longer-name.png"), 1);
    // "longer-name.png" needs 16 bytes with its terminating zero, twice what this buffer has.
    char small[8];
    EXPECT_EQ(present_shot_take(small, sizeof small), 0) << "a path that does not fit is not cut";
    // A request that cannot be handed over still advances the sequence, so a client that waits for
    // it is released and reads the failure from present_shot_ok.
    EXPECT_EQ(present_shot_seq(), seq + 2) << "the request completes";
    EXPECT_EQ(present_shot_ok(), 0) << "as failed";
    EXPECT_EQ(present_shot_take(small, sizeof small), 0) << "and is gone";
}

TEST_F(PresentTest, PauseRedrawTakesAPendingScreenshotOfTheHeldPicture)
{
    display_320x240();
    for (uint32_t w : {0x020000FFu, 0x00000000u, (240u << 16) | 320u}) gpu_write_gp0(w);
    gpu_vblank_tick();
    // the guest changes VRAM, but the pause shows what was presented
    for (uint32_t w : {0x0200FF00u, 0x00000000u, (240u << 16) | 320u}) gpu_write_gp0(w);
    ASSERT_EQ(present_shot_request("held.png"), 1);
    // No VBlank tick runs here: the redraw itself has to serve the pending request. Red in the
    // file means the held picture was used, and green would mean VRAM was read again.
    rewind_pause_present();
    const Image img = load_png(dir_.str("held.png"));
    ASSERT_EQ(img.w, 640);
    EXPECT_EQ(img.at(100, 100)[0], 255);
    EXPECT_EQ(img.at(100, 100)[1], 0);
}

TEST_F(PresentTest, NativeWidePicturesUseTheWideSurfaceOrFallBack)
{
    display_320x240();
    // the projection step keeps widescreen off until the game runs
    fntrace_restore_game_started(1);
    g_video.ws_engaged = 1;
    // These replacements answer for the widescreen code: native-wide is active with 64 extra
    // columns, whatever the real configuration says.
    ws_.ws_native_wide_active = [] { return 1; };
    ws_.ws_nw_extra = [] { return 64; };
    ASSERT_EQ(gr_wide_supported(), 1) << "the software back end renders wide surfaces";
    const uint64_t n = present_ring_total();
    // Native-wide is wanted but there is no surface to show, so the present falls back to the 320
    // picture and marks the record as a fallback.
    gpu_vblank_tick();
    PresentRingEntry e{};
    ASSERT_EQ(present_ring_get(n, &e), 1);
    EXPECT_EQ(e.path, PRESENT_PATH_CANONICAL) << "no wide surface yet";
    EXPECT_EQ(e.fallback, 1);
    EXPECT_EQ(e.output_width, 320);

    // The surface is 320 + 64 = 384 columns wide, and 32 is half of the extra width, the margin on
    // either side of the picture.
    gr_wide_configure(320 + 64, 32);
    ASSERT_NE(gr_wide_set_target(0), nullptr);
    // Drawing into the wide surface is switched off again, but the surface keeps existing and the
    // next present can show it.
    gr_wide_disable_target();
    gpu_vblank_tick();
    ASSERT_EQ(present_ring_get(n + 1, &e), 1);
    EXPECT_EQ(e.path, PRESENT_PATH_WIDE);
    EXPECT_EQ(e.fallback, 0);
    EXPECT_EQ(e.output_width, 384);
    EXPECT_EQ(e.nw_extra, 64);
    // The surface, the game-started state and the engaged flag are global, so they are put back
    // for the tests that follow.
    gr_wide_configure(0, 0);
    fntrace_restore_game_started(0);
    g_video.ws_engaged = 0;
}

TEST_F(PresentTest, RingKeepsTheLastEntriesAndClampsWidescreenFigures)
{
    ws_.ws_debug_record = [](HostWsDebug* out) {
        *out = HostWsDebug{};
        // The figures are picked to leave the range of their fields: 70000 is more than 16 bits
        // hold and is stored as 65535, and the flag 5 is stored as 1. The 12 fits and must come
        // through unchanged.
        out->gte_prev_verts = 70000;
        out->ovh_prev = 12;
        out->last_flag = 5;
        // With a stamp of 0 the tag's age equals the frame counter, 0x100000005, which is held at
        // 0x7FFFFFFF.
        out->tag_stamp = 0;
    };
    ws_.ws_nw_extra = [] { return -4; };
    const uint64_t saved_frame = s_frame_count;
    s_frame_count = 0x1'0000'0005ull;
    const uint64_t t0 = present_ring_total();
    // One commit more than the ring holds overwrites record t0. The oldest one still readable is
    // total - PRESENT_RING_SIZE, which is t0 + 1.
    for (uint32_t i = 0; i < PRESENT_RING_SIZE + 1; ++i) present_ring_commit(PRESENT_PATH_CANONICAL, 320, 240, 320);
    // The frame counter is restored before the checks, so a failed ASSERT cannot leave the huge
    // value behind.
    s_frame_count = saved_frame;
    const uint64_t total = present_ring_total();
    PresentRingEntry e{};
    EXPECT_EQ(present_ring_get(t0, &e), 0) << "older than the last 4096";
    EXPECT_EQ(present_ring_get(total, &e), 0) << "not written yet";
    ASSERT_EQ(present_ring_get(total - PRESENT_RING_SIZE, &e), 1);
    ASSERT_EQ(present_ring_get(total - 1, &e), 1);
    EXPECT_EQ(e.gte_prev_verts, 65535);
    EXPECT_EQ(e.ovh_prev, 12);
    EXPECT_EQ(e.ws_last_flag, 1);
    EXPECT_EQ(e.nw_extra, 0) << "negative extra width is stored as 0";
    EXPECT_EQ(e.tag_age, 0x7FFFFFFF) << "a difference beyond 32 signed bits";
    EXPECT_EQ(e.frame, 5u) << "low 32 bits of the frame counter";
    EXPECT_STREQ(present_ring_path_name(e.path), "canonical");
}

}  // namespace
