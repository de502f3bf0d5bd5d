// The on-screen display on an injected clock: message expiry and
// replacement, the status line behind a message, the volume bar's rows and
// time, the present protocol's one clean frame, the images by checksum;
// the SDL path's places and scales on SDL's dummy video driver, drawn
// before the rewind strip whichever wiring goes in first; and the runtime
// menu the frame drives.
#include <gtest/gtest.h>

// item tables leave the fields they do not use (choices) zero
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include <stdlib.h>

#include <string>
#include <vector>

#include "host/menu/host_menu_neighbours.h"
#include "host/menu/host_menu_wiring.h"
#include "host/menu/host_osd.h"
#include "host/menu/runtime_menu.h"
#include "host/menu/runtime_ui.h"
#include "platform/psx_sdl_video.h"

namespace {

// Time stands still unless a test moves g_now, so expiry can be checked to the millisecond.
uint32_t g_now;
uint32_t clock_now() { return g_now; }

// Starts each test at tick 1000 with an empty display. The clock is installed after the reset, and
// a test that resets the display again midway has to install it again too.
class Osd : public ::testing::Test {
protected:
    void SetUp() override
    {
        host_osd_reset();
        host_osd_set_tick_source(clock_now);
        g_now = 1000;
    }
    void TearDown() override { host_osd_reset(); }
};

// A view of an image that the display owns; nothing here frees px. The tests read a picture before
// they ask for the next one.
struct Picture {
    const uint32_t* px = nullptr;
    int w = 0, h = 0;
    int shown = 0;
    uint32_t at(int x, int y) const { return px[y * w + x]; }
    // Mixes each pixel in by bytes, lowest first, with an xor and then a multiplication, in the
    // manner of FNV-1a. Taking the bytes by shifts makes the result independent of the machine's
    // byte order. The local h hides the height, hence this->h. The stored checksums depend on the
    // start value and on this order.
    uint64_t hash() const
    {
        uint64_t h = 0x14650FB0739D0383ull;
        for (int i = 0; i < w * this->h; ++i)
            for (int b = 0; b < 32; b += 8) h = (h ^ ((px[i] >> b) & 0xFF)) * 0x100000001B3ull;
        return h;
    }
};

Picture text_image()
{
    Picture p;
    p.shown = host_osd_image(&p.px, &p.w, &p.h);
    return p;
}

Picture bar_image()
{
    Picture p;
    p.shown = host_osd_volume_image(&p.px, &p.w, &p.h);
    return p;
}

TEST_F(Osd, AMessageLastsItsTimeAndTheNextReplacesIt)
{
    EXPECT_EQ(text_image().shown, 0);
    host_osd_push("Saved", 0);
    Picture p = text_image();
    ASSERT_EQ(p.shown, 1);
    // A character is 16 pixels wide and high, with 4 pixels of border on each side: five letters
    // give 88 by 24.
    EXPECT_EQ(p.w, 16 * 5 + 8);
    EXPECT_EQ(p.h, 24);
    g_now += 1999;
    EXPECT_EQ(text_image().shown, 1) << "a duration below 1 is 2000 ms";
    // The replacement comes in the last millisecond of the first message, at tick 2999. Its own
    // 500 ms count from there, so it is still shown at 3498 and gone at 3499.
    host_osd_push("Loaded slot 3", 500);
    g_now += 499;
    EXPECT_EQ(text_image().w, 16 * 13 + 8) << "replaced, its own time";
    g_now += 1;
    EXPECT_EQ(text_image().shown, 0);
    p = text_image();
    EXPECT_EQ(p.px, nullptr);
    EXPECT_EQ(p.w, 0);

    // times compare across the wrap of the 32-bit clock
    g_now = 0xFFFFF000u;
    // The message starts 4096 ms before the wrap. At 0x100 its age is 4096 + 256 = 4352 ms, within
    // 8000; at 0x1F40 it is 4096 + 8000 = 12096 ms, and the message is gone.
    host_osd_push("Wrap", 8000);
    g_now = 0x00000100u;
    EXPECT_EQ(text_image().shown, 1);
    g_now = 0x00001F40u;
    EXPECT_EQ(text_image().shown, 0);

    // 63 characters at most, three lines at most
    host_osd_push(std::string(70, 'x').c_str(), 1000);
    EXPECT_EQ(text_image().w, 16 * 63 + 8);
    // Three lines give 56 pixels of height, and the widest of them, "ccc", gives 56 of width. Had
    // the fourth line been measured, the width would be 72.
    host_osd_push("a\nbb\nccc\ndddd", 1000);
    p = text_image();
    EXPECT_EQ(p.h, 16 * 3 + 8);
    EXPECT_EQ(p.w, 16 * 3 + 8) << "the fourth line is not measured";
    host_osd_push("", 1000);
    host_osd_push(nullptr, 1000);
    EXPECT_EQ(text_image().h, 16 * 3 + 8) << "empty pushes change nothing";
}

// Message and status share the first line, and the message has priority. The widths tell them
// apart: 12 characters give 200 pixels and 11 give 184. Diagnostics lines are added below
// whichever is shown.
TEST_F(Osd, TheStatusLineShowsOnceTheMessageHasGone)
{
    host_osd_set_status("Game 60 FPS");
    host_osd_push("Scanlines on", 1200);
    EXPECT_EQ(text_image().w, 16 * 12 + 8) << "the message first";
    g_now += 1200;
    Picture p = text_image();
    EXPECT_EQ(p.shown, 1) << "no empty frame between";
    EXPECT_EQ(p.w, 16 * 11 + 8);
    EXPECT_EQ(p.h, 24);
    // The result is 1 for new text and 0 for the same text, with an empty string and null counting
    // as equal. Clearing the lines further down gives 0 as well, so the result is not a plain sign
    // of change.
    EXPECT_EQ(host_osd_set_diagnostics("cpu 12%", ""), 1);
    EXPECT_EQ(host_osd_set_diagnostics("cpu 12%", nullptr), 0) << "the same lines again";
    EXPECT_EQ(text_image().h, 16 * 2 + 8) << "status and a diagnostics line";
    EXPECT_EQ(host_osd_set_diagnostics(nullptr, nullptr), 0);
    host_osd_set_status(nullptr);
    EXPECT_EQ(text_image().shown, 0);
}

// Inside a 4-pixel frame the bar has 232 rows, 4 to 235, and the filled count is cut to a whole
// number: 1 percent is 2.32 and gives 2, 95 percent is 220.4 and gives 220. Values outside 0 to
// 100 act like the nearest limit.
TEST_F(Osd, TheVolumeBarFillsByPercentAndGoesAfterTwoSeconds)
{
    struct Case {
        int percent, fill_rows;
    } cases[] = {{0, 0}, {1, 2}, {50, 116}, {95, 220}, {100, 232}, {140, 232}, {-3, 0}};
    for (const Case& c : cases) {
        host_osd_show_volume(c.percent, 1000);
        const Picture p = bar_image();
        ASSERT_EQ(p.shown, 1);
        ASSERT_EQ(p.w, 32);
        ASSERT_EQ(p.h, 240);
        int filled = 0;
        for (int y = 4; y < 236; ++y) filled += p.at(16, y) == 0xFFFFFFFFu;
        EXPECT_EQ(filled, c.fill_rows) << c.percent;
        if (c.fill_rows) EXPECT_EQ(p.at(4, 235), 0xFFFFFFFFu) << "filled from the bottom";
        // Looks at the row just above the fill. At 50 percent that is row 119 and must be
        // background. At 100 percent it is row 3, which belongs to the frame, so the comparison is
        // expected to be false.
        EXPECT_EQ(p.at(4, 4 + 231 - c.fill_rows) == 0xFF202020u, c.fill_rows < 232) << c.percent;
        EXPECT_EQ(p.at(3, 100), 0xFFE0E0E0u) << "the frame";
        EXPECT_EQ(p.at(28, 100), 0xFFE0E0E0u);
        EXPECT_EQ(p.at(16, 236), 0xFFE0E0E0u);
    }
    // the master volume: set shows nothing, adjust shows the bar for 2 s
    host_osd_reset();
    host_osd_set_tick_source(clock_now);
    EXPECT_EQ(host_volume_get(), 100);
    host_volume_set(150);
    EXPECT_EQ(host_volume_get(), 100);
    host_volume_set(40);
    EXPECT_EQ(bar_image().shown, 0);
    // 40 - 45 stops at 0 instead of going negative, and the next step counts from that 0, which is
    // why adding 5 gives 5.
    EXPECT_EQ(host_volume_adjust(-45), 0);
    EXPECT_EQ(host_volume_adjust(5), 5);
    Picture p = bar_image();
    ASSERT_EQ(p.shown, 1);
    EXPECT_EQ(p.hash(), 16772013139617276419ull) << "the bar at 5 %";
    g_now += 1999;
    EXPECT_EQ(bar_image().shown, 1);
    g_now += 1;
    EXPECT_EQ(bar_image().shown, 0);
}

// When the last element expires, the old pixels are still on the screen, so one more present is
// needed to erase them. Asking does not use up that request; host_osd_present_done does, and it
// returns 1 while something is still on display. Here the message ends at tick 1900 and the bar at
// 3000.
TEST_F(Osd, OneCleanFrameFollowsTheLastElement)
{
    EXPECT_EQ(host_osd_needs_present(), 0);
    host_osd_push("Fast forward: off", 900);
    host_volume_adjust(-5);
    EXPECT_EQ(host_osd_needs_present(), 1);
    EXPECT_EQ(host_osd_present_done(), 1);
    g_now += 900;
    EXPECT_EQ(host_osd_needs_present(), 1) << "the bar is still in time";
    g_now += 1100;
    EXPECT_EQ(host_osd_needs_present(), 1) << "the bar's time ran out: the frame that erases it";
    for (int i = 0; i < 3; ++i) EXPECT_EQ(host_osd_needs_present(), 1) << "until a present";
    EXPECT_EQ(host_osd_present_done(), 0);
    EXPECT_EQ(host_osd_needs_present(), 0);
    // a status cleared needs its clean frame too
    host_osd_set_status("Game 60 FPS");
    host_osd_present_done();
    host_osd_set_status(nullptr);
    EXPECT_EQ(host_osd_needs_present(), 1);
    host_osd_present_done();
    EXPECT_EQ(host_osd_needs_present(), 0);
}

TEST_F(Osd, TheTextImageByChecksum)
{
    host_osd_set_status("Game 60 FPS  1.00x");
    host_osd_push("Saved to slot 3!", 1000);
    // The second line holds two characters outside the printable range, so the checksum also pins
    // how those are drawn.
    host_osd_set_diagnostics("Line ~{}|", "\x7F\x01");
    const Picture p = text_image();
    ASSERT_EQ(p.shown, 1);
    EXPECT_EQ(p.w, 16 * 16 + 8);
    EXPECT_EQ(p.h, 16 * 3 + 8);
    // the "!" of the font: rows 0x18, 0x3C, ... bit 0 leftmost, 2 x 2 each
    const int cx = 4 + 16 * 15, cy = 4;
    // Row 0 is 0x18, bits 3 and 4, so the picture is lit at 6 pixels from the left and dark at 4.
    // Row 1 is 0x3C, bits 2 to 5, and is lit at 4 already. Row 5 is the gap above the dot.
    EXPECT_EQ(p.at(cx + 2 * 3, cy), 0xFFFFFFFFu);
    EXPECT_EQ(p.at(cx + 2 * 3 + 1, cy + 1), 0xFFFFFFFFu);
    EXPECT_EQ(p.at(cx + 2 * 2, cy), 0xFF202020u);
    EXPECT_EQ(p.at(cx + 2 * 2, cy + 2), 0xFFFFFFFFu);
    EXPECT_EQ(p.at(cx + 2 * 3, cy + 2 * 5), 0xFF202020u);
    EXPECT_EQ(p.at(0, 0), 0xFF202020u);
    EXPECT_EQ(p.hash(), 9619715262300492163ull) << "the picture changed";
}

// ---- the SDL path on SDL's dummy video driver ----

class SdlOsd : public Osd {
protected:
    // The driver has to be chosen before SDL's video starts, because SDL reads the variable at
    // that point. If the start fails, the test body is skipped but TearDown still runs, which is
    // why the handles there are checked for null.
    void SetUp() override
    {
        Osd::SetUp();
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        char err[256];
        ASSERT_EQ(psx_sdl_video_init(err, sizeof err), 1) << err;
    }
    // The renderer belongs to the window, so it goes first, then the window, and SDL's video last.
    void TearDown() override
    {
        if (renderer_) psx_sdl_destroy_renderer(renderer_);
        if (window_) psx_sdl_destroy_window(window_);
        psx_sdl_video_quit();
        Osd::TearDown();
    }
    // A window of this size with its logical size the same.
    PsxSdlRenderer* open(int w, int h)
    {
        if (renderer_) psx_sdl_destroy_renderer(renderer_);
        if (window_) psx_sdl_destroy_window(window_);
        window_ = psx_sdl_create_window("osd", w, h, PSX_WINDOW_HIDDEN);
        renderer_ = window_ ? psx_sdl_create_renderer(window_, "software") : nullptr;
        if (renderer_) psx_sdl_set_render_logical_presentation(renderer_, w, h, PSX_LOGICAL_PRESENTATION_LETTERBOX);
        return renderer_;
    }
    // Black, then the frame row's drawer; the picture read back.
    PsxRgbPixels frame()
    {
        // The display is drawn through the installed row and not called directly, so a picture
        // also proves the wiring. The caller owns the returned pixels and frees them with
        // psx_sdl_free_rgb.
        psx_sdl_set_render_draw_color(renderer_, 0, 0, 0, 255);
        psx_sdl_render_clear(renderer_);
        host_menu_neighbours()->osd_draw_sdl(renderer_);
        PsxRgbPixels out{};
        EXPECT_EQ(psx_sdl_render_read_rgb24(renderer_, &out), 1);
        return out;
    }
    // Packs three bytes into the same 0xFFRRGGBB form that the display's own images use, so both
    // kinds of test compare against the same colours.
    static uint32_t rgb(const PsxRgbPixels& p, int x, int y)
    {
        const uint8_t* o = &p.rgb[(size_t(y) * p.w + x) * 3];
        return 0xFF000000u | uint32_t(o[0]) << 16 | uint32_t(o[1]) << 8 | o[2];
    }
    PsxSdlWindow* window_ = nullptr;
    PsxSdlRenderer* renderer_ = nullptr;
};

TEST_F(SdlOsd, TheBoxAndTheBarScaleWithTheOutputHeight)
{
    host_menu_neighbours_reset();
    host_menu_rows_install();
    struct Case {
        int w, h, k;
    } cases[] = {{640, 400, 1}, {1920, 1080, 2}, {400, 4320, 8}};
    for (const Case& c : cases) {
        ASSERT_TRUE(open(c.w, c.h)) << c.w << "x" << c.h;
        host_osd_push("Hi", 1000);
        // Takes the volume from 100 to 50. Each round ends by setting it back to 100, as the next
        // step down would otherwise reach 0 and the bar would not be half full.
        host_volume_adjust(-50);
        PsxRgbPixels p = frame();
        ASSERT_EQ(p.w, c.w);
        const int m = 8 * c.k;
        EXPECT_EQ(rgb(p, m, m), 0xFF202020u) << c.h << ": the box at the margin";
        EXPECT_EQ(rgb(p, m - 1, m), 0xFF000000u);
        const int box_w = c.k * (16 * 2 + 8);
        EXPECT_EQ(rgb(p, m + box_w - 1, m), 0xFF202020u);
        EXPECT_EQ(rgb(p, m + box_w, m), 0xFF000000u) << c.h << ": the box scaled by " << c.k;
        // the bar at the right edge, centred, or at the margin when it does not fit
        const int bx = m + c.k * 32 < c.w ? c.w - c.k * 32 - m : m;
        // For 1920 by 1080 the scale is 2, which puts the bar at x 1920 - 64 - 16 = 1840 and y
        // (1080 - 480) / 2 = 300.
        const int by = c.k * 240 < c.h ? (c.h - c.k * 240) / 2 : m;
        EXPECT_EQ(rgb(p, bx, by), 0xFFE0E0E0u) << c.h;
        EXPECT_EQ(rgb(p, bx + c.k * 32 - 1, by + c.k * 240 - 1), 0xFFE0E0E0u) << c.h;
        if (bx + c.k * 32 < c.w) EXPECT_EQ(rgb(p, bx + c.k * 32, by), 0xFF000000u) << c.h;
        // At 50 percent the filled rows of the bar are 120 to 235, so row 234 is white and row 100
        // is background.
        EXPECT_EQ(rgb(p, bx + 16 * c.k, by + 234 * c.k), 0xFFFFFFFFu) << "half full";
        EXPECT_EQ(rgb(p, bx + 16 * c.k, by + 100 * c.k), 0xFF202020u);
        psx_sdl_free_rgb(&p);
        host_volume_set(100);
    }
}

// A drawer that paints the whole output white, standing for the rewind
// strip the state wiring draws after whatever it found.
PsxSdlTexture* g_white;
void (*g_found)(PsxSdlRenderer*);
int g_strips;
void paint_white(PsxSdlRenderer* renderer)
{
    // The texture is made on first use and belongs to the renderer of that moment. The target is
    // larger than the window, so the whole output is covered.
    ++g_strips;
    if (!g_white) {
        g_white = psx_sdl_create_streaming_texture(renderer, 1, 1);
        const uint32_t px = 0xFFFFFFFFu;
        const PsxRect r{0, 0, 1, 1};
        psx_sdl_update_texture(g_white, &r, &px, 4);
    }
    const PsxFRect src{0, 0, 1, 1}, dst{0, 0, 4000, 4000};
    psx_sdl_render_texture(renderer, g_white, &src, &dst);
}
void strip_after_found(PsxSdlRenderer* renderer)
{
    if (g_found) g_found(renderer);
    paint_white(renderer);
}
HostMenuNeighbours g_strip_row;
void install_strip()
{
    g_strip_row = *host_menu_neighbours();
    // On a second install the row may already hold strip_after_found. Storing that as the drawer
    // found would make it call itself without end, so the earlier one is kept.
    if (g_strip_row.osd_draw_sdl != strip_after_found) g_found = g_strip_row.osd_draw_sdl;
    g_strip_row.osd_draw_sdl = strip_after_found;
    host_menu_neighbours_set(&g_strip_row);
}

// Either wiring may find the other already installed, and both are installed twice. Whatever the
// order, the display must be drawn first and the strip once on top. Pixel (8, 8) is the corner of
// the message box: white means the strip covered it, and the second picture, without the strip,
// shows the box itself.
TEST_F(SdlOsd, TheStripDrawsAfterTheDisplayWhicheverWiringComesFirst)
{
    ASSERT_TRUE(open(640, 480));
    host_osd_push("Hi", 1000);
    for (bool menus_first : {true, false}) {
        host_menu_neighbours_reset();
        g_found = nullptr;
        g_strips = 0;
        if (menus_first) host_menu_rows_install();
        install_strip();
        if (!menus_first) host_menu_rows_install();
        // a second session wires both again
        if (menus_first) host_menu_rows_install();
        install_strip();
        if (!menus_first) host_menu_rows_install();
        PsxRgbPixels p = frame();
        EXPECT_EQ(rgb(p, 8, 8), 0xFFFFFFFFu) << (menus_first ? "menus first" : "strip first") << ": the strip on top";
        EXPECT_EQ(g_strips, 1) << "drawn once";
        psx_sdl_free_rgb(&p);
        // and the display itself is drawn
        host_menu_neighbours_reset();
        host_menu_rows_install();
        p = frame();
        EXPECT_EQ(rgb(p, 8, 8), 0xFF202020u);
        psx_sdl_free_rgb(&p);
    }
    // Destroying a renderer destroys its textures, so the pointer must not be kept for a later
    // window.
    g_white = nullptr; // went with the renderer
}

// ---- the runtime menu the frame drives ----

const DeduzoRuntimeUiItem kMenuItems[] = {
    {"a", "Disc", "A", nullptr, DEDUZO_RUI_ACTION},
    {"b", "Disc", "B", nullptr, DEDUZO_RUI_ACTION},
};
int g_visible;

// Both items are in the section "Disc", so the menu opens on a list with that one section. The
// lambda captures nothing and can therefore serve as a plain callback, which is why visibility is
// reported through a global. The caller destroys the model.
DeduzoRuntimeUi* make_menu()
{
    DeduzoRuntimeUiConfig c{};
    c.title = "Game menu";
    c.items = kMenuItems;
    c.item_count = 2;
    c.on_visibility = [](void*, int open) { g_visible = open; };
    c.platform = "psx";
    return deduzo_runtime_ui_create(&c);
}

// Takes one model through its whole life with the frame: nothing opens without a model, an open
// menu gets the input and supplies the overlay image, and closing is reported whether it comes
// from the player, from disabling the menu or from taking the model away.
TEST(RuntimeMenu, TheFrameOpensDrivesAndDrawsTheModelItIsGiven)
{
    host_menu_neighbours_reset();
    host_menu_rows_install();
    const HostMenuNeighbours* nb = host_menu_neighbours();
    EXPECT_EQ(nb->runtime_menu_open(), 0) << "no model: nothing opens";
    DeduzoRuntimeUi* ui = make_menu();
    psx_runtime_menu_set_model(ui);
    const uint32_t* px = nullptr;
    int w = 0, h = 0;
    EXPECT_EQ(psx_host_menu_overlay_image(&px, &w, &h), 0);
    deduzo_runtime_ui_set_status(ui, "Old status");
    ASSERT_EQ(nb->runtime_menu_open(), 1);
    EXPECT_TRUE(nb->runtime_menu_is_open());
    EXPECT_EQ(g_visible, 1);
    nb->runtime_menu_input(DEDUZO_RUI_IN_ACCEPT, 0); // into "Disc"
    nb->runtime_menu_input(DEDUZO_RUI_IN_DOWN, 0);
    nb->runtime_menu_input(7, 0);
    EXPECT_EQ(deduzo_runtime_ui_view_selected_row(ui), 1u);
    ASSERT_EQ(psx_host_menu_overlay_image(&px, &w, &h), 1);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    // the menu's background dimmed by the backdrop, the panel's outline at x 76
    EXPECT_EQ(px[0], 0xFF070A0Du);
    EXPECT_EQ(px[100 * 640 + 76], 0xFF2D7CFFu);
    // The first step back leaves the items of "Disc" for the section list, and the second one
    // closes the menu.
    nb->runtime_menu_input(DEDUZO_RUI_IN_BACK, 0);
    nb->runtime_menu_input(DEDUZO_RUI_IN_BACK, 0);
    EXPECT_FALSE(nb->runtime_menu_is_open()) << "back at the section list closes";
    EXPECT_EQ(g_visible, 0);

    ASSERT_EQ(nb->runtime_menu_open(), 1);
    nb->runtime_menu_set_fallback_enabled(0);
    EXPECT_FALSE(nb->runtime_menu_is_open()) << "disabling closes";
    EXPECT_EQ(nb->runtime_menu_open(), 0);
    nb->runtime_menu_set_fallback_enabled(1);
    EXPECT_EQ(nb->runtime_menu_open(), 1);
    // The model is taken from the frame before it is destroyed, so the frame is not left with a
    // pointer to a freed menu.
    psx_runtime_menu_set_model(nullptr);
    EXPECT_EQ(g_visible, 0) << "a model taken away is closed";
    deduzo_runtime_ui_destroy(ui);
    host_menu_neighbours_reset();
}

// Uses the display and the volume only through the installed row and checks the effect with the
// direct functions: 30 - 5 gives 25 on both paths, and the adjustment brings up the bar.
TEST_F(Osd, TheFrameRowReachesTheDisplayAndTheVolume)
{
    host_menu_neighbours_reset();
    host_menu_rows_install();
    const HostMenuNeighbours* nb = host_menu_neighbours();
    nb->volume_set(30);
    nb->volume_adjust(-5);
    EXPECT_EQ(host_volume_get(), 25);
    EXPECT_EQ(nb->volume_get(), 25);
    EXPECT_EQ(bar_image().shown, 1);
    nb->osd_push("CD reinsert", 1500);
    nb->osd_set_status("Game 60 FPS");
    EXPECT_EQ(text_image().w, 16 * 11 + 8);
    host_menu_neighbours_reset();
}

} // namespace
