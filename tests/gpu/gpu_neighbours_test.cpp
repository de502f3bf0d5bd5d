// The GPU core's neighbour rows: the console's polygon size limit holds
// with the neutral widescreen row, and a widescreen row can only keep a
// triangle the limit would drop, never drop one it keeps.
#include <gtest/gtest.h>

#include "gpu/gpu_neighbours.h"

namespace {

int s_keep;
int s_asked;
int keep(const int32_t*, const int32_t*, int, int)
{
    ++s_asked;
    return s_keep;
}

struct SizeCase {
    const char* name;
    int32_t xs[4], ys[4];
    int a, b;
    int rejected;
};

const SizeCase kCases[] = {
    {"small", {0, 10, 0, 0}, {0, 0, 10, 0}, 0, 2, 0},
    {"x span 1023", {0, 1023, 0, 0}, {0, 0, 10, 0}, 0, 2, 0},
    {"x span 1024", {0, 1024, 0, 0}, {0, 0, 10, 0}, 0, 2, 1},
    {"y span 511", {0, 0, 5, 0}, {0, 0, 511, 0}, 0, 2, 0},
    {"y span 512", {0, 0, 5, 0}, {-256, 0, 256, 0}, 0, 2, 1},
    {"second triangle of a quad", {0, 10, 0, -1100}, {0, 0, 10, 0}, 2, 3, 1},
    {"vertex 3 outside the first triangle", {0, 10, 0, -1100}, {0, 0, 10, 0}, 0, 2, 0},
};

TEST(GpuNeighbours, SizeLimitIsTheConsolesWithoutWidescreen)
{
    gpu_reset_neighbour_hooks();
    for (const SizeCase& c : kCases)
        EXPECT_EQ(gpu_triangle_rejected(c.xs, c.ys, c.a, c.b), c.rejected) << c.name;
}

TEST(GpuNeighbours, WidescreenRowMayOnlyKeepOversizedTriangles)
{
    GpuWsHooks row = *gpu_ws_hooks_neutral();
    row.keep_oversized_triangle = keep;
    gpu_set_ws_hooks(&row);
    for (const int k : {0, 1}) {
        s_keep = k;
        for (const SizeCase& c : kCases) {
            s_asked = 0;
            EXPECT_EQ(gpu_triangle_rejected(c.xs, c.ys, c.a, c.b), c.rejected && !k) << c.name;
            EXPECT_EQ(s_asked, c.rejected) << c.name << ": asked only about triangles the limit drops";
        }
    }
    gpu_reset_neighbour_hooks();
}

} // namespace
