// The GPU core's neighbour rows: the console's polygon size limit holds
// with the neutral widescreen row, and a widescreen row can only keep a
// triangle the limit would drop, never drop one it keeps.
#include <gtest/gtest.h>

#include <vector>

#include "gpu/gpu_core.h"
#include "gpu/gpu_internal.h"
#include "gpu/gpu_mod_packets.h"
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

// The mod packet row names bank 3 for every packet and records what it saw.
std::vector<uint32_t> s_bank_sources;
int bank_three(uint32_t source, const uint32_t* words, int count)
{
    s_bank_sources.push_back(source);
    EXPECT_EQ(count, 9);
    EXPECT_EQ(words[0] >> 24, 0x34u);
    return 3;
}
int no_precision(uint32_t, float*, float*) { return 0; }

// How a packet reaches the GPU: as one run (a linked-list node), word by
// word, or word by word the general way (the fast path off, as widescreen
// work would have it).
enum class Route { run, words, general };

// Pixels a packet changed in the 64 x 64 corner, drawn at source 0x1000.
int changed(const std::vector<uint32_t>& packet, Route route = Route::run)
{
    gpu_init();
    uint16_t* v = gpu_get_vram();
    for (int i = 0; i < 64 * 1024; i++) v[i] = (uint16_t)(0x4210 + i % 977);
    const uint32_t setup[3] = {0xE3000000u, 0xE4000000u | (511u << 10) | 1023u, 0xE5000000u};
    gpu_write_gp0_words(setup, 3, 0xFFFFFFFFu);
    gpu::gp0_set_fast_path(route == Route::general ? 0 : 1);
    if (route == Route::run) {
        gpu_write_gp0_words(packet.data(), (uint32_t)packet.size(), 0x1000u);
    } else {
        for (size_t i = 0; i < packet.size(); i++) {
            gpu_set_gp0_source(0x1000u + 4u * (uint32_t)i);
            gpu_write_gp0(packet[i]);
        }
    }
    gpu::gp0_set_fast_path(1);
    int n = 0;
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++) n += v[y * 1024 + x] != (uint16_t)(0x4210 + (y * 1024 + x) % 977);
    return n;
}

// Only shaded textured triangles read from the mods' packet range are asked
// about; a named bank is dropped without OpenGL.
TEST(GpuNeighbours, ModPacketRowIsAskedAboutShadedTexturedTrianglesFromItsRange)
{
    const GpuModPacketHooks row = {bank_three, no_precision};
    gpu_set_mod_packet_hooks(&row);
    const std::vector<uint32_t> tri = {0x34808080u, 0x00000000u, 0x0000u, 0x00808080u, 0x00000030u,
                                       0x01000000u | 0x3F00u, 0x00808080u, 0x00300000u, 0x3F3Fu};
    const std::vector<uint32_t> quad = {0x3C808080u, 0x00000000u, 0x0000u,  0x00808080u, 0x00000030u,
                                        0x01000000u | 0x3F00u, 0x00808080u, 0x00300000u, 0x3F3Fu,
                                        0x00808080u, 0x00300030u, 0x3F3Fu};
    const std::vector<uint32_t> textured = {0x24808080u, 0x00000000u, 0x0000u, 0x00000030u, 0x01000000u | 0x3F00u,
                                            0x00300000u, 0x3F3Fu};
    struct Case {
        const char* name;
        uint32_t base, size; // the packets come from 0x1000
        const std::vector<uint32_t>* packet;
        size_t asked;
        bool drawn;
    } cases[] = {{"triangle, no range", 0, 0, &tri, 0, true},
                 {"triangle in the range", 0x80000FF0u, 0x100, &tri, 1, false},
                 {"triangle at the range's start", 0x1000, 36, &tri, 1, false},
                 {"triangle before the range", 0x1004, 36, &tri, 0, true},
                 {"triangle after the range", 0xFDC, 36, &tri, 0, true},
                 {"quad in the range", 0x1000, 48, &quad, 0, true},
                 {"flat-shaded textured triangle in the range", 0x1000, 36, &textured, 0, true}};
    for (Route route : {Route::run, Route::words, Route::general}) {
        const char* way = route == Route::run ? "run" : route == Route::words ? "words" : "general";
        for (const Case& c : cases) {
            gpu_mod_packets_set_range(c.base, c.size);
            s_bank_sources.clear();
            const int n = changed(*c.packet, route);
            EXPECT_EQ(s_bank_sources.size(), c.asked) << way << ": " << c.name;
            EXPECT_EQ(n > 300, c.drawn) << way << ": " << c.name << ": " << n << " pixels";
            if (c.asked) EXPECT_EQ(s_bank_sources[0], 0x1000u) << way << ": " << c.name;
        }
        // and once the range is gone, the triangle is the console's again
        gpu_mod_packets_set_range(0, 0);
        s_bank_sources.clear();
        EXPECT_GT(changed(tri, route), 300) << way;
        EXPECT_TRUE(s_bank_sources.empty()) << way;
    }
    gpu_mod_packets_set_range(0, 0);
    gpu_set_mod_packet_hooks(nullptr);
}

} // namespace
