// The UI test script's PNG writer turns GL's bottom-first rows into a
// picture whose first row is the window's top, without alpha.
#include <stdint.h>
#include <stdlib.h>

#include <gtest/gtest.h>

#include "launcher/launcher_capture_png.h"
#include "support/temp_dir.h"

extern "C" unsigned char* stbi_load(const char* filename, int* x, int* y, int* comp, int req_comp);
extern "C" void stbi_image_free(void* p);

namespace {

TEST(CapturePng, StoresTheWindowsTopRowFirstAsRgb)
{
    psxtest::TempDir dir("capture");
    // GL's order: the bottom row (red, green) first, then the top row (blue, white)
    uint8_t px[] = {255, 0, 0, 9, 0, 255, 0, 9, 0, 0, 255, 9, 255, 255, 255, 9};
    const std::string path = dir.str("s.png");
    ASSERT_EQ(launcher_write_gl_rows_png(path.c_str(), px, 2, 2), 1);
    int w = 0, h = 0, comp = 0;
    unsigned char* img = stbi_load(path.c_str(), &w, &h, &comp, 0);
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(comp, 3);
    const uint8_t want[] = {0, 0, 255, 255, 255, 255, 255, 0, 0, 0, 255, 0};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(img[i], want[i]) << "byte " << i;
    stbi_image_free(img);
}

TEST(CapturePng, RefusesEmptySizesAndUnwritablePaths)
{
    uint8_t px[4] = {};
    EXPECT_EQ(launcher_capture_png("x.png", 0, 4), 0);
    EXPECT_EQ(launcher_write_gl_rows_png("/nonexistent-folder/s.png", px, 1, 1), 0);
}

} // namespace
