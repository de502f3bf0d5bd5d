// The texel bounds a textured primitive clamps its texels to: the far end
// of a coordinate that runs along one screen axis is left out, a range
// that crosses a page edge takes the whole page.
#include <gtest/gtest.h>

#include "gpu/vk_texel_bounds.h"

namespace {

// Runs tables of worked cases through the rectangle and triangle bounds functions and compares the
// four inclusive limits one by one. A rectangle passes a start and an end for each coordinate, a
// triangle passes three vertices and a perspective flag. The tests share no state, so a new case
// is just another table row.
TEST(VkTexelBounds, Rectangles)
{
    struct Case {
        const char* what;
        int u0, u1, v0, v1;
        VkTexBounds want;
    };
    // The start texel is kept and the end left out in either direction: 10 to 26 gives 10..25,
    // while 30 to 14 gives 15..30. Equal ends, as in v 5 to 5, still cover one texel.
    const Case cases[] = {
        {"u from 10, 16 wide", 10, 26, 0, 8, {10, 0, 25, 7}},
        {"mirrored from 30 to 14", 30, 14, 5, 5, {15, 5, 30, 5}},
        {"from 250, 16 wide, past the page", 250, 266, 0, 1, {0, 0, 255, 0}},
        {"the whole page", 0, 256, 255, 0, {0, 1, 255, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const VkTexBounds b = vk_rect_texel_bounds(c.u0, c.u1, c.v0, c.v1);
        EXPECT_EQ(b.u_min, c.want.u_min);
        EXPECT_EQ(b.u_max, c.want.u_max);
        EXPECT_EQ(b.v_min, c.want.v_min);
        EXPECT_EQ(b.v_max, c.want.v_max);
    }
}

TEST(VkTexelBounds, Triangles)
{
    struct Case {
        const char* what;
        float x[3], y[3];
        int u[3], v[3];
        bool perspective;
        VkTexBounds want;
    };
    // Narrowing needs a coordinate that follows a single screen axis, no perspective and a
    // triangle with area. Where one of these fails, the plain minimum and maximum of the vertices
    // stand, so u 0..16 stays 0..16 instead of 0..15.
    const Case cases[] = {
        {"u along x only, increasing", {0, 16, 0}, {0, 0, 16}, {0, 16, 0}, {0, 0, 0}, false, {0, 0, 15, 0}},
        {"the same with perspective", {0, 16, 0}, {0, 0, 16}, {0, 16, 0}, {0, 0, 0}, true, {0, 0, 16, 0}},
        {"u along x only, decreasing", {0, 16, 0}, {0, 0, 16}, {16, 0, 16}, {0, 0, 0}, false, {1, 0, 16, 0}},
        {"v along y, vertices in the other winding", {0, 0, 16}, {0, 16, 0}, {0, 0, 0}, {0, 16, 0}, false,
         {0, 0, 0, 15}},
        {"u along both axes is not narrowed", {0, 16, 0}, {0, 0, 16}, {0, 16, 16}, {0, 0, 0}, false, {0, 0, 16, 0}},
        {"a line of vertices is not narrowed", {0, 8, 16}, {0, 8, 16}, {0, 8, 16}, {0, 0, 0}, false,
         {0, 0, 16, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const VkTexBounds b = vk_triangle_texel_bounds(c.x, c.y, c.u, c.v, c.perspective);
        EXPECT_EQ(b.u_min, c.want.u_min);
        EXPECT_EQ(b.u_max, c.want.u_max);
        EXPECT_EQ(b.v_min, c.want.v_min);
        EXPECT_EQ(b.v_max, c.want.v_max);
    }
}

} // namespace
