// Records for the OpenGL frame-generation tests and benchmark, handed to
// the render thread's executor directly: draws, 3D sources, presents, and
// a projected plane seen by a moving camera.
#pragma once
#include <math.h>
#include <stdint.h>
#include <string.h>

#include <vector>

#include "gpu/gl_fg_internal.h"
#include "gpu/gl_ring.h"
#include "gpu/gl_rt_internal.h"

namespace fgrec {

inline void exec(int kind, const std::vector<uint32_t>& words)
{
    RenderRecordHeader h{};
    h.kind = (uint16_t)kind;
    h.bytes = (uint32_t)(words.size() * 4);
    h.size = (h.bytes + 31) & ~15u;
    gl_rth_exec(nullptr, &h, words.data());
}
inline uint32_t fbits(float f)
{
    uint32_t u;
    memcpy(&u, &f, 4);
    return u;
}

inline void present(int x, int y, int w, int h)
{
    GlPresentHead head{};
    head.nargs = 6;
    head.args[0] = x, head.args[1] = y, head.args[2] = w, head.args[3] = h;
    std::vector<uint32_t> words(sizeof head / 4);
    memcpy(words.data(), &head, sizeof head);
    exec(RK_PRESENT_VRAM, words);
}
// a present of the native-wide canvas of key x (its rows y..y+h)
inline void present_wide(int x, int y, int h)
{
    GlPresentHead head{};
    head.nargs = 4;
    head.args[0] = x, head.args[1] = y, head.args[2] = h, head.args[3] = 0;
    std::vector<uint32_t> words(sizeof head / 4);
    memcpy(words.data(), &head, sizeof head);
    exec(RK_PRESENT_WIDE, words);
}
inline void area(int x1, int y1, int x2, int y2) { exec(RK_DRAW_AREA, {(uint32_t)x1, (uint32_t)y1, (uint32_t)x2, (uint32_t)y2}); }
inline void fill(int x, int y, int w, int h, uint16_t c) { exec(RK_FILL, {(uint32_t)x, (uint32_t)y, (uint32_t)w, (uint32_t)h, c}); }
inline void rect(int x, int y, int w, int h, uint16_t c)
{
    exec(RK_FLAT_RECT, {(uint32_t)x, (uint32_t)y, (uint32_t)w, (uint32_t)h, c});
}
inline void tri(const int* x, const int* y, uint16_t c)
{
    exec(RK_FLAT_TRI, {(uint32_t)x[0], (uint32_t)y[0], (uint32_t)x[1], (uint32_t)y[1], (uint32_t)x[2], (uint32_t)y[2], c});
}
// the 3D sources of the next triangle: screen positions as drawn
inline void source(const uint32_t* ids, const float (*p)[3], const float* sx, const float* sy, int h)
{
    std::vector<uint32_t> w(21);
    for (int v = 0; v < 3; v++) {
        w[v] = ids[v];
        w[3 + 2 * v] = fbits(sx[v]);
        w[4 + 2 * v] = fbits(sy[v]);
        for (int c = 0; c < 3; c++) w[9 + 3 * v + c] = (uint32_t)(int32_t)lroundf(p[v][c]);
        w[18 + v] = (uint32_t)h;
    }
    exec(kFgSourceKind, w);
}

constexpr uint16_t kGreen = 0x03E0, kRed = 0x001F, kBlue = 0x7C00, kYellow = 0x03FF;
// 15-bit texture page at VRAM x 640, y 0
constexpr int kProjPage = 10 | 2 << 7;
// its texels 0..15 green, 16..31 yellow, 32..47 red, rows 0..15
inline void projected_texels()
{
    std::vector<uint32_t> w = {640, 0, 48, 16};
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 48; x += 2) w.push_back((uint32_t)(x < 16 ? kGreen : x < 32 ? kYellow : kRed) * 0x10001u);
    exec(RK_UPLOAD, w);
}

// A projected triangle at screen points sx, sy and depth w, textured from
// the 15-bit page at VRAM x 640 at texel u0 (no colour modulation).
inline void projected_tri(const float* sx, const float* sy, double w, double u0)
{
    std::vector<uint32_t> words(kFgProjBytes / 4);
    double v[kFgProjDoubles] = {};
    for (int k = 0; k < 3; k++) {
        v[8 * k] = sx[k] * w, v[8 * k + 1] = sy[k] * w, v[8 * k + 2] = w;
        v[8 * k + 3] = u0 + 2 * k, v[8 * k + 4] = 4;
        v[8 * k + 5] = v[8 * k + 6] = v[8 * k + 7] = 1.0;
    }
    memcpy(words.data(), v, sizeof v);
    const int32_t a[6] = {kProjPage, 0, 0, 1, -1, 1};
    memcpy(words.data() + kFgProjDoubles * 2, a, sizeof a);
    exec(RK_PROJECTED_TRI, words);
}

// A flat plane of 7 x 7 source points at depth 800 from x0 seen by a
// camera that has moved cam_x to the right (its columns even and odd, green
// and yellow by default, by turns),
// drawn into the buffer at top, as flat or as projected textured
// triangles (the page from projected_texels); a HUD
// rectangle that never moves; the leading clear.
inline void scene_frame(int top, float cam_x, bool hud = true, bool projected = false, float x0 = -240.0f,
                        uint16_t even = kGreen, uint16_t odd = kYellow)
{
    area(0, top, 319, top + 239);
    fill(0, top, 320, 240, 0);
    constexpr int kN = 7;
    float P[kN * kN][3], sx[kN * kN], sy[kN * kN];
    for (int j = 0; j < kN; j++)
        for (int i = 0; i < kN; i++) {
            float* q = P[j * kN + i];
            q[0] = x0 + 80.0f * i - cam_x;
            q[1] = -150.0f + 50.0f * j;
            q[2] = 800.0f;
            sx[j * kN + i] = 160.0f + q[0] * 256.0f / q[2];
            sy[j * kN + i] = (float)top + 120.0f + q[1] * 256.0f / q[2];
        }
    for (int j = 0; j + 1 < kN; j++)
        for (int i = 0; i + 1 < kN; i++) {
            const int quad[2][3] = {{j * kN + i, j * kN + i + 1, (j + 1) * kN + i},
                                    {j * kN + i + 1, (j + 1) * kN + i + 1, (j + 1) * kN + i}};
            for (const auto& t : quad) {
                const uint32_t ids[3] = {(uint32_t)t[0] + 1, (uint32_t)t[1] + 1, (uint32_t)t[2] + 1};
                const float p[3][3] = {{P[t[0]][0], P[t[0]][1], P[t[0]][2]},
                                       {P[t[1]][0], P[t[1]][1], P[t[1]][2]},
                                       {P[t[2]][0], P[t[2]][1], P[t[2]][2]}};
                const float fx[3] = {sx[t[0]], sx[t[1]], sx[t[2]]}, fy[3] = {sy[t[0]], sy[t[1]], sy[t[2]]};
                const int x[3] = {(int)lroundf(fx[0]), (int)lroundf(fx[1]), (int)lroundf(fx[2])};
                const int y[3] = {(int)lroundf(fy[0]), (int)lroundf(fy[1]), (int)lroundf(fy[2])};
                source(ids, p, fx, fy, 256);
                // columns of the plane alternate in colour
                if (projected) projected_tri(fx, fy, p[0][2] / 256.0, (i & 1) ? 20 : 4);
                else tri(x, y, (i & 1) ? odd : even);
            }
        }
    if (hud) {
        // the HUD: a rectangle and a triangle without sources
        rect(10, top + 10, 40, 20, kRed);
        const int x[3] = {260, 300, 280}, y[3] = {top + 10, top + 10, top + 40};
        tri(x, y, kBlue);
    }
}

// A frame without 3D sources: the clear and two triangles.
inline void flat_frame(int top, int w = 320)
{
    area(0, top, w - 1, top + 239);
    fill(0, top, w, 240, 0);
    const int x[3] = {40, 200, 60}, y[3] = {top + 30, top + 50, top + 200};
    tri(x, y, kGreen);
    const int x2[3] = {150, 300, 220}, y2[3] = {top + 100, top + 120, top + 230};
    tri(x2, y2, kBlue);
}

} // namespace fgrec
