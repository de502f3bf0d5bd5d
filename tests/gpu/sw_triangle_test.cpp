// Software triangles against hand-checked scenes: the fill rule, degenerate
// and oversized primitives, Gouraud interpolation, texturing through the
// page and CLUT, perspective weights, and the one-shot hints.
#include "gpu/gpu_vram.h"
#include "gpu/sw_internal.h"
#include "gpu/sw_renderer.h"
#include "sw_test_support.h"

using namespace swtest;

namespace {

const uint16_t A = rgb(31, 0, 0);
const uint16_t B = rgb(0, 31, 0);

class SwTriangle : public SwTest {};

TEST_F(SwTriangle, TopLeftRuleLeavesBottomRowAndRightEnd) {
    sw_draw_flat_triangle(0, 0, 4, 0, 0, 4, A);
    expect_picture(0, 0, {"AAAA", "AAA", "AA", "A"}, {{'A', A}});
    check_vram("tri_top_left");
}

TEST_F(SwTriangle, FractionalEdgesRoundUp) {
    // Edges at x = 2.5y and 10 - 2.5y: a span starts or ends at the first
    // column at or right of the edge.
    sw_draw_flat_triangle(0, 0, 5, 2, 0, 4, A);
    expect_picture(0, 0, {"", "AAA", "AAAAA", "AAA"}, {{'A', A}});
    // Right edge at x = 2.25y: ends at columns 3, 5 and 7 (2.25 rounds up).
    sw_draw_flat_triangle(20, 0, 29, 4, 20, 4, A);
    expect_picture(20, 0, {"", "AAA", "AAAAA", "AAAAAAA"}, {{'A', A}});
    // Left edge at x = 10 - 2.25y: starts at columns 8, 6 and 4.
    sw_draw_flat_triangle(40, 0, 31, 4, 40, 4, A);
    expect_picture(30, 0, {"", "........AA", "......AAAA", "....AAAAAA"}, {{'A', A}});
    check_vram("tri_fractional");
}

TEST_F(SwTriangle, SharedEdgeNeitherOverlapsNorLeavesGap) {
    // Additive blending: a pixel drawn twice would come out brighter.
    sw_set_semi_transparency(1, 1);
    const uint16_t one = rgb(1, 1, 1);
    sw_draw_flat_triangle(0, 0, 10, 0, 0, 10, one);
    sw_draw_flat_triangle(10, 0, 0, 10, 10, 10, one);
    expect_box(0, 0, 10, 10, one);
    check_vram("tri_shared_edge");
}

TEST_F(SwTriangle, VertexOrderDoesNotMatter) {
    const int xs[3] = {3, 17, 9}, ys[3] = {2, 7, 15};
    sw_draw_flat_triangle(xs[0], ys[0], xs[1], ys[1], xs[2], ys[2], A);
    std::vector<uint16_t> first(vram, vram + 1024 * 32);
    const int orders[5][3] = {{0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    for (const auto& o : orders) {
        fill_vram(0);
        sw_draw_flat_triangle(xs[o[0]], ys[o[0]], xs[o[1]], ys[o[1]], xs[o[2]], ys[o[2]], A);
        EXPECT_EQ(fnv1a64(vram, 1024 * 32), fnv1a64(first.data(), 1024 * 32))
            << o[0] << o[1] << o[2];
    }
}

TEST_F(SwTriangle, DegenerateTrianglesDrawNothing) {
    sw_draw_flat_triangle(0, 0, 1, 0, 0, 0, A);    // zero height
    sw_draw_flat_triangle(0, 0, 2, 2, 4, 4, A);    // collinear
    sw_draw_flat_triangle(5, 5, 5, 5, 5, 5, A);    // a point
    sw_draw_gouraud_triangle(0, 9, A, 7, 9, B, 3, 9, A);
    check_vram("tri_degenerate");
}

TEST_F(SwTriangle, OversizedTriangleIsClippedToTheDrawArea) {
    sw_set_draw_area(10, 10, 20, 20);
    sw_draw_flat_triangle(-3000, -3000, 9000, -3000, -3000, 9000, A);
    expect_box(10, 10, 11, 11, A);
    check_vram("tri_oversized_clip");

    sw_set_draw_area(0, 0, 1023, 511);
    sw_draw_flat_triangle(-5000, -5000, 9000, -5000, -5000, 9000, B);
    expect_box(0, 0, 1024, 512, B);
    check_vram("tri_oversized_full");
}

TEST_F(SwTriangle, TallEdgeSlopeRoundsAwayFromZero) {
    // Right edge (0,-4097) -> (2,4097) crosses row 0 at exactly x = 1. Its
    // 32.32 slope rounded away from zero puts the sum 3841 units past 1,
    // beyond the 2048-unit allowance: row 0 ends after column 1, not 0.
    sw_draw_flat_triangle(0, -4097, 2, 4097, -100, 4097, A);
    EXPECT_EQ(vram[0], A);
    EXPECT_EQ(vram[1], A);
    EXPECT_EQ(vram[2], 0);
}

// Expected 5-bit channels of a picture at (0, 0), one row of numbers per
// VRAM row; -1 leaves the pixel untouched.
using Channel = std::vector<std::vector<int>>;

struct GouraudCase {
    const char* name;
    int xs[3], ys[3];
    uint32_t cs[3];
    Channel red, green, blue;  // an empty channel is 0 wherever red is drawn
};

// Colour as the console computes it: per 8-bit channel a plane with 20.12
// gradients (4096 times the exact gradient, truncated toward zero) taken
// from the first vertex, plus 2048, >> 12, clamped, then >> 3.
const GouraudCase kGouraudCases[] = {
    // Red 0 at (0,0) and (0,4), 255 at (4,0): area 16, d/dx = 4096 * 1020 / 16
    // = 261120 exactly (63.75 per pixel), d/dy = 0. Column x: (2048 + 261120 x)
    // >> 12 = 0, 64, 128, 191 -> 0, 8, 16, 23. Truncating 5-bit steps gave 0, 7, 15, 23.
    {"red ramp", {0, 4, 0}, {0, 0, 4}, {0x000000, 0x0000FF, 0x000000},
     {{0, 8, 16, 23}, {0, 8, 16}, {0, 8}, {0}}, {}, {}},
    // All three channels over a slanted triangle whose top row is empty.
    {"three channels", {1, 6, 0}, {0, 3, 5}, {0x2800FF, 0x288000, 0xC8FF3C},
     {{}, {-1, 26, 23}, {-1, 20, 17, 14, 11}, {-1, 15, 12, 9, 6, 3}, {-1, 9, 6}},
     {{}, {-1, 6, 5}, {-1, 12, 12, 11, 10}, {-1, 18, 18, 17, 17, 16}, {-1, 25, 24}},
     {{}, {-1, 8, 6}, {-1, 12, 10, 7, 5}, {-1, 15, 13, 11, 9, 7}, {-1, 19, 17}}},
    // At (1,2) the exact red is 191.5. From (0,0): area -30, gradients
    // trunc(-52019.2) = -52019 and trunc(-104038.4) = -104038, so
    // 1044480 + 2048 - 52019 - 208076 = 786433 -> 192 -> 24.
    {"a tie rounded from the first vertex", {0, 0, 6}, {0, 5, 2}, {0x0000FF, 0x000080, 0x000080},
     {{}, {28, 27, 25}, {25, 24, 22, 20, 19, 17}, {22, 20, 19, 17}, {19, 17}}, {}, {}},
    // The same triangle from (0,5): the truncations fall the other way and
    // (1,2) comes out 191 -> 23.
    {"the same tie from another first vertex", {0, 6, 0}, {5, 2, 0}, {0x000080, 0x000080, 0x0000FF},
     {{}, {28, 27, 25}, {25, 23, 22, 20, 19, 17}, {22, 20, 19, 17}, {19, 17}}, {}, {}},
};

class SwGouraud : public SwTest {
protected:
    void expect_case(const GouraudCase& c, int x0, int y0) {
        for (size_t y = 0; y < c.red.size(); ++y)
            for (size_t x = 0; x < c.red[y].size(); ++x) {
                if (c.red[y][x] < 0) continue;
                const int g = c.green.empty() ? 0 : c.green[y][x];
                const int b = c.blue.empty() ? 0 : c.blue[y][x];
                expect(x0 + (int)x, y0 + (int)y, rgb(c.red[y][x], g, b));
            }
    }
};

TEST_F(SwGouraud, ColoursFollowTheConsolePlaneRule) {
    for (const GouraudCase& c : kGouraudCases) {
        SetUp();
        sw_draw_gouraud_triangle(c.xs[0], c.ys[0], c.cs[0], c.xs[1], c.ys[1], c.cs[1], c.xs[2], c.ys[2], c.cs[2]);
        expect_case(c, 0, 0);
        check_vram(std::string("gouraud ") + c.name);
    }
}

TEST_F(SwGouraud, PlaneIsAnchoredAtTheFirstVertexWhereverItLies) {
    // Moved by (300, 200) the triangle draws the same picture there, and
    // clipped by the draw area the remaining pixels keep their colours.
    const GouraudCase& c = kGouraudCases[1];
    sw_set_draw_area(302, 202, 1023, 511);
    sw_draw_gouraud_triangle(c.xs[0] + 300, c.ys[0] + 200, c.cs[0], c.xs[1] + 300, c.ys[1] + 200, c.cs[1],
                             c.xs[2] + 300, c.ys[2] + 200, c.cs[2]);
    expect_case(c, 300, 200);
    for (int y = 200; y < 210; ++y)
        for (int x = 300; x < 310; ++x)
            if (x < 302 || y < 202) expect(x, y, 0);
    check_vram("gouraud_moved_and_clipped");
}

TEST_F(SwGouraud, KeepsChannelsApartAndClearsBit15) {
    // Equal vertex colours: every pixel is exactly that colour reduced to
    // 5 bits (31 -> 3, 140 -> 17, 232 -> 29), bit 15 clear, the word's top
    // byte ignored, with no dither pattern.
    const uint32_t c = 0xFF000000u | (232u << 16) | (140u << 8) | 31u;
    sw_draw_gouraud_triangle(0, 0, c, 6, 0, c, 0, 6, c);
    expect_picture(0, 0, {"CCCCCC", "CCCCC", "CCCC", "CCC", "CC", "C"}, {{'C', rgb(3, 17, 29)}});
    check_vram("tri_gouraud_flat");
}

// The incremental spans (packed and per channel, long ones in chunks,
// clipped ones starting mid-plane) against the plane evaluated at each
// pixel on its own.
TEST_F(SwGouraud, SteppedSpansMatchThePlaneAtEveryPixel) {
    uint32_t seed = 99;
    auto next = [&seed](int n) {
        seed = seed * 1664525u + 1013904223u;
        return (int)((seed >> 8) % (uint32_t)n);
    };
    long drawn = 0;
    for (int round = 0; round < 40; ++round) {
        SetUp();
        const uint16_t sentinel = 0xFFFF;  // bit 15: never written by a shaded pixel
        fill_vram(sentinel);
        const int span = round < 20 ? 40 : 600;
        int xs[3], ys[3];
        uint32_t cs[3];
        for (int i = 0; i < 3; ++i) {
            xs[i] = next(span) - 20;
            ys[i] = next(span < 500 ? span : 500) - 20;
            cs[i] = (uint32_t)next(1 << 24);
        }
        if (round >= 34) {
            // A vertex far outside VRAM: the per-channel clamped form.
            xs[2] = 30000 - next(60000);
            ys[2] = 20000 + next(20000);
        }
        if (round % 3 == 0) sw_set_draw_area(5, 7, 700, 400);
        sw_draw_gouraud_triangle(xs[0], ys[0], cs[0], xs[1], ys[1], cs[1], xs[2], ys[2], cs[2]);
        const int64_t area = (int64_t)(xs[1] - xs[0]) * (ys[2] - ys[0]) - (int64_t)(xs[2] - xs[0]) * (ys[1] - ys[0]);
        for (int y = 0; y < 512; ++y)
            for (int x = 0; x < 1024; ++x) {
                const uint16_t got = vram[y * 1024 + x];
                if (got == sentinel) continue;
                ++drawn;
                uint16_t want = 0;
                for (int k = 0; k < 3; ++k) {
                    const int64_t a0 = (cs[0] >> (8 * k)) & 0xFF, a1 = (cs[1] >> (8 * k)) & 0xFF,
                                  a2 = (cs[2] >> (8 * k)) & 0xFF;
                    const int64_t gx = area ? ((a1 - a0) * (ys[2] - ys[0]) - (a2 - a0) * (ys[1] - ys[0])) * 4096 / area : 0;
                    const int64_t gy = area ? ((a2 - a0) * (xs[1] - xs[0]) - (a1 - a0) * (xs[2] - xs[0])) * 4096 / area : 0;
                    const int64_t v = (a0 * 4096 + gx * (x - xs[0]) + gy * (y - ys[0]) + 2048) >> 12;
                    want |= (uint16_t)(((v < 0 ? 0 : (v > 255 ? 255 : v)) >> 3) << (5 * k));
                }
                if (got != want) {
                    ADD_FAILURE() << "round " << round << " pixel (" << x << "," << y << ") got 0x" << std::hex << got
                                  << " want 0x" << want;
                    return;
                }
            }
    }
    EXPECT_GT(drawn, 100000);  // the rounds cover something worth comparing
}

// Texture fixture: a 15-bit page at x 512 whose texel (u, v) is a colour
// unique to (u, v).
uint16_t texel_colour(int u, int v) { return rgb(u & 31, v & 31, 1 + ((u >> 5) & 7)); }

class SwTexturedTriangle : public SwTest {
protected:
    static constexpr int kPage15 = 8 | (2 << 7);  // x base 512, 15-bit

    void SetUp() override {
        SwTest::SetUp();
        for (int v = 0; v < 64; ++v)
            for (int u = 0; u < 64; ++u) vram[v * 1024 + 512 + u] = texel_colour(u, v);
        expected_.assign(vram, vram + 1024 * 512);
    }
};

TEST_F(SwTexturedTriangle, AffineMapsTexelsOneToOne) {
    sw_draw_textured_triangle(0, 0, 0, 0, 8, 0, 8, 0, 0, 8, 0, 8, 0, 0, kPage15);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8 - y; ++x) expect(x, y, texel_colour(x, y));
    check_vram("textri_affine");
}

TEST_F(SwTexturedTriangle, CollinearTexturedTriangleDrawsNothingAndClearsHints) {
    sw_set_perspective_triangle(1, 1.0f, 0.5f, 1.0f);
    sw_draw_textured_triangle(0, 0, 0, 0, 4, 4, 4, 4, 8, 8, 8, 8, 0, 0, kPage15);
    check_vram("textri_collinear");
    EXPECT_EQ(sw::g_sw.perspective_valid, 0);
}

TEST_F(SwTexturedTriangle, PerspectiveWeightsDivideTheAttributes) {
    // Row 0 of (0,0) u 0 q 1, (8,0) u 8 q 0.5: u = (x / 2) / (1 - x / 16) =
    // 0, 0.53, 1.14, 1.85, 2.67, 3.64, 4.8, 6.22, sampled at the nearest
    // texel as the affine rule rounds.
    sw_set_perspective_triangle(1, 1.0f, 0.5f, 1.0f);
    sw_draw_textured_triangle(0, 0, 0, 0, 8, 0, 8, 0, 0, 8, 0, 8, 0, 0, kPage15);
    const int us[8] = {0, 1, 1, 2, 3, 4, 5, 6};
    for (int x = 0; x < 8; ++x) EXPECT_EQ(vram[x], texel_colour(us[x], 0)) << "x " << x;
    EXPECT_EQ(sw::g_sw.perspective_valid, 0);

    // The hint is spent: the same triangle again maps affinely.
    sw_draw_textured_triangle(0, 0, 0, 0, 8, 0, 8, 0, 0, 8, 0, 8, 0, 0, kPage15);
    for (int x = 0; x < 8; ++x) EXPECT_EQ(vram[x], texel_colour(x, 0)) << "x " << x;
}

// Texel coordinates per pixel, one row of (u, v) pairs per VRAM row from
// (0, 0); (-1, -1) leaves the pixel untouched.
struct UvCase {
    const char* name;
    int xs[3], ys[3], us[3], vs[3];
    std::vector<std::vector<std::pair<int, int>>> uv;
};

// u and v follow the colour rule: 20.12 plane from the first vertex, plus
// 2048, >> 12 (then wrapped to 8 bits): the nearest texel, not the one
// below.
const UvCase kUvCases[] = {
    // Area 20; du/dx = trunc(4096 * 32 / 20) = 6553 (1.6 per pixel), dv/dx
    // = 2457 (0.6), dv/dy = 6144 (1.5). Pixel (1,0): u = (2048 + 6553) >> 12
    // = 2 where truncating 1.6 gave 1.
    {"right triangle", {0, 5, 0}, {0, 0, 4}, {0, 8, 0}, {0, 3, 6},
     {{{0, 0}, {2, 1}, {3, 1}, {5, 2}, {6, 2}},
      {{0, 2}, {2, 2}, {3, 3}, {5, 3}},
      {{0, 3}, {2, 4}, {3, 4}},
      {{0, 5}, {2, 5}}}},
    {"slanted, u falling", {2, 7, 0}, {0, 3, 6}, {10, 3, 0}, {0, 9, 2},
     {{},
      {{-1, -1}, {-1, -1}, {8, 1}, {8, 2}},
      {{-1, -1}, {-1, -1}, {6, 2}, {6, 3}, {6, 4}, {5, 6}},
      {{-1, -1}, {5, 1}, {5, 2}, {4, 4}, {4, 5}, {4, 6}, {3, 8}},
      {{-1, -1}, {3, 2}, {3, 3}, {3, 4}, {2, 6}},
      {{-1, -1}, {1, 3}, {1, 4}}}},
};

TEST_F(SwTexturedTriangle, TextureCoordinatesFollowThePlaneRule) {
    for (const UvCase& c : kUvCases) {
        SetUp();
        sw_draw_textured_triangle(c.xs[0], c.ys[0], c.us[0], c.vs[0], c.xs[1], c.ys[1], c.us[1], c.vs[1], c.xs[2],
                                  c.ys[2], c.us[2], c.vs[2], 0, 0, kPage15);
        for (size_t y = 0; y < c.uv.size(); ++y)
            for (size_t x = 0; x < c.uv[y].size(); ++x)
                if (c.uv[y][x].first >= 0) expect((int)x, (int)y, texel_colour(c.uv[y][x].first, c.uv[y][x].second));
        check_vram(std::string("uv ") + c.name);
    }
}

TEST_F(SwTexturedTriangle, ShadedTexturedFactorsFollowTheColourRule) {
    // Texels of channel value 16 modulate to exactly the factor: the
    // shaded-textured triangle then draws the Gouraud picture.
    for (int v = 0; v < 64; ++v)
        for (int u = 0; u < 64; ++u) vram[v * 1024 + 512 + u] = rgb(16, 16, 16);
    expected_.assign(vram, vram + 1024 * 512);
    const GouraudCase& c = kGouraudCases[1];
    sw_draw_shaded_textured_triangle(c.xs[0], c.ys[0], 0, 0, c.cs[0], c.xs[1], c.ys[1], 5, 0, c.cs[1], c.xs[2],
                                     c.ys[2], 0, 5, c.cs[2], 0, 0, kPage15, 0);
    for (size_t y = 0; y < c.red.size(); ++y)
        for (size_t x = 0; x < c.red[y].size(); ++x)
            if (c.red[y][x] >= 0) expect((int)x, (int)y, rgb(c.red[y][x], c.green[y][x], c.blue[y][x]));
    check_vram("shaded_textured_factors");
}

// A packet's colour is its flat-lit factors: each one that changes them
// (or its raw flag) must reach the draw, the kept texel set-up too, and
// one that keeps them must change nothing. The packets' pictures against
// the same triangles drawn with the factors set apart.
TEST_F(SwTexturedTriangle, PacketFactorsReachEachPacketsDraw) {
    struct Packet {
        uint32_t colour;
        int raw;
    };
    const Packet packets[] = {{0x808080, 0}, {0x404040, 0}, {0x404040, 0}, {0x80FF20, 0}, {0x80FF20, 1},
                              {0x808080, 0}, {0xF08080, 0}, {0x80F080, 0}, {0x8080F0, 0}, {0x878487, 0},
                              {0x808080, 0}, {0x0F0F0F, 0}, {0xFFFFFF, 0}};
    // every channel of the texels well above 0, so that each factor shows
    for (int v = 0; v < 16; ++v)
        for (int u = 0; u < 16; ++u) vram[v * 1024 + 512 + u] = rgb(8 + u, 8 + v, 24 - u);
    const std::vector<uint16_t> start(vram, vram + 1024 * 512);
    auto draw = [&](bool as_packets) {
        for (size_t k = 0; k < std::size(packets); ++k) {
            // narrow triangles (eight columns) on one page, one spot each
            const int x = 16 * (int)k, y = 100;
            const GrTriangle t =
                gr_textured_record(x, y, 0, 0, 0, x + 8, y, 8, 0, 0, x, y + 8, 0, 8, 0, 0, 0, kPage15, 0);
            const uint32_t c = packets[k].colour;
            if (as_packets) {
                const GrPacketTriangle pt = gr_packet_record(t);
                sw_packet_textured_triangle(&pt, c, packets[k].raw, 0, 0);
            } else {
                sw_set_color_modulation((int)(c & 0xFF), (int)((c >> 8) & 0xFF), (int)(c >> 16), packets[k].raw);
                sw_draw_textured_triangle(x, y, 0, 0, x + 8, y, 8, 0, x, y + 8, 0, 8, 0, 0, kPage15);
            }
        }
    };
    draw(false);
    expected_.assign(vram, vram + 1024 * 512);
    std::copy(start.begin(), start.end(), vram);
    sw_renderer_init(vram);
    draw(true);
    check_vram("textri_packet_factors");
}

TEST_F(SwTexturedTriangle, EqualPerspectiveWeightsMatchTheAffinePath) {
    sw_draw_textured_triangle(2, 1, 3, 7, 40, 9, 50, 20, 11, 33, 9, 44, 0, 0, kPage15);
    std::vector<uint16_t> affine(vram, vram + 1024 * 64);
    fill_vram(0);
    SetUp();
    sw_set_perspective_triangle(1, 1.0f, 1.0f, 1.0f);
    sw_draw_textured_triangle(2, 1, 3, 7, 40, 9, 50, 20, 11, 33, 9, 44, 0, 0, kPage15);
    EXPECT_EQ(fnv1a64(vram, 1024 * 64), fnv1a64(affine.data(), 1024 * 64));
}

// The span loops have a packed form (attributes that stay in 0..255), a
// clamped form (one accumulator per attribute: far vertices, coordinates
// beyond 255), each pixel by pixel or in chunks (long spans, texels read
// before the stores when the stores cannot touch them), and a
// pixel-by-pixel form that evaluates every attribute at the pixel
// (perspective, filtering). Weights of 1 give the affine mapping through
// the last one: all must agree on every pixel.
TEST_F(SwTexturedTriangle, ChunkedAndPixelByPixelSpansAgree) {
    // Noise over VRAM: textures, CLUTs and mask bits everywhere.
    uint32_t seed = 12345;
    for (int i = 0; i < 1024 * 512; ++i) {
        seed = seed * 1664525u + 1013904223u;
        vram[i] = (uint16_t)(seed >> 16);
    }
    const std::vector<uint16_t> start(vram, vram + 1024 * 512);
    enum Shape { kUsual, kFarVertex, kWideUv };
    struct Case {
        int texpage, clut_x, clut_y;
        bool shaded;
        int semi, check, set;
        int dx, dy;  // where the triangle lands
        Shape shape;
        uint32_t window;
    };
    const Case cases[] = {
        {9, 0, 500, false, -1, 0, 0, 0, 0, kUsual, 0},
        {10 | (1 << 7), 256, 501, true, -1, 0, 1, 300, 40, kUsual, 0},
        {8 | (2 << 7), 0, 0, false, 1, 0, 0, 20, 260, kUsual, 0},
        {8 | (2 << 7), 0, 0, true, 0, 1, 0, 100, 100, kUsual, 0},
        {0x10 | (3 << 7), 0, 0, true, 3, 1, 1, 40, 10, kUsual, 0},
        // Drawn over its own page and CLUT: stores feed later texel reads.
        {1, 60, 5, false, -1, 0, 0, 40, 0, kUsual, 0},
        {0 | (2 << 7), 0, 0, true, 2, 0, 0, 10, 3, kUsual, 0},
        // Texture window: mask 0x1F / offset 3 in x, mask 7 / offset 2 in y.
        {9, 0, 500, true, -1, 0, 0, 60, 30, kUsual, 0x1Fu | (7u << 5) | (3u << 10) | (2u << 15)},
        {8 | (2 << 7), 0, 0, false, 1, 1, 0, 60, 30, kUsual, 0x1Fu | (3u << 10)},
        // The clamped form.
        {9, 0, 500, true, -1, 0, 0, 200, 50, kFarVertex, 0},
        {8 | (2 << 7), 0, 0, false, 2, 1, 1, 200, 50, kFarVertex, 0},
        {10 | (1 << 7), 256, 501, true, -1, 0, 0, 20, 20, kWideUv, 0},
        {8 | (2 << 7), 0, 0, false, -1, 0, 0, 20, 20, kWideUv, 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        std::vector<uint16_t> result[2];
        for (int pass = 0; pass < 2; ++pass) {
            std::copy(start.begin(), start.end(), vram);
            sw_renderer_init(vram);
            sw_set_semi_transparency(c.semi >= 0, c.semi >= 0 ? c.semi : 0);
            sw_set_mask_bits(c.set, c.check);
            sw_set_color_modulation(200, 90, 140, 0);
            sw_set_texture_window(c.window);
            if (pass == 1) sw_set_perspective_triangle(1, 1.0f, 1.0f, 1.0f);
            const int x = c.dx, y = c.dy;
            int xs[3] = {x + 3, x + 230, x + 70}, ys[3] = {y + 1, y + 40, y + 200};
            int us[3] = {5, 250, 30}, vs[3] = {9, 60, 240};
            if (c.shape == kFarVertex) {
                xs[1] = x + 40000;
                ys[1] = y + 30000;
                us[1] = 255;
                vs[1] = 0;
            } else if (c.shape == kWideUv) {
                us[1] = 700;
                vs[2] = -300;
            }
            if (c.shaded)
                sw_draw_shaded_textured_triangle(xs[0], ys[0], us[0], vs[0], 0x20FF80, xs[1], ys[1], us[1], vs[1],
                                                 0xFF2040, xs[2], ys[2], us[2], vs[2], 0x808080, c.clut_x, c.clut_y,
                                                 c.texpage, 0);
            else
                sw_draw_textured_triangle(xs[0], ys[0], us[0], vs[0], xs[1], ys[1], us[1], vs[1], xs[2], ys[2], us[2],
                                          vs[2], c.clut_x, c.clut_y, c.texpage);
            result[pass].assign(vram, vram + 1024 * 512);
        }
        EXPECT_EQ(fnv1a64(result[0].data(), result[0].size()),
                  fnv1a64(result[1].data(), result[1].size()))
            << "case " << n;
        EXPECT_NE(fnv1a64(result[0].data(), result[0].size()), fnv1a64(start.data(), start.size()))
            << "case " << n;
        ++n;
    }
}

TEST_F(SwTexturedTriangle, FourAndEightBitPagesGoThroughTheClut) {
    // 4-bit page at x 576 (page 9): index of texel u in bits (u & 3) * 4 of
    // word u / 4; texel (u, v) holds index (u + 2v) & 15. CLUT at (0, 500).
    for (int v = 0; v < 8; ++v)
        for (int w = 0; w < 4; ++w) {
            uint16_t word = 0;
            for (int n = 0; n < 4; ++n) word |= (uint16_t)(((4 * w + n + 2 * v) & 15) << (4 * n));
            vram[v * 1024 + 576 + w] = word;
        }
    for (int i = 0; i < 16; ++i) vram[500 * 1024 + i] = rgb(i + 1, 31 - i, 2 * i);
    // 8-bit page at x 640 (page 10): index in byte u & 1 of word u / 2;
    // texel (u, v) holds 200 + u + v. CLUT of 256 entries at (256, 501).
    for (int v = 0; v < 8; ++v)
        for (int w = 0; w < 4; ++w)
            vram[v * 1024 + 640 + w] =
                (uint16_t)((200 + 2 * w + v) | ((200 + 2 * w + 1 + v) << 8));
    for (int i = 0; i < 256; ++i) vram[501 * 1024 + 256 + i] = rgb(i & 31, (i >> 5) + 1, 7);
    expected_.assign(vram, vram + 1024 * 512);

    sw_draw_textured_triangle(0, 0, 0, 0, 8, 0, 8, 0, 0, 8, 0, 8, 0, 500, 9);
    sw_draw_textured_triangle(100, 0, 0, 0, 108, 0, 8, 0, 100, 8, 0, 8, 256, 501, 10 | (1 << 7));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8 - y; ++x) {
            const int i4 = (x + 2 * y) & 15;
            expect(x, y, rgb(i4 + 1, 31 - i4, 2 * i4));
            const int i8 = 200 + x + y;
            expect(100 + x, y, rgb(i8 & 31, (i8 >> 5) + 1, 7));
        }
    check_vram("textri_clut");
}

// The palette a 4-bit draw reads is the cache's: kept across triangles
// and VRAM writes, renewed when a draw names another CLUT position or the
// cache is installed from outside (a snapshot), with the mask set bit as
// it stands at each draw. Both colourings of the narrow block.
TEST_F(SwTexturedTriangle, FourBitPaletteCacheHoldsUntilTheClutMovesOrIsInstalled) {
    // 4-bit page at x 576 (page 9): texel (u, v) holds index (u + 2v) & 15.
    for (int v = 0; v < 8; ++v)
        for (int w = 0; w < 4; ++w) {
            uint16_t word = 0;
            for (int n = 0; n < 4; ++n) word |= (uint16_t)(((4 * w + n + 2 * v) & 15) << (4 * n));
            vram[v * 1024 + 576 + w] = word;
        }
    // Palettes told apart in both bytes of every entry.
    auto palette = [](int k, int i) { return (uint16_t)rgb((i + 3 * k) & 31, (31 - i - k) & 31, (2 * i + 5 * k) & 31); };
    auto put_clut = [&](int x, int k) {
        for (int i = 0; i < 16; ++i) vram[500 * 1024 + x + i] = expected_[500 * 1024 + x + i] = palette(k, i);
    };
    expected_.assign(vram, vram + 1024 * 512);
    struct Step {
        int clut_x;
        int vram_k;      // palette then written at the CLUT position (-1 none)
        int installed_k; // palette installed as the cache under clut_x (-1 none)
        int set;         // mask set bit
        int want_k;
    };
    const Step steps[] = {
        {0, 1, -1, 0, 1},   // first load
        {0, 2, -1, 1, 1},   // VRAM write under a kept palette: still the old one
        {0, -1, 3, 0, 3},   // installed under the same position
        {16, 4, -1, 1, 4},  // another position: loaded from VRAM
        {0, -1, -1, 0, 2},  // back: loaded again, now the written palette
    };
    for (int shaded = 0; shaded < 2; ++shaded) {
        GrPaletteCache empty = {};
        sw_palette_cache_set(&empty);
        for (const Step& st : steps) {
            const int x0 = 12 * (&st - steps) + 64 * shaded;
            if (st.vram_k >= 0) put_clut(st.clut_x, st.vram_k);
            if (st.installed_k >= 0) {
                GrPaletteCache c = {};
                c.valid = 1, c.clut_x = st.clut_x, c.clut_y = 500, c.depth = 0;
                for (int i = 0; i < 16; ++i) c.entries[i] = palette(st.installed_k, i);
                sw_palette_cache_set(&c);
            }
            sw_set_mask_bits(st.set, 0);
            if (shaded)
                sw_draw_shaded_textured_triangle(x0, 0, 0, 0, 0x808080, x0 + 8, 0, 8, 0, 0x808080, x0, 8, 0, 8,
                                                 0x808080, st.clut_x, 500, 9, 0);
            else
                sw_draw_textured_triangle(x0, 0, 0, 0, x0 + 8, 0, 8, 0, x0, 8, 0, 8, st.clut_x, 500, 9);
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8 - y; ++x)
                    expect(x0 + x, y, (uint16_t)(palette(st.want_k, (x + 2 * y) & 15) | (st.set ? 0x8000 : 0)));
        }
    }
    sw_set_mask_bits(0, 0);
    check_vram("textri_clut_cache");
}

TEST_F(SwTexturedTriangle, ShadedTexturedModulatesPerVertex) {
    // 24-bit colour 0x808080 is the neutral factor 16; 0x000000 is black;
    // raw ignores the colours.
    const uint32_t neutral = 0x808080;
    for (int y = 0; y < 8; ++y)
        for (int x = 20; x < 28; ++x) vram[y * 1024 + x] = rgb(5, 5, 5);
    expected_.assign(vram, vram + 1024 * 512);
    sw_draw_shaded_textured_triangle(0, 0, 0, 0, neutral, 8, 0, 8, 0, neutral, 0, 8, 0, 8, neutral,
                                     0, 0, kPage15, 0);
    sw_draw_shaded_textured_triangle(20, 0, 0, 0, 0, 28, 0, 8, 0, 0, 20, 8, 0, 8, 0, 0, 0, kPage15,
                                     0);
    sw_draw_shaded_textured_triangle(40, 0, 0, 0, 0xFF, 48, 0, 8, 0, 0xFF00, 40, 8, 0, 8, 0x123456,
                                     0, 0, kPage15, 1);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8 - y; ++x) {
            expect(x, y, texel_colour(x, y));
            expect(20 + x, y, 0);  // modulated to black: drawn, no mask bit in the texel
            expect(40 + x, y, texel_colour(x, y));
        }
    check_vram("textri_shaded");
}

TEST_F(SwTexturedTriangle, SubPixelHintMovesTheScaledCopyOnly) {
    ASSERT_EQ(sw_renderer_set_scale(2), 1);
    // Integer vertices (1,0),(5,0),(1,4); sub-pixel 1.5, 5.5: on the 2x
    // target vertex x 3 and 11 instead of 2 and 10.
    sw_set_precise_triangle(1, 0x18000, 0, 0x58000, 0, 0x18000, 0x40000);
    sw_draw_flat_rect(200, 200, 1, 1, B);  // a rectangle does not consume the hint
    sw_draw_flat_triangle(1, 0, 5, 0, 1, 4, A);
    EXPECT_EQ(sw::g_sw.precise_valid, 0);
    const uint16_t* hr = sw::g_sw.hr;
    for (int x = 0; x < 16; ++x) EXPECT_EQ(hr[x], (x >= 3 && x <= 10) ? A : 0) << "x " << x;
    // Native VRAM still draws the integer vertices.
    for (int x = 0; x < 8; ++x) EXPECT_EQ(vram[x], (x >= 1 && x <= 4) ? A : 0) << "x " << x;
    // Next triangle without a hint: plain doubling.
    sw_draw_flat_triangle(1, 10, 5, 10, 1, 14, B);
    for (int x = 0; x < 16; ++x) EXPECT_EQ(hr[20 * 2048 + x], (x >= 2 && x <= 9) ? B : 0) << "x " << x;
}

TEST_F(SwTexturedTriangle, FaithfulAuthorityIgnoresHints) {
    sw_set_faithful_authority(1);
    sw_set_perspective_triangle(1, 1.0f, 0.5f, 1.0f);
    sw_draw_textured_triangle(0, 0, 0, 0, 8, 0, 8, 0, 0, 8, 0, 8, 0, 0, kPage15);
    for (int x = 0; x < 8; ++x) EXPECT_EQ(vram[x], texel_colour(x, 0)) << "x " << x;
}

TEST_F(SwTexturedTriangle, FilteredTriangleClampBox) {
    sw_set_texture_filter(1, 0);
    sw_draw_textured_triangle(0, 0, 0, 0, 16, 0, 16, 0, 0, 16, 0, 16, 0, 0, kPage15);
    EXPECT_EQ(std::vector<int>(sw::g_sw.uv_lim, sw::g_sw.uv_lim + 4), (std::vector<int>{0, 0, 15, 15}));
    sw_set_perspective_triangle(1, 1.0f, 1.0f, 1.0f);
    sw_draw_textured_triangle(0, 0, 0, 0, 16, 0, 16, 0, 0, 16, 0, 16, 0, 0, kPage15);
    EXPECT_EQ(std::vector<int>(sw::g_sw.uv_lim, sw::g_sw.uv_lim + 4), (std::vector<int>{0, 0, 16, 16}));
    // The other winding narrows the same way.
    sw_draw_textured_triangle(0, 0, 0, 0, 0, 16, 0, 16, 16, 0, 16, 0, 0, 0, kPage15);
    EXPECT_EQ(std::vector<int>(sw::g_sw.uv_lim, sw::g_sw.uv_lim + 4), (std::vector<int>{0, 0, 15, 15}));
    // u along both axes: no narrowing; across a 256 span: the whole range.
    const int xs[3] = {0, 16, 0}, ys[3] = {0, 0, 16};
    const int us[3] = {0, 16, 16}, vs[3] = {250, 250, 260};
    sw_tri_uv_limits(xs, ys, us, vs);
    EXPECT_EQ(std::vector<int>(sw::g_sw.uv_lim, sw::g_sw.uv_lim + 4), (std::vector<int>{0, 0, 16, 255}));
}

}  // namespace
