// GP1 display control, GPUSTAT, GP1 information queries, DisplayInfo for
// the video standards and modes, and the VBlank tick.
#include <cstdlib>
#include <vector>

#include "core/interrupts.h"
#include "gpu_core_support.h"
#include "support/switches.h"

using namespace gputest;

namespace {

// The steps build on one another: each check masks out only the status bits its own command should
// have changed, and the closing reset has to bring back the exact starting word, which proves none
// of the earlier settings survive it.
TEST_F(GpuCoreTest, StatusAfterResetAndDrawModeBits) {
    EXPECT_EQ(gpu_read_gpustat(), 0x14800000u) << "display off, ready for commands and DMA";
    gp0({0xE10003FFu});
    EXPECT_EQ(gpu_read_gpustat() & 0x3FFu, 0x3FFu);
    gp0({0xE6000003u});
    EXPECT_EQ((gpu_read_gpustat() >> 11) & 3u, 3u);
    gp1({0x04000001u});
    // Shifting by 25 and masking with 0x31 keeps status bits 25, 29 and 30. The expected 0x11 is
    // therefore bit 25, the request, plus bit 29, the low bit of the two-bit direction.
    EXPECT_EQ((gpu_read_gpustat() >> 25) & 0x31u, 0x11u) << "DMA request bit and direction 1";
    gp1({0x08000000u | 0x7Fu});
    const uint32_t s = gpu_read_gpustat();
    EXPECT_EQ((s >> 16) & 0x7Fu, 0x7Fu) << "hres2, hres1, vres, PAL, 24-bit, interlace";
    EXPECT_EQ(s & (1u << 14), 0u);
    gp1({0x03000000u});
    EXPECT_EQ(gpu_read_gpustat() & (1u << 23), 0u);
    gp1({0x40000000u});  // top bits ignored: a reset
    EXPECT_EQ(gpu_read_gpustat(), 0x14800000u);
}

// A textured polygon's page half-word (its second vertex's texture word)
// becomes the current page, field by field, as GPUSTAT bits 0..8 show.
TEST_F(GpuCoreTest, ATexturedPolygonsPageBecomesTheCurrentPage) {
    const struct {
        const char* kind;
        uint32_t cmd;
        // Both counts include the command word. An unshaded polygon sends command, vertex,
        // texture, vertex, texture, so the second texture word has index 4. Shading puts a colour
        // before the second vertex and moves it to 5.
        int words, page_word;
    } kinds[] = {
        {"textured triangle", 0x24808080u, 7, 4},
        {"shaded textured triangle", 0x34808080u, 9, 5},
        {"textured quad", 0x2C808080u, 9, 4},
        {"shaded textured quad", 0x3C808080u, 12, 5},
    };
    // every field full, then alternate bits of each field
    for (const uint32_t page : {0x1FFu, 0x0AAu, 0x155u, 0x010u}) {
        for (const auto& k : kinds) {
            // Clears the page first, so that a page left by the previous polygon can't satisfy the
            // check.
            gp0({0xE1000000u});
            std::vector<uint32_t> w((size_t)k.words, 0u);
            w[0] = k.cmd;
            // The page sits in the upper half of the texture word. All other words stay zero, so
            // every vertex is at 0,0 and the page has to be taken even from a polygon with no
            // area.
            w[(size_t)k.page_word] = page << 16;
            gp0(w);
            // The mask is two bits wider than the page: bits 9 and 10 were cleared by the 0xE1
            // word and must stay clear, since a polygon's page may not touch them.
            EXPECT_EQ(gpu_read_gpustat() & 0x7FFu, page) << k.kind << ", page 0x" << std::hex << page;
        }
    }
}

TEST_F(GpuCoreTest, InformationQueriesLatchIntoGpuread) {
    // The area corners pack y from bit 10, while the drawing offset packs it from bit 11 because
    // its fields are 11 bits wide. The queries below must return these same packed values without
    // the command byte.
    gp0({0xE2012345u, 0xE3000000u | 17u | (33u << 10), 0xE4000000u | 300u | (200u << 10),
         0xE5000000u | 0x7F8u | (0x3FFu << 11)});
    struct {
        uint32_t gp1;
        uint32_t value;
    } const rows[] = {
        {0x10000002u, 0x12345u},
        {0x10000003u, (33u << 10) | 17u},
        {0x10000004u, (200u << 10) | 300u},
        {0x10000005u, (0x3FFu << 11) | 0x7F8u},
        {0x10000007u, 2u},
        {0x10000008u, 0u},
    };
    for (const auto& r : rows) {
        gpu_write_gp1(r.gp1);
        EXPECT_EQ(gpu_read_gpuread(), r.value) << std::hex << r.gp1;
    }
    // The loop ended with a query that latched 0, so a known nonzero value is latched again before
    // testing that query 6 leaves it alone.
    gpu_write_gp1(0x10000002u);
    gpu_write_gp1(0x10000006u);  // does nothing
    EXPECT_EQ(gpu_read_gpuread(), 0x12345u);
    int32_t area[6];
    gpu_get_draw_area(area);
    // The offset is signed here although the query returned it raw: 0x7F8 is 2040, and as an
    // 11-bit two's complement number 2040 - 2048 = -8. 0x3FF has its top bit clear and stays 1023.
    EXPECT_EQ(area[4], -8);
    EXPECT_EQ(area[5], 1023);
}

struct DisplayCase {
    const char* name;
    // Words sent in order after a reset, so a row lists only what differs from the reset state;
    // without a 0x03 word the display stays disabled. Widths follow from the horizontal range:
    // 0x260 to 0xC60 is 2560 clocks, and at 8 clocks a pixel that gives 320.
    std::vector<uint32_t> gp1;
    // The expected centre is the midpoint of the vertical range less 136 for NTSC or 163 for PAL.
    // PAL 40..300 has midpoint 170, giving 7. NTSC 10..250 is first cut to start at 16, so it has
    // 234 rows, midpoint 133 and centre -3.
    GpuDisplayInfo want;
};

// x, y, width, visible, output, top, skip, centre, depth24, disabled
const DisplayCase kDisplays[] = {
    {"reset: NTSC 256 wide, 240 rows, off", {}, {0, 0, 256, 240, 240, 0, 0, 0, 0, 1}},
    {"320 wide from the horizontal range", {0x08000001u, 0x06000000u | 0x260u | (0xC60u << 12), 0x03000000u},
     {0, 0, 320, 240, 240, 0, 0, 0, 0, 0}},
    {"480 lines, 15-bit", {0x08000005u}, {0, 0, 320, 480, 480, 0, 0, 0, 0, 1}},
    {"PAL range 20..308", {0x08000008u, 0x07000000u | 20u | (308u << 10)}, {0, 0, 256, 288, 288, 0, 0, 1, 0, 1}},
    {"PAL centred lower", {0x08000008u, 0x07000000u | 40u | (300u << 10)}, {0, 0, 256, 260, 260, 0, 0, 7, 0, 1}},
    {"24-bit fixed frame with a short range",
     {0x08000010u, 0x07000000u | 20u | (200u << 10), 0x05000000u | 64u | (32u << 10)},
     {64, 32, 256, 180, 240, 4, 0, -26, 1, 1}},
    {"24-bit 480 lines", {0x08000014u}, {0, 0, 256, 480, 480, 0, 0, 0, 1, 1}},
    {"empty range gives the defaults", {0x07000000u | 100u | (100u << 10)}, {0, 0, 256, 240, 240, 0, 0, 0, 0, 1}},
    {"range above the window starts skipping", {0x07000000u | 10u | (250u << 10)},
     {0, 0, 256, 234, 234, 0, 0, -3, 0, 1}},
    {"368 mode from the default range", {0x08000040u}, {0, 0, 364, 240, 240, 0, 0, 0, 0, 1}},
    {"640 mode capped", {0x08000003u, 0x06000000u | 0u | (0xFFFu << 12)}, {0, 0, 640, 240, 240, 0, 0, 0, 0, 1}},
};

TEST_F(GpuCoreTest, DisplayInfoByModeAndRange) {
    for (const DisplayCase& c : kDisplays) {
        // Every case starts from reset, otherwise a mode or range set by one row would leak into
        // the next.
        gpu_reset_state(0);
        for (uint32_t w : c.gp1) gpu_write_gp1(w);
        GpuDisplayInfo d;
        const int32_t centre = gpu_get_display_info(&d);
        const GpuDisplayInfo& e = c.want;
        EXPECT_EQ(d.x, e.x) << c.name;
        EXPECT_EQ(d.y, e.y) << c.name;
        EXPECT_EQ(d.width, e.width) << c.name;
        EXPECT_EQ(d.visible_height, e.visible_height) << c.name;
        EXPECT_EQ(d.output_height, e.output_height) << c.name;
        EXPECT_EQ(d.top, e.top) << c.name;
        EXPECT_EQ(d.skip, e.skip) << c.name;
        EXPECT_EQ(d.centre, e.centre) << c.name;
        // The centre is reported twice, as the return value and as a field, and the two must
        // agree.
        EXPECT_EQ(centre, e.centre) << c.name;
        EXPECT_EQ(d.depth24, e.depth24) << c.name;
        EXPECT_EQ(d.disabled, e.disabled) << c.name;
    }
}

TEST_F(GpuCoreTest, DisplayPixelsIn15And24Bit) {
    gp1({0x05000000u | 100u | (10u << 10)});
    // The display starts at 100,10, so picture pixel 3,2 is VRAM column 103 of row 12.
    vram[12 * 1024 + 103] = 0x7E1Fu;  // red 31, green 16, blue 31
    GpuDisplayInfo d;
    gpu_get_display_info(&d);
    EXPECT_EQ(gpu_display_pixel_argb(&d, 3, 2), 0xFFFF84FFu) << "c << 3 | c >> 2: 31 is 255, 16 is 132";
    gp1({0x08000010u, 0x05000000u});
    vram[0] = 0x3412u;
    vram[1] = 0x7856u;
    // The info is a snapshot passed to the pixel reader, so it must be fetched again after the
    // mode and start change; the old one still describes 15-bit pixels at 100,10.
    gpu_get_display_info(&d);
    // Three bytes make a pixel, low byte of each half-word first: 12 34 from the first and 56 from
    // the second, as red, green and blue.
    EXPECT_EQ(gpu_display_pixel_argb(&d, 0, 0), 0xFF123456u);
    // Pixel 700 would begin at byte 2100, but a VRAM row holds only 2048 bytes. The result is
    // opaque black rather than data from the next row.
    EXPECT_EQ(gpu_display_pixel_argb(&d, 700, 0), 0xFF000000u) << "past the row end";
}

// The screen looks: the configured kind's table, PSX_SCREEN over it when
// it names one, and the raw widening back.
TEST_F(GpuCoreTest, DisplayPixelsThroughTheScreenKindsTable) {
    gp1({0x05000000u});
    vram[0] = 0x7FFFu;
    vram[1] = 0x0000u;
    GpuDisplayInfo d;
    gpu_get_display_info(&d);
    const struct {
        int kind;
        const char* env;
        uint32_t white, black;
    } cases[] = {
        {1, nullptr, 0xFFF6F6F6u, 0xFF0D0D0Du},    {2, nullptr, 0xFFF4F4F4u, 0xFF1D1D1Du},
        {1, "trinitron", 0xFFF9F9F9u, 0xFF070707u}, {3, "CRT", 0xFFF9F9F9u, 0xFF070707u},
        {0, nullptr, 0xFFFFFFFFu, 0xFF000000u},    {2, "raw", 0xFFFFFFFFu, 0xFF000000u},
    };
    for (const auto& c : cases) {
        // The switch is set before the kind, so both the kind call and the pixel reads see it. A
        // null value leaves the configured kind in charge.
        psxtest::set_switch("PSX_SCREEN", c.env);
        gpu_set_screen_kind(c.kind);
        EXPECT_EQ(gpu_display_pixel_argb(&d, 0, 0), c.white) << c.kind << " " << (c.env ? c.env : "-");
        EXPECT_EQ(gpu_display_pixel_argb(&d, 1, 0), c.black) << c.kind << " " << (c.env ? c.env : "-");
    }
    psxtest::set_switch("PSX_SCREEN", nullptr);
    // The switch and the kind outlive the test, and other tests here expect raw widening, so both
    // are put back.
    gpu_set_screen_kind(0);
}

int s_calls;
uint32_t s_istat_at_call;
void presenter() {
    ++s_calls;
    // Keeps the interrupt flags as they stood during the call; looking at them after the tick
    // could not tell whether the interrupt or the callback came first.
    s_istat_at_call = i_stat;
}

TEST_F(GpuCoreTest, VblankTogglesFieldRaisesTheInterruptThenPresents) {
    s_calls = 0;
    gpu_set_vblank_callback(presenter);
    i_stat = 0;
    const uint32_t lcf = gpu_read_gpustat() >> 31;
    gpu_vblank_tick();
    EXPECT_EQ(gpu_read_gpustat() >> 31, lcf ^ 1u);
    EXPECT_EQ(s_calls, 1);
    EXPECT_EQ(s_istat_at_call & 1u, 1u) << "the callback runs after the VBlank interrupt";
    EXPECT_EQ(gpu_read_gpustat() & (1u << 13), 0u) << "no interlace: field stays 0";
    // The second tick flips bit 31 back, so the field bit has been checked at 0 for both of its
    // states.
    gpu_vblank_tick();
    EXPECT_EQ(gpu_read_gpustat() & (1u << 13), 0u);

    gp1({0x08000024u});  // interlaced 480 lines
    gpu_vblank_tick();
    const uint32_t s = gpu_read_gpustat();
    EXPECT_EQ((s >> 13) & 1u, ((s >> 31) & 1u) ^ 1u) << "field is the inverse of lcf";
    EXPECT_EQ(s_calls, 3);
    // The callback stays registered until replaced, so it is removed to keep later ticks from
    // calling the presenter.
    gpu_set_vblank_callback(nullptr);
    i_stat = 0;
}

TEST_F(GpuCoreTest, Depth24HeightChangeHoldsThreeTicks) {
    // Two vertical ranges in a row make the height change from 240 to 184 rows, which starts the
    // hold.
    gp1({0x08000010u, 0x07000000u | 16u | (256u << 10), 0x07000000u | 16u | (200u << 10)});
    int held[4];
    for (int& h : held) {
        gpu_vblank_tick();
        h = gpu_depth24_present_hold_tick();
    }
    EXPECT_EQ(held[0], 1);
    EXPECT_EQ(held[1], 1);
    EXPECT_EQ(held[2], 1);
    EXPECT_EQ(held[3], 0);
}

TEST_F(GpuCoreTest, DeferredPresentFlushRunsOnceAndClears) {
    s_calls = 0;
    gpu_set_vblank_callback(presenter);
    EXPECT_EQ(gpu_vblank_arm_deferred_present(), 0);
    EXPECT_EQ(gpu_vblank_present_pending(), 1);
    gpu_vblank_flush_present();
    EXPECT_EQ(s_calls, 1);
    EXPECT_EQ(gpu_vblank_present_pending(), 0);
    // Nothing is pending any more, so a second flush must not present again. Below, clearing after
    // arming likewise drops the present without running it.
    gpu_vblank_flush_present();
    EXPECT_EQ(s_calls, 1);
    gpu_vblank_arm_deferred_present();
    gpu_vblank_clear_deferred_present();
    gpu_vblank_flush_present();
    EXPECT_EQ(s_calls, 1);
    gpu_set_vblank_callback(nullptr);
}

TEST_F(GpuCoreTest, SplitScreenHalvesAgeAcrossVblanks) {
    // 320-wide display at x 0: tolerance 10, centre 160.
    gp1({0x08000001u, 0x06000000u | 0x260u | (0xC60u << 12), 0x03000000u});
    int split, left, right;
    gpu_vertical_split_debug(&split, &left, &right);
    EXPECT_EQ(left, 255);
    gp0({0xE3000000u | 0u | (0u << 10), 0xE4000000u | 159u | (239u << 10)});
    gpu_vblank_tick();
    gpu_vertical_split_debug(&split, &left, &right);
    EXPECT_EQ(left, 0);
    // 255 marks a half that has not been drawn to. It stays at 255 through the tick instead of
    // wrapping round to 0.
    EXPECT_EQ(right, 255);
    EXPECT_EQ(split, 0);
    gp0({0xE3000000u | 160u | (0u << 10), 0xE4000000u | 319u | (239u << 10)});
    gpu_vblank_tick();
    gpu_vertical_split_debug(&split, &left, &right);
    EXPECT_EQ(left, 1);
    EXPECT_EQ(right, 0);
    EXPECT_EQ(split, 1);
    // No new draw area is sent before these two ticks. The right half ages from 0 to 2 although
    // its area is still set, so only setting an area during a frame renews a half.
    gpu_vblank_tick();
    gpu_vblank_tick();
    gpu_vertical_split_debug(&split, &left, &right);
    EXPECT_EQ(left, 3);
    EXPECT_EQ(right, 2);
}

// The 1000th status read without a VBlank fakes one only with the switch
// (read once per process, so each case runs in a fresh child).
TEST(GpuCorePollHack, ThousandthStatusReadFakesAVblankOnlyWhenSwitchedOn) {
    // The threadsafe style runs the test program anew for the child. A plain fork would inherit a
    // switch value already read by an earlier test in this process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const char* value : {"1", "0", ""}) {
        const int want = value[0] == '1' ? 1 : 0;
        // Exit code 3 means bit 31 rose before the 1000th read, and 2 means that read gave the
        // wrong status bit or interrupt flag. Only 0 passes.
        EXPECT_EXIT(
            {
                setenv("PSX_POLLHACK_VBLANK", value, 1);
                gpu_init();
                i_stat = 0;
                for (int i = 0; i < 999; ++i)
                    if (gpu_read_gpustat() >> 31) std::exit(3);
                const uint32_t s = gpu_read_gpustat();
                std::exit((int)(s >> 31) == want && (int)(i_stat & 1u) == want ? 0 : 2);
            },
            ::testing::ExitedWithCode(0), "")
            << value;
    }
}

TEST_F(GpuCoreTest, Depth24ScanoutPlacesRowsAndBlanksTheRight) {
    // 24-bit, NTSC, rows 20..200: 180 rows at top 4 of a 240-row frame.
    gp1({0x08000010u, 0x07000000u | 20u | (200u << 10), 0x05000000u | 0u | (10u << 10)});
    // Each half-word holds two different bytes, and neighbours differ too: 0x0102, 0x0304 and so
    // on. A wrong byte order or start offset therefore changes the colour.
    for (int x = 0; x < 1024; ++x) vram[10 * 1024 + x] = (uint16_t)(0x0102u + x * 0x0202u);
    GpuDisplayInfo d;
    gpu_get_display_info(&d);
    // Must stop the test on failure, because the buffer below has room for exactly 240 rows of 16
    // pixels.
    ASSERT_EQ(d.output_height, 240);
    std::vector<uint32_t> out((size_t)16 * 240, 0);
    // The last argument blanks 4 of the 16 columns, leaving 0 to 11 for the picture. The result
    // counts picture rows, not the 240 rows of the frame.
    EXPECT_EQ(gpu_depth24_stage_scanout(&d, out.data(), 16, 4), 180);
    EXPECT_EQ(out[0], 0xFF000000u) << "black above the picture";
    EXPECT_EQ(out[4 * 16 + 0], 0xFF020104u) << "bytes 02 01 04 of the row";
    // Output row 4 is picture row 0, because the picture starts at top 4.
    EXPECT_EQ(out[4 * 16 + 11], gpu_display_pixel_argb(&d, 11, 0));
    EXPECT_EQ(out[4 * 16 + 12], 0xFF000000u) << "blanked on the right";
    EXPECT_EQ(gpu_depth24_stage_scanout(&d, nullptr, 16, 0), 0);
}

}  // namespace
