// VRAM access and display read-out of the software back end, its
// state-setting operations and internal scale, and the dirty rows its write
// paths mark.
#include "gpu/gpu_vram.h"
#include "gpu/gpu_vram_dirty.h"
#include "gpu/sw_internal.h"
#include "gpu/sw_renderer.h"
#include "sw_test_support.h"

using namespace swtest;

namespace {

// Calls the software renderer's entry points and checks what they leave behind: pixels in the
// shared vram array, fields of sw::g_sw and bits of the dirty-row mask. The SwVram tests use the
// SwTest fixture, where expect() records a wanted pixel before check_vram() compares. The SwState
// and VramDirty tests have no fixture, so the global renderer state passes from one to the next.
// That is why several begin with sw_renderer_init and end by putting back the scale, faithful
// authority, bound VRAM or tracking.
class SwVram : public SwTest {};

TEST_F(SwVram, PixelWriteWrapsAndFillsTheScaledBlock) {
    ASSERT_EQ(sw_renderer_set_scale(2), 1);
    // Coordinates wrap at 1024 by 512: 1030 becomes column 6 and 515 row 3. The read below adds a
    // whole period to each to reach the same pixel.
    sw_vram_write(1030, 515, 0x1234);
    EXPECT_EQ(vram[3 * 1024 + 6], 0x1234);
    EXPECT_EQ(sw_vram_read(6 + 1024, 3 + 512), 0x1234);
    const uint16_t* hr = sw::g_sw.hr;
    // At scale 2 pixel (6, 3) owns columns 12-13 and rows 6-7 of the 2048-wide buffer. The scan
    // takes in a ring one pixel wide around that block, so a write that spills over fails too.
    for (int y = 5; y < 9; ++y)
        for (int x = 11; x < 15; ++x)
            EXPECT_EQ(hr[y * 2048 + x], (y >= 6 && y <= 7 && x >= 12 && x <= 13) ? 0x1234 : 0)
                << x << "," << y;
}

TEST_F(SwVram, UploadWrapsAndMarksRows) {
    // Switching tracking on can itself mark rows, so the clear has to follow it to start from an
    // empty mask.
    gpu_vram_dirty_set_tracking(1);
    gpu_vram_dirty_clear();
    const uint16_t px[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // The 4 by 2 block crosses both edges. Its columns are 1022, 1023, 0, 1 and its rows 511 and
    // 0, while the source stays tightly packed: px[4 + j] is the second row.
    sw_vram_transfer_in(1022, 511, 4, 2, px);
    const int cols[4] = {1022, 1023, 0, 1};
    for (int j = 0; j < 4; ++j) {
        expect(cols[j], 511, px[j]);
        expect(cols[j], 0, px[4 + j]);
    }
    check_vram("upload_wrap");
    EXPECT_EQ(gpu_vram_dirty_row_count(), 2);
    // Each mask word holds 64 rows, lowest row in bit 0, so row 511 is bit 63 of word 7 and row 0
    // is bit 0 of word 0.
    EXPECT_EQ(gpu_vram_dirty_mask()[7] >> 63, 1u);
    EXPECT_EQ(gpu_vram_dirty_mask()[0] & 1, 1u);

    uint16_t out[4] = {};
    // Columns 1023 and 0 are the second and third of the uploaded ones, hence 2, 3 from the first
    // row and 6, 7 from the second.
    sw_vram_transfer_out(1023, 511, 2, 2, out);
    EXPECT_EQ(out[0], 2);
    EXPECT_EQ(out[1], 3);
    EXPECT_EQ(out[2], 6);
    EXPECT_EQ(out[3], 7);
    sw_vram_transfer_in(0, 0, 4, 2, nullptr);  // no source: nothing
    sw_vram_transfer_out(0, 0, 4, 2, nullptr);
    check_vram("upload_null");
}

// The GP0 packet entries of both textured kinds mark the rows they draw
// while tracking is on, and none while it is off.
TEST_F(SwVram, PacketTrianglesMarkTheirRowsWhileTracking) {
    // The low bits count 64-column steps, so 8 gives column 512.
    const int page15 = 8 | (2 << 7);  // x 512, 15-bit
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) vram[y * 1024 + 512 + x] = 0x1234;
    for (const bool shaded : {false, true})
        for (const int tracking : {0, 1}) {
            gpu_vram_dirty_set_tracking(tracking);
            gpu_vram_dirty_clear();
            // Zeroed on each pass, otherwise the texel left by the previous draw would satisfy the
            // check below.
            vram[20 * 1024 + 10] = 0;
            // rows 20..26, at most eight columns: the narrow blocks' kind
            const GrPacketTriangle p = gr_packet_record(gr_textured_record(
                10, 20, 0, 0, 0x808080, 17, 20, 7, 0, 0x808080, 10, 27, 0, 7, 0x808080, 0, 0, page15, 0));
            if (shaded)
                sw_packet_shaded_textured_triangle(&p, 0, 0);
            else
                sw_packet_textured_triangle(&p, 0x808080, 0, 0, 0);
            EXPECT_EQ(vram[20 * 1024 + 10], 0x1234) << shaded << tracking;
            // The vertex at y 27 is exclusive: rows 20 to 26 are seven bits, 0x7F, shifted up by
            // 20.
            EXPECT_EQ(gpu_vram_dirty_mask()[0], tracking ? 0x7Full << 20 : 0u) << shaded << tracking;
        }
}

TEST_F(SwVram, WholeVramUploadExpandsIntoTheScaledBuffer) {
    ASSERT_EQ(sw_renderer_set_scale(3), 1);
    std::vector<uint16_t> img(1024 * 512);
    // Bits 16 to 31 of a multiplicative hash give neighbouring pixels different values, so a
    // misplaced row or column shows up.
    for (size_t i = 0; i < img.size(); ++i) img[i] = (uint16_t)(i * 2654435761u >> 16);
    sw_vram_transfer_in(0, 0, 1024, 512, img.data());
    EXPECT_EQ(fnv1a64(vram, img.size()), fnv1a64(img.data(), img.size()));
    const uint16_t* hr = sw::g_sw.hr;
    // Mismatches are counted rather than expected one by one: 3072 * 1536 is over 4.7 million
    // pixels, and a broken expansion would flood the log.
    size_t bad = 0;
    for (int y = 0; y < 1536; ++y)
        for (int x = 0; x < 3072; ++x) bad += hr[(size_t)y * 3072 + x] != img[(y / 3) * 1024 + x / 3];
    EXPECT_EQ(bad, 0u);
    // A smaller upload refreshes only the blocks of its own pixels.
    const uint16_t one = 0x7777;
    sw_vram_transfer_in(10, 10, 1, 1, &one);
    // Pixel (10, 10) covers 30 to 32 on both axes at scale 3, so these are its opposite corners;
    // (33, 33) already belongs to pixel (11, 11) and keeps the first upload.
    EXPECT_EQ(hr[30 * 3072 + 30], 0x7777);
    EXPECT_EQ(hr[32 * 3072 + 32], 0x7777);
    EXPECT_EQ(hr[33 * 3072 + 33], img[11 * 1024 + 11]);
}

TEST_F(SwVram, DisplayReadOut) {
    // Red sits in the low five bits of a VRAM pixel but in bits 16-23 of the output. Five bits
    // widen to eight by repeating the top ones: 16 becomes 128 + 4 = 0x84. Bit 15 is not shown, so
    // 0x8000 reads as opaque black.
    vram[0] = 0x7FFF;
    vram[1] = 0x8000;
    vram[2] = 0x0001;
    vram[3] = rgb(0, 16, 31);
    vram[1024 + 1023] = rgb(2, 0, 0);
    uint32_t out[2][8] = {};
    // The pitch is in bytes, and the return value is the number of pixels written, 4 * 2.
    EXPECT_EQ(sw_render_display(&out[0][0], 8 * 4, 0, 0, 4, 2), 8);
    EXPECT_EQ(out[0][0], 0xFFFFFFFFu);
    EXPECT_EQ(out[0][1], 0xFF000000u);
    EXPECT_EQ(out[0][2], 0xFF080000u);
    EXPECT_EQ(out[0][3], 0xFF0084FFu);  // green 16 -> 0x84, blue 31 -> 0xFF
    EXPECT_EQ(out[0][4], 0u);           // beyond w: untouched
    EXPECT_EQ(out[1][0], 0xFF000000u);
    // Columns wrap.
    EXPECT_EQ(sw_render_display(&out[0][0], 8 * 4, 1023, 1, 2, 1), 2);
    EXPECT_EQ(out[0][0], 0xFF100000u);
    EXPECT_EQ(sw_render_display(&out[0][0], 32, 0, 0, 0, 5), 0);
}

TEST_F(SwVram, HighResolutionReadOut) {
    // Without a scaled buffer it is the native read-out.
    vram[5 * 1024 + 7] = 0x7FFF;
    uint32_t one[1];
    EXPECT_EQ(sw_render_display_hires(one, 4, 7, 5, 1, 1), 1);
    EXPECT_EQ(one[0], 0xFFFFFFFFu);

    ASSERT_EQ(sw_renderer_set_scale(2), 1);
    sw_vram_write(5, 3, rgb(31, 0, 0));  // block at rows 6-7 of the buffer
    std::vector<uint32_t> out(640 * 480, 0);
    // The area is given in native pixels but the output is scaled: 320 by 240 needs room for 640
    // by 480, or 307200 pixels. Native row 3 becomes output rows 0-1 and column 5 becomes columns
    // 10-11, so row 2 and column 9 are already outside the block.
    EXPECT_EQ(sw_render_display_hires(out.data(), 640 * 4, 0, 3, 320, 240), 307200);
    EXPECT_EQ(out[0 * 640 + 10], 0xFFFF0000u);
    EXPECT_EQ(out[1 * 640 + 11], 0xFFFF0000u);
    EXPECT_EQ(out[2 * 640 + 10], 0xFF000000u);
    EXPECT_EQ(out[0 * 640 + 9], 0xFF000000u);
}

TEST(SwState, ScaleIsClampedAndAllocatesTheBuffer) {
    // Scales are clamped to 1..4 and the call still returns 1, so the return value does not tell
    // whether the requested scale was taken; sw_renderer_scale does. At scale 1 there is no scaled
    // buffer and hr is null.
    EXPECT_EQ(sw_renderer_set_scale(0), 1);
    EXPECT_EQ(sw_renderer_scale(), 1);
    EXPECT_EQ(sw::g_sw.hr, nullptr);
    EXPECT_EQ(sw_renderer_set_scale(-3), 1);
    EXPECT_EQ(sw::g_sw.hr, nullptr);
    EXPECT_EQ(sw_renderer_set_scale(8), 1);
    EXPECT_EQ(sw_renderer_scale(), 4);
    EXPECT_EQ(sw::g_sw.hr_w, 4096);
    EXPECT_EQ(sw::g_sw.hr_h, 2048);
    ASSERT_NE(sw::g_sw.hr, nullptr);
    EXPECT_EQ(sw_renderer_set_scale(3), 1);
    uint16_t* buffer = sw::g_sw.hr;
    sw_renderer_init(vram);  // keeps scale and buffer
    EXPECT_EQ(sw_renderer_scale(), 3);
    EXPECT_EQ(sw::g_sw.hr, buffer);
    sw_renderer_set_scale(1);
    EXPECT_EQ(sw::g_sw.hr, nullptr);
    EXPECT_EQ(sw::g_sw.hr_w, 1024);
}

TEST(SwState, SettersStoreWhatTheyShould) {
    sw_renderer_init(vram);
    sw_set_faithful_authority(0);
    EXPECT_EQ(sw_set_texture_filter(2, 99), 1);
    // The setter returns the previous value. Authority only masks the filter: it reads 0 while
    // authority is on, and the stored 1 comes back once it is off.
    EXPECT_EQ(sw_set_faithful_authority(1), 0);
    EXPECT_EQ(sw_texture_filter(), 0);
    EXPECT_EQ(sw_set_faithful_authority(0), 1);
    EXPECT_EQ(sw_texture_filter(), 1);
    sw_set_texture_filter(0, 0);

    // Only the low two bits of the mode count: 6 & 3 is 2.
    sw_set_semi_transparency(1, 6);
    EXPECT_EQ(sw::g_sw.semi_trans_mode, 2);

    // Each coordinate is clamped on its own and the corners are not sorted, so the stored area can
    // be inverted, here with top 511 and bottom 0.
    sw_set_draw_area(-5, 600, 2000, -1);
    int a[4];
    sw_get_draw_area(&a[0], &a[1], &a[2], &a[3]);
    EXPECT_EQ(std::vector<int>(a, a + 4), (std::vector<int>{0, 511, 1023, 0}));

    // Four five-bit fields packed into 20 bits; all ones gives 31 in each.
    sw_set_texture_window(0xFFFFF);
    EXPECT_EQ(sw::g_sw.tw_mask_x, 31);
    EXPECT_EQ(sw::g_sw.tw_off_y, 31);
    sw_renderer_init(vram);
    EXPECT_EQ(sw::g_sw.tw_mask_x, 0);
    // 16 is the neutral factor, standing for a colour byte of 128.
    EXPECT_EQ(sw::g_sw.mod_r, 16);
    sw_get_draw_area(&a[0], &a[1], &a[2], &a[3]);
    EXPECT_EQ(std::vector<int>(a, a + 4), (std::vector<int>{0, 0, 1023, 511}));
}

TEST(SwState, ResetKeepsOnlyTheHostSettings) {
    // Every kind of drawing state and a pending hint of each sort, then
    // the reset: nothing of them may reach the next draw, while the scale,
    // its buffer and faithful authority (host settings) and the count of
    // perspective triangles stay.
    sw_renderer_init(vram);
    ASSERT_EQ(sw_renderer_set_scale(2), 1);
    uint16_t* buffer = sw::g_sw.hr;
    sw_set_semi_transparency(1, 3);
    sw_set_mask_bits(1, 1);
    sw_set_texture_window(0x12345);
    sw_set_color_modulation(0x40, 0x80, 0xC0, 1);
    sw_set_draw_area(10, 20, 30, 40);
    // Authority has to be off before the two hints are announced, since the setters do not leave a
    // hint valid while it is on.
    sw_set_faithful_authority(0);
    sw_set_precise_triangle(1, 1, 2, 3, 4, 5, 6);
    sw_set_perspective_triangle(1, 1.0f, 0.5f, 2.0f);
    // Makes sure both hints really are pending; otherwise the zeros expected after the reset would
    // prove nothing.
    ASSERT_EQ(sw::g_sw.precise_valid & sw::g_sw.perspective_valid, 1);
    sw::g_sw.faithful_authority = 1;  // the setter would drop the hints
    sw::g_sw.uv_lim[2] = 7;
    sw::palette_load(sw::tex_clut_key(16, 3), 0);
    // Taken after the set-up and just before the reset, so the later comparisons see only what
    // sw_renderer_init does.
    const uint64_t gen = sw::g_sw.tex_gen;
    const uint32_t announced = sw_perspective_triangle_count();
    sw_renderer_init(vram);
    // A default-constructed state supplies the expected uv_lim without repeating its value here.
    const sw::SwState fresh;
    EXPECT_EQ(sw::g_sw.semi_trans_enabled, 0);
    EXPECT_EQ(sw::g_sw.semi_trans_mode, 0);
    EXPECT_EQ(sw::g_sw.mask_set_bit | sw::g_sw.mask_check_bit, 0);
    EXPECT_EQ(sw::g_sw.tw_mask_x | sw::g_sw.tw_mask_y | sw::g_sw.tw_off_x | sw::g_sw.tw_off_y, 0);
    EXPECT_EQ(sw::g_sw.mod_r + sw::g_sw.mod_g + sw::g_sw.mod_b, 48);
    EXPECT_EQ(sw::g_sw.raw_texture, 0);
    EXPECT_EQ(sw::g_sw.precise_valid, 0);
    EXPECT_EQ(sw::g_sw.perspective_valid, 0);
    EXPECT_EQ(sw::g_sw.uv_lim[2], fresh.uv_lim[2]);
    EXPECT_EQ(sw::g_sw.palette.depth, -1);
    EXPECT_EQ(sw::g_sw.native.pixels, vram);
    EXPECT_EQ(sw::g_sw.native.clip_x2, 1023);
    // the texel set-up kept by textured triangles must not hold across it
    EXPECT_GT(sw::g_sw.tex_gen, gen);
    EXPECT_EQ(sw_renderer_scale(), 2);
    EXPECT_EQ(sw::g_sw.hr, buffer);
    EXPECT_EQ(sw_faithful_authority(), 1);
    EXPECT_EQ(sw_perspective_triangle_count(), announced);
    // These host settings survive sw_renderer_init, so they must be put back by hand or they would
    // reach the following tests.
    sw_set_faithful_authority(0);
    sw_renderer_set_scale(1);
    sw_renderer_init(vram);
}

TEST(SwState, PerspectiveAnnouncements) {
    sw_set_faithful_authority(0);
    // The count is a running total that a reset keeps, so the checks are relative to it.
    const uint32_t before = sw_perspective_triangle_count();
    // A zero among the three values makes the hint invalid and uncounted, though the values
    // themselves are stored.
    sw_set_perspective_triangle(1, 1.0f, 0.0f, 2.0f);
    EXPECT_EQ(sw::g_sw.perspective_valid, 0);
    EXPECT_EQ(sw::g_sw.perspective_q[2], 2.0f);
    EXPECT_EQ(sw_perspective_triangle_count(), before);
    sw_set_perspective_triangle(1, 1.0f, 0.5f, 2.0f);
    EXPECT_EQ(sw::g_sw.perspective_valid, 1);
    EXPECT_EQ(sw_perspective_triangle_count(), before + 1);
    sw_set_faithful_authority(1);
    EXPECT_EQ(sw::g_sw.perspective_valid, 0);
    // With authority on the announcement is still counted, but the hint does not become valid.
    sw_set_perspective_triangle(1, 1.0f, 0.5f, 2.0f);
    EXPECT_EQ(sw::g_sw.perspective_valid, 0);
    EXPECT_EQ(sw_perspective_triangle_count(), before + 2);
    sw_set_precise_triangle(1, 1, 2, 3, 4, 5, 6);
    EXPECT_EQ(sw::g_sw.precise_valid, 0);
    EXPECT_EQ(sw::g_sw.precise_y16[2], 6);
    sw_set_faithful_authority(0);
}

TEST(SwState, RebindDrawsIntoAnotherVram) {
    // Static because 1024 * 512 pixels of two bytes are 1 MiB, a lot for a stack; it also starts
    // out as zeros.
    static uint16_t other[1024 * 512];
    sw_renderer_init(vram);
    sw_renderer_rebind_vram(other);
    sw_fill_rect(0, 0, 1, 1, 0x1111);
    EXPECT_EQ(other[0], 0x1111);
    EXPECT_NE(vram[0], 0x1111);
    sw_renderer_rebind_vram(vram);
}

TEST(SwState, TexturedTrianglesReadTheVramBoundNow) {
    // The same page and CLUT before and after a rebind: texels come from
    // the VRAM bound at the draw, in both directions.
    static uint16_t other[1024 * 512];
    sw_renderer_init(vram);
    const int page15 = 8 | (2 << 7);  // x 512, 15-bit
    auto draw = [&] { sw_draw_textured_triangle(0, 0, 0, 0, 4, 0, 4, 0, 0, 4, 0, 4, 0, 0, page15); };
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            vram[y * 1024 + 512 + x] = 0x1234;
            other[y * 1024 + 512 + x] = 0x0567;
        }
    draw();
    EXPECT_EQ(vram[0], 0x1234);
    sw_renderer_rebind_vram(other);
    draw();
    EXPECT_EQ(other[0], 0x0567);
    sw_renderer_rebind_vram(vram);
    // Clears the result of the first draw, so that only a fresh draw from the rebound VRAM can
    // bring 0x1234 back.
    vram[0] = 0;
    draw();
    EXPECT_EQ(vram[0], 0x1234);
    // Modulation changed between two triangles of the same page.
    sw_set_color_modulation(64, 128, 128, 0);
    draw();
    // Red 64 is the factor 8 of 16: 20 becomes 10 and 0x1234 becomes 0x122A, while green and blue
    // at 128 stay.
    EXPECT_EQ(vram[1], (0x1234 & ~31) | ((0x1234 & 31) >> 1));
}

TEST(VramDirty, TrackingOffReportsEverything) {
    gpu_vram_dirty_set_tracking(0);
    // With tracking off the count says all 512 rows although the mask stays zero, so a reader must
    // not rely on the mask alone.
    EXPECT_EQ(gpu_vram_dirty_row_count(), 512);
    EXPECT_EQ(gpu_vram_dirty_any(), 1);
    gpu_vram_dirty_mark_rows(3, 2);
    EXPECT_EQ(gpu_vram_dirty_mask()[0], 0u);
    EXPECT_EQ(gpu_vram_dirty_clear(), 0);
}

TEST(VramDirty, MarksRowsWhileTracking) {
    sw_renderer_init(vram);
    gpu_vram_dirty_set_tracking(1);
    // Tracking starts with every row dirty, because writes made before it was on went unrecorded.
    EXPECT_EQ(gpu_vram_dirty_row_count(), 512);
    EXPECT_EQ(gpu_vram_dirty_clear(), 1);
    EXPECT_EQ(gpu_vram_dirty_any(), 0);
    sw_fill_rect(5, 511, 1, 1, 0);
    EXPECT_EQ(gpu_vram_dirty_row_count(), 1);
    EXPECT_EQ(gpu_vram_dirty_mask()[7], 1ull << 63);

    gpu_vram_dirty_clear();
    // A rectangle of width 0 marks nothing, even with a height of 5.
    gpu_vram_dirty_mark_rect(0, 10, 0, 5);
    EXPECT_EQ(gpu_vram_dirty_any(), 0);
    gpu_vram_dirty_mark_rows(500, 20);  // 500-511 and 0-7
    EXPECT_EQ(gpu_vram_dirty_row_count(), 20);
    EXPECT_EQ(gpu_vram_dirty_mask()[0], 0xFFull);
    // Word 7 begins at row 448, so row 500 is bit 52 and twelve bits reach row 511.
    EXPECT_EQ(gpu_vram_dirty_mask()[7], 0xFFFull << 52);

    gpu_vram_dirty_clear();
    gpu_vram_dirty_mark_rows(0, 512);
    EXPECT_EQ(gpu_vram_dirty_row_count(), 512);
    gpu_vram_dirty_clear();

    // Drawing marks the rows it writes; a copy its destination rows.
    sw_draw_flat_triangle(0, 20, 4, 20, 0, 23, 0x1F);
    sw_copy_rect(0, 20, 0, 40, 2, 1);
    sw_draw_line(0, 60, 0, 60, 0x1F);
    // Three triangle rows (20-22, as 23 is exclusive), row 40 of the copy and row 60 of the line.
    EXPECT_EQ(gpu_vram_dirty_row_count(), 5);
    EXPECT_EQ((gpu_vram_dirty_mask()[0] >> 20) & 7, 7u);
    gpu_vram_dirty_set_tracking(0);
}

TEST(VramDirty, VerifySwitchFromTheEnvironment) {
    // Read once: the first answer holds for the run.
    const char* v = getenv("PSX_NET_VRAM_DIRTY_VERIFY");
    // Unset, empty or beginning with 0 means off. The variable is then set to the opposite, which
    // must not change the answer.
    const int want = (v && v[0] && v[0] != '0') ? 1 : 0;
    EXPECT_EQ(gpu_vram_dirty_verify_enabled(), want);
    setenv("PSX_NET_VRAM_DIRTY_VERIFY", want ? "0" : "1", 1);
    EXPECT_EQ(gpu_vram_dirty_verify_enabled(), want);
}

}  // namespace
