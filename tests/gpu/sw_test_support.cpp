// Test support of the software back-end tests (see sw_test_support.h).
#include "sw_test_support.h"

#include <stb/stb_image_write.h>
#include <string.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "gpu/gpu_vram.h"
#include "gpu/gpu_vram_dirty.h"
#include "gpu/sw_internal.h"
#include "gpu/sw_renderer.h"

namespace swtest {

// Gives each test a known VRAM and renderer state, keeps a hand-built expected copy beside it and
// compares the two. SetUp clears vram and copies it into expected_; the test then draws into vram,
// marks the pixels it expects through the expect helpers, and calls check_vram. Matching hashes
// end the check at once, and only a mismatch pays for the pixel scan and the two PNG crops.
// Calling fill_vram recopies all of expected_, so marks made before it are lost.
uint64_t fnv1a64(const uint16_t* pixels, size_t count) {
    uint64_t h = 0xCBF29CE484222325ull;
    for (size_t i = 0; i < count; ++i) {
        h = (h ^ (pixels[i] & 0xFF)) * 0x100000001B3ull;
        h = (h ^ (pixels[i] >> 8)) * 0x100000001B3ull;
    }
    return h;
}

std::string dump_png(const std::string& name, const uint16_t* pixels, int w, int h, int stride) {
    std::filesystem::create_directories("gpu_failures");
    std::vector<uint8_t> rgb8((size_t)w * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint16_t p = pixels[(size_t)y * stride + x];
            uint8_t* o = &rgb8[((size_t)y * w + x) * 3];
            // Repeats the top bits of each 5-bit channel in the low ones, so 31 becomes 248 | 7 =
            // 255 and 16 becomes 128 | 4 = 132. Bit 15 is dropped, so pixels that differ only
            // there look alike in the pictures.
            o[0] = (uint8_t)(((p & 31) << 3) | ((p & 31) >> 2));
            o[1] = (uint8_t)((((p >> 5) & 31) << 3) | (((p >> 5) & 31) >> 2));
            o[2] = (uint8_t)((((p >> 10) & 31) << 3) | (((p >> 10) & 31) >> 2));
        }
    const std::string path = "gpu_failures/" + name + ".png";
    stbi_write_png(path.c_str(), w, h, 3, rgb8.data(), w * 3);
    return path;
}

void SwTest::SetUp() {
    gpu_vram_dirty_set_tracking(0);
    sw_renderer_set_scale(1);
    sw_wide_configure(0, 0);
    sw_wide_set_view(0, 0, 0, 0);
    sw_set_faithful_authority(0);
    sw_set_precise_triangle(0, 0, 0, 0, 0, 0, 0);
    sw_set_perspective_triangle(0, 0.0f, 0.0f, 0.0f);
    fill_vram(0);
    sw_renderer_init(vram);
    sw::g_sw.uv_lim[0] = 0;
    sw::g_sw.uv_lim[1] = 0;
    sw::g_sw.uv_lim[2] = 255;
    sw::g_sw.uv_lim[3] = 255;
    // Taken again after sw_renderer_init, so the expectation starts from what vram holds at that
    // point.
    expected_.assign(vram, vram + 1024 * 512);
}

void SwTest::TearDown() {
    // This state lives outside the fixture object and would otherwise carry over into whatever
    // runs next.
    sw_renderer_set_scale(1);
    sw_wide_configure(0, 0);
}

void SwTest::fill_vram(uint16_t value) {
    std::fill(vram, vram + 1024 * 512, value);
    expected_.assign(vram, vram + 1024 * 512);
}

void SwTest::expect(int x, int y, uint16_t value) {
    // Coordinates wrap as the masks have it: x 1030 marks column 6, y -1 marks row 511.
    expected_[(size_t)(y & 511) * 1024 + (x & 1023)] = value;
}

void SwTest::expect_picture(int x, int y, std::initializer_list<const char*> rows,
                            const std::map<char, uint16_t>& legend) {
    int r = 0;
    for (const char* row : rows) {
        for (int c = 0; row[c]; ++c) {
            if (row[c] == '.') continue;
            auto it = legend.find(row[c]);
            // A fatal assertion returns from this function only; the caller goes on, with the
            // pixels before the unknown character already marked.
            ASSERT_NE(it, legend.end()) << "no legend entry for '" << row[c] << "'";
            expect(x + c, y + r, it->second);
        }
        ++r;
    }
}

void SwTest::expect_box(int x, int y, int w, int h, uint16_t value) {
    for (int i = 0; i < h; ++i)
        for (int j = 0; j < w; ++j) expect(x + j, y + i, value);
}

void SwTest::check_vram(const std::string& name) {
    const uint64_t got = fnv1a64(vram, 1024 * 512);
    const uint64_t want = fnv1a64(expected_.data(), 1024 * 512);
    if (got == want) return;
    // Where they differ, for the message and the crop of the pictures.
    int x0 = 1024, y0 = 512, x1 = -1, y1 = -1, count = 0;
    std::ostringstream first;
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 1024; ++x) {
            const uint16_t a = vram[y * 1024 + x], e = expected_[(size_t)y * 1024 + x];
            if (a == e) continue;
            if (count < 8)
                first << " (" << x << "," << y << ") got 0x" << std::hex << a << " want 0x" << e
                      << std::dec;
            ++count;
            x0 = std::min(x0, x);
            y0 = std::min(y0, y);
            x1 = std::max(x1, x);
            y1 = std::max(y1, y);
        }
    // Unequal hashes mean at least one pixel differed, so the box is not empty here. A lone
    // difference at (2, 100) gives columns 0..6 and rows 96..104, a 7 by 9 crop.
    x0 = std::max(0, x0 - 4);
    y0 = std::max(0, y0 - 4);
    x1 = std::min(1023, x1 + 4);
    y1 = std::min(511, y1 + 4);
    const int w = x1 - x0 + 1, h = y1 - y0 + 1;
    const std::string a = dump_png(name + "_actual", vram + y0 * 1024 + x0, w, h, 1024);
    const std::string e = dump_png(name + "_expected", expected_.data() + y0 * 1024 + x0, w, h, 1024);
    // Non-fatal, so the test continues after the report.
    ADD_FAILURE() << name << ": VRAM hash 0x" << std::hex << got << " expected 0x" << want
                  << std::dec << ", " << count << " pixels differ in box (" << x0 << "," << y0
                  << ")-(" << x1 << "," << y1 << "):" << first.str() << "; pictures " << a
                  << " and " << e;
}

}  // namespace swtest
