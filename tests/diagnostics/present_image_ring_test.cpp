// The present image ring: thumbnail widths, RGBA and boxed ARGB pushes,
// wrap-around, freezing, lookups and the switch that keeps it off.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "config/psx_switches.h"
#include "diagnostics/present_image_ring.h"
#include "support/fresh_process.h"

namespace {

// A copy of one stored image. Width and height stay 0 when the frame was not found.
struct Rgb {
    std::vector<uint8_t> px;
    int w = 0, h = 0;
};

// Fetches a frame and takes over its buffer. The ring hands out memory that the caller must
// release with free, so the pixels are copied first, three bytes each with no padding between
// rows.
Rgb get(uint32_t frame) {
    Rgb r;
    uint8_t *p = nullptr;
    if (present_image_ring_get_rgb(frame, &p, &r.w, &r.h)) {
        r.px.assign(p, p + size_t(r.w) * r.h * 3);
        std::free(p);
    }
    return r;
}

// The width keeps the picture's shape at a height of 120 rows: 640 x 120 / 480 = 160. 3840 would
// give 960 and is held to 720, and a very narrow picture still gets one column. A zero side gives
// 0.
TEST(PresentImageRingTest, ThumbnailWidths) {
    EXPECT_EQ(present_image_ring_thumb_w(640, 480), 160);
    EXPECT_EQ(present_image_ring_thumb_w(3840, 480), 720);
    EXPECT_EQ(present_image_ring_thumb_w(1, 1000), 1);
    EXPECT_EQ(present_image_ring_thumb_w(0, 480), 0);
    EXPECT_EQ(present_image_ring_thumb_w(640, 0), 0);
    // 2000000000 x 120 does not fit in 32 bits, so the product has to be computed in a wider type.
    EXPECT_EQ(present_image_ring_thumb_w(2000000000, 2000000000), 120) << "no overflow";
}

TEST(PresentImageRingTest, RgbaPushConvertsAndFlips) {
    // A width of 37 is two blocks of 16 pixels and a tail of 5, so both paths of the conversion
    // run. Each row has 8 extra bytes at its end, which shifts the picture if the stride is
    // ignored. Flipping maps row 19 to 119 - 19 = 100.
    EXPECT_IN_FRESH_PROCESS({
        psx_switch_set(PSX_SW_PRESENT_IMAGE_RING, nullptr);
        const int w = 37, stride = w * 4 + 8;
        std::vector<uint8_t> img(size_t(stride) * 120, 0);
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < w; ++x) {
                uint8_t *p = &img[size_t(y) * stride + 4 * x];
                p[0] = uint8_t(y * 2);  // red follows the row
                // At most 36 x 7 = 252, so the value fits a byte and differs in every column.
                p[1] = uint8_t(x * 7);
                p[2] = 0xFF;
                p[3] = 0x55;  // ignored
            }
        present_image_ring_push(10, img.data(), w, stride, 0);
        present_image_ring_push(11, img.data(), w, stride, 1);
        const Rgb a = get(10), b = get(11);
        ASSERT_EQ(a.w, w);
        ASSERT_EQ(a.h, 120);
        // pixel (x=5, row 3): R 6 -> 6>>3<<3 = 0, G 35 -> 32, B 255 -> 248
        const uint8_t *p = &a.px[(size_t(3) * w + 5) * 3];
        EXPECT_EQ(p[0], 0);
        EXPECT_EQ(p[1], 32);
        EXPECT_EQ(p[2], 248);
        int wrong = 0;  // every pixel, in 16-pixel blocks and the tail after them
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < w; ++x) {
                const uint8_t *q = &a.px[(size_t(y) * w + x) * 3];
                // Red and blue lose their low three bits and green its low two, so 0xFF reads back
                // as 0xF8 in blue.
                wrong += q[0] != ((y * 2) & 0xF8) || q[1] != (uint8_t(x * 7) & 0xFC) || q[2] != 0xF8;
            }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(a.px[(size_t(100) * w) * 3], (200 >> 3) << 3);
        EXPECT_EQ(b.px[(size_t(19) * w) * 3], (200 >> 3) << 3) << "flipped: row 19 is source row 100";
        present_image_ring_push(12, nullptr, w, stride, 0);
        present_image_ring_push(12, img.data(), 0, stride, 0);
        present_image_ring_push(12, img.data(), 721, stride, 0);
        EXPECT_EQ(get(12).w, 0) << "refused pushes store nothing";
    });
}

TEST(PresentImageRingTest, ArgbPushAveragesBoxes) {
    // Columns alternate between pure red and pure green, and odd rows add a blue of 40. A box
    // averages red to 127, stored as 120, green to 127, stored as 124, and blue to 20, stored as
    // 16. The second image has two rows for 120, so rows 0 to 59 show the first and 60 to 119 the
    // second.
    EXPECT_IN_FRESH_PROCESS({
        // 320 x 240: boxes of 2 x 2 source pixels into a 160-wide thumbnail
        const int w = 320, h = 240;
        std::vector<uint32_t> img(size_t(w) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) img[size_t(y) * w + x] = ((x & 1) ? 0xFF00FF00u : 0xFFFF0000u) | uint32_t(y & 1) * 40u;
        present_image_ring_push_argb(5, img.data(), w, h, w);
        const Rgb r = get(5);
        ASSERT_EQ(r.w, 160);
        const uint8_t *p = &r.px[(size_t(60) * 160 + 80) * 3];
        EXPECT_EQ(p[0], (127 >> 3) << 3);  // red 255 and 0 -> 127
        EXPECT_EQ(p[1], (127 >> 2) << 2);
        EXPECT_EQ(p[2], (20 >> 3) << 3);
        // fewer source rows than thumbnail rows: each row repeats a source row
        std::vector<uint32_t> tiny = {0xFFFFFFFFu, 0xFF000000u};
        present_image_ring_push_argb(6, tiny.data(), 1, 2, 1);
        const Rgb t = get(6);
        ASSERT_EQ(t.w, 60);
        EXPECT_EQ(t.px[0], 248);
        EXPECT_EQ(t.px[size_t(119) * 60 * 3], 0);
    });
}

TEST(PresentImageRingTest, WrapFreezeAndLookups) {
    // The ring holds 600 images, so the 601st push replaces the first and the span becomes 2 to
    // 601. A frame number may occur twice, and only the sequence number tells the two apart: 602
    // is the 16-wide image and 603 the 32-wide one. The new process makes sequence numbers start
    // at 1.
    EXPECT_IN_FRESH_PROCESS({
        std::vector<uint8_t> img(720 * 4 * 120, 0x80);
        uint32_t lo = 9, hi = 9, n = 9;
        present_image_ring_span(&lo, &hi, &n);
        EXPECT_EQ(lo, 0u);
        EXPECT_EQ(n, 0u);
        for (uint32_t f = 1; f <= 601; ++f) present_image_ring_push(f, img.data(), 16, 64, 0);
        present_image_ring_span(&lo, &hi, &n);
        EXPECT_EQ(lo, 2u);
        EXPECT_EQ(hi, 601u);
        EXPECT_EQ(n, 600u);
        uint32_t slo = 0, shi = 0;
        present_image_ring_sequence_span(&slo, &shi);
        EXPECT_EQ(slo, 2u);
        EXPECT_EQ(shi, 601u);
        EXPECT_EQ(present_image_ring_set_frozen(1), 1);
        EXPECT_EQ(present_image_ring_accepting(), 0);
        present_image_ring_push(9999, img.data(), 16, 64, 0);
        present_image_ring_sequence_span(&slo, &shi);
        EXPECT_EQ(shi, 601u) << "frozen: nothing taken, no sequence number used";
        present_image_ring_set_frozen(0);
        // frame 700 twice: the entry first in slot order answers
        present_image_ring_push(700, img.data(), 16, 64, 0);  // slot 1 (sequence 602)
        present_image_ring_push(700, img.data(), 32, 128, 0); // slot 2
        EXPECT_EQ(get(700).w, 16);
        uint8_t *p = nullptr;
        int w = 0, h = 0;
        uint32_t frame = 0;
        ASSERT_EQ(present_image_ring_get_sequence_rgb(603, &p, &w, &h, &frame), 1);
        std::free(p);
        EXPECT_EQ(w, 32);
        EXPECT_EQ(frame, 700u);
        EXPECT_EQ(present_image_ring_get_sequence_rgb(1, &p, &w, &h, &frame), 0) << "overwritten";
        EXPECT_EQ(present_image_ring_get_rgb(700, nullptr, &w, &h), 0);
    });
}

TEST(PresentImageRingTest, SwitchedOffNothingIsAllocatedOrFound) {
    // The switch is set before the first push. That push is then ignored, and a span request
    // accepts null for the bounds the caller does not need.
    EXPECT_IN_FRESH_PROCESS({
        psx_switch_set(PSX_SW_PRESENT_IMAGE_RING, "0");
        std::vector<uint8_t> img(16 * 4 * 120, 1);
        EXPECT_EQ(present_image_ring_accepting(), 0);
        present_image_ring_push(1, img.data(), 16, 64, 0);
        EXPECT_EQ(get(1).w, 0);
        uint32_t n = 9;
        present_image_ring_span(nullptr, nullptr, &n);
        EXPECT_EQ(n, 0u);
    });
}

}  // namespace
