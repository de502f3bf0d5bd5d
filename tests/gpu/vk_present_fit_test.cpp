// The presenter's placement without a device: the aspect fit, a short CPU
// frame's rows, the wide surface's fit, where each overlay lands and how
// it is clipped; and the per-frame ring's JSON, whole records only.
#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>
#include <string>

#include "gpu/vk_perf.h"
#include "gpu/vk_present_fit.h"

namespace {

void expect_quad(const VkQuad& q, int x0, int y0, int x1, int y1)
{
    EXPECT_EQ(q.x0, x0);
    EXPECT_EQ(q.y0, y0);
    EXPECT_EQ(q.x1, x1);
    EXPECT_EQ(q.y1, y1);
}

TEST(VkPresentFit, QuadFitsTheAspect)
{
    struct Case {
        int W, H, num, den, x0, y0, x1, y1;
    } cases[] = {
        {1920, 1080, 4, 3, 240, 0, 1680, 1080}, // pillar-boxed
        {800, 800, 4, 3, 0, 100, 800, 700},     // letter-boxed
        {1280, 960, 4, 3, 0, 0, 1280, 960},     // exact
        {1920, 1080, 16, 9, 0, 0, 1920, 1080},
        {640, 480, 16, 9, 0, 60, 640, 420},
        {1920, 1080, 0, 9, 240, 0, 1680, 1080}, // a zero term is 4:3
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.W) + "x" + std::to_string(c.H) + " " + std::to_string(c.num) + ":" +
                     std::to_string(c.den));
        expect_quad(vk_quad_fit(c.W, c.H, c.num, c.den), c.x0, c.y0, c.x1, c.y1);
    }
}

TEST(VkPresentFit, ShortCpuFramesKeepTheProportionOfTwoHundredFortyLines)
{
    const VkQuad q = vk_quad_fit(1920, 1080, 4, 3);
    // 224 lines: 1008 high, centred from y = 36
    expect_quad(vk_cpu_frame_rows(q, 224), 240, 36, 1680, 1044);
    expect_quad(vk_cpu_frame_rows(q, 240), 240, 0, 1680, 1080);
    expect_quad(vk_cpu_frame_rows(q, 480), 240, 0, 1680, 1080);
    // one line is at least one pixel
    const VkQuad tiny = vk_cpu_frame_rows({0, 0, 10, 100}, 1);
    EXPECT_EQ(tiny.y1 - tiny.y0, 1);
}

TEST(VkPresentFit, WideSurfaceFitsItsMiddleAtFourThirds)
{
    // no guard columns: 4:3 of the whole width
    expect_quad(vk_wide_fit(1920, 1080, 320, 0), 240, 0, 1680, 1080);
    // 64 guard columns each side of 448: the middle 320 is 4:3, so the
    // whole is wider than 16:9 and letter-boxed, and pillar-boxed in a
    // wider window
    expect_quad(vk_wide_fit(1920, 1080, 448, 64), 0, 26, 1920, 1054);
    expect_quad(vk_wide_fit(2560, 1080, 448, 64), 272, 0, 2288, 1080);
    // guard columns eating the whole width count as none
    expect_quad(vk_wide_fit(1920, 1080, 320, 200), 240, 0, 1680, 1080);
}

TEST(VkPresentFit, OverlaysLandAndClip)
{
    struct Case {
        int kind, W, H, w, h;
        float slide;
        int x, y, cw, ch;
    } cases[] = {
        {VK_OVL_OSD, 640, 480, 100, 20, 0, 8, 8, 100, 20},
        {VK_OVL_OSD, 50, 480, 100, 20, 0, 8, 8, 42, 20},            // clipped at the right edge
        {VK_OVL_VOLUME, 640, 480, 40, 200, 0, 592, 140, 40, 200},  // right edge, centred
        {VK_OVL_VOLUME, 40, 480, 40, 200, 0, 8, 140, 32, 200},     // too narrow: x 8, 32 columns
        {VK_OVL_VOLUME, 640, 100, 40, 200, 0, 592, 8, 40, 92},     // too low: y 8
        {VK_OVL_REWIND, 640, 480, 600, 100, 0.0f, 20, 480, 0, 0},  // closed: below the image
        {VK_OVL_REWIND, 640, 480, 600, 100, 1.0f, 20, 380, 600, 100},
        {VK_OVL_REWIND, 640, 480, 600, 100, 0.5f, 20, 430, 600, 50},
        {VK_OVL_MENU, 640, 480, 320, 240, 0, 160, 120, 320, 240},
        {VK_OVL_MENU, 200, 100, 320, 240, 0, 0, 0, 200, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind) + " in " + std::to_string(c.W) + "x" + std::to_string(c.H));
        const VkOverlayRect r = vk_overlay_place(c.kind, c.W, c.H, c.w, c.h, c.slide);
        EXPECT_EQ(r.x, c.x);
        EXPECT_EQ(r.y, c.y);
        EXPECT_EQ(r.cw, c.cw);
        EXPECT_EQ(r.ch, c.ch);
    }
}

int records(const std::string& j) { return (int)std::count(j.begin(), j.end(), '{'); }

TEST(VkPerfRing, KeepsTheLastTwoHundredFiftySixFrames)
{
    vk_perf_reset();
    // room for all 256 (the inspection server's 48 KiB holds fewer)
    static char buf[131072];
    EXPECT_EQ(vk_perf_json(buf, sizeof buf, 60), 2);
    EXPECT_STREQ(buf, "[]");
    for (int i = 0; i < 300; i++) {
        vk_perf_cur()->blit = (uint32_t)i;
        vk_perf_commit();
    }
    EXPECT_EQ(vk_perf_cur()->blit, 0u) << "the frame in progress starts empty";
    EXPECT_EQ(vk_perf_json(buf, sizeof buf, 0), 2);
    EXPECT_STREQ(buf, "[]");
    const int n = vk_perf_json(buf, sizeof buf, 1000);
    std::string j(buf);
    EXPECT_EQ((int)j.size(), n);
    EXPECT_EQ(records(j), 256);
    EXPECT_EQ(j.rfind("[{\"f\":44,\"qpc\":", 0), 0u) << j.substr(0, 40);
    EXPECT_NE(j.find("\"blit\":44,"), std::string::npos);
    EXPECT_NE(j.find("{\"f\":299,"), std::string::npos);
    EXPECT_EQ(j.back(), ']');
    // the default count: the last 60, oldest first
    vk_perf_json(buf, sizeof buf, 60);
    j = buf;
    EXPECT_EQ(records(j), 60);
    EXPECT_EQ(j.rfind("[{\"f\":240,", 0), 0u);
}

TEST(VkPerfRing, SmallBuffersGetWholeRecordsOnly)
{
    vk_perf_reset();
    for (int i = 0; i < 20; i++) vk_perf_commit();
    for (size_t size : {3u, 100u, 256u, 300u, 700u, 1500u, 4096u}) {
        SCOPED_TRACE(size);
        char buf[4096 + 16];
        memset(buf, '#', sizeof buf);
        const int n = vk_perf_json(buf, size, 20);
        ASSERT_GE(n, 2);
        EXPECT_LT((size_t)n, size) << "the terminator fits";
        EXPECT_EQ(buf[n], '\0');
        EXPECT_EQ(buf[size], '#') << "written past the buffer";
        const std::string j(buf, (size_t)n);
        EXPECT_EQ(j.front(), '[');
        EXPECT_EQ(j.back(), ']');
        // every record is closed, and 256 bytes stay free
        EXPECT_EQ(std::count(j.begin(), j.end(), '{'), std::count(j.begin(), j.end(), '}'));
        if (records(j)) EXPECT_LE((size_t)n, size - 256 + 1);
    }
    char one[2];
    EXPECT_EQ(vk_perf_json(one, sizeof one, 20), 0) << "no room for []";
}

} // namespace
