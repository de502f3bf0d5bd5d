// The demo's GP0 streams as the demo program builds them: the font and
// sprite uploads it sends first, and one frame (environment, clear, the
// Gouraud triangle, the lit cube's faces, the textured sprite, the text)
// into the buffer at top 0 or 240, in the order its ordering table sends.
#pragma once
#include <math.h>
#include <stdint.h>

#include <vector>

namespace psxtest::demo {

using Words = std::vector<uint32_t>;

inline uint32_t xy(int x, int y) { return ((uint32_t)(y & 0x7FF) << 16) | ((uint32_t)x & 0x7FF); }

inline void upload(Words& w, int x, int y, int uw, int uh, const std::vector<uint16_t>& px)
{
    w.insert(w.end(), {0x01000000u, 0xA0000000u, xy(x, y), (uint32_t)uh << 16 | (uint32_t)uw});
    for (size_t i = 0; i + 1 < px.size(); i += 2) w.push_back(px[i] | (uint32_t)px[i + 1] << 16);
}

// What the demo sends before its first frame: a 25-glyph font strip at
// (640, 64) and the 32 x 32 sprite texture at (640, 0).
inline Words demo_setup()
{
    Words w;
    std::vector<uint16_t> font(200 * 8);
    for (int g = 0; g < 25; g++)
        for (int r = 0; r < 7; r++)
            for (int c = 0; c < 5; c++)
                if (((g * 37 + r * 11 + c * 5) % 7) < 3) font[r * 200 + g * 8 + c] = 0x7FFF;
    upload(w, 640, 64, 200, 8, font);
    std::vector<uint16_t> tex(32 * 32);
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 32; x++) {
            const bool check = ((x >> 3) ^ (y >> 3)) & 1;
            tex[y * 32 + x] = (uint16_t)((check ? (0x1Fu | (uint32_t)y << 5) : ((uint32_t)x << 10 | 0x0200u)) | 1u);
        }
    upload(w, 640, 0, 32, 32, tex);
    return w;
}

// One frame of the demo into the buffer at top (0 or 240), in the order
// its ordering table sends it.
inline Words demo_frame(int f)
{
    Words w;
    const int top = (f & 1) ? 240 : 0;
    w.insert(w.end(), {0xE100050Au, 0xE3000000u | (uint32_t)top << 10, 0xE4000000u | 319u | (uint32_t)(top + 239) << 10,
                       0xE5000000u | (uint32_t)top << 11, 0xE6000000u});
    w.insert(w.end(), {0x02301808u, xy(0, top), xy(320, 240)});
    const int dx = (int)lround(sin(f * 2 * 6.2831853 / 4096.0) * 60.0);
    w.insert(w.end(), {0x300000FFu, xy(70 + dx, 40), 0x0000FF00u, xy(170 + dx, 70), 0x00FF0000u, xy(90 + dx, 190)});
    // the cube: rotated, projected at distance 320 from 1800 units away
    static const int kv[8][3] = {{-256, -256, -256}, {256, -256, -256}, {256, 256, -256}, {-256, 256, -256},
                                 {-256, -256, 256},  {256, -256, 256},  {256, 256, 256},  {-256, 256, 256}};
    static const int kt[12][4] = {{0, 1, 2, 0}, {0, 2, 3, 0}, {5, 4, 7, 1}, {5, 7, 6, 1}, {4, 0, 3, 2}, {4, 3, 7, 2},
                                  {1, 5, 6, 3}, {1, 6, 2, 3}, {4, 5, 1, 4}, {4, 1, 0, 4}, {3, 2, 6, 5}, {3, 6, 7, 5}};
    static const uint32_t krgb[6] = {0x2020E0u, 0x20E020u, 0xE02020u, 0x20E0E0u, 0xE0E020u, 0xE020E0u};
    const double a = f * 3 * 6.2831853 / 4096.0, b = f * 2 * 6.2831853 / 4096.0;
    int sx[8], sy[8];
    for (int i = 0; i < 8; i++) {
        const double x0 = kv[i][0], y0 = kv[i][1], z0 = kv[i][2];
        const double y1 = y0 * cos(b) - z0 * sin(b), z1 = y0 * sin(b) + z0 * cos(b);
        const double x2 = x0 * cos(a) + z1 * sin(a), z2 = -x0 * sin(a) + z1 * cos(a) + 1800.0;
        sx[i] = 232 + (int)(x2 * 320.0 / z2);
        sy[i] = 120 + (int)(y1 * 320.0 / z2);
    }
    for (const auto& t : kt) {
        const int p = t[0], q = t[1], r = t[2];
        const int64_t clip = (int64_t)(sx[q] - sx[p]) * (sy[r] - sy[p]) - (int64_t)(sx[r] - sx[p]) * (sy[q] - sy[p]);
        if (clip <= 0) continue;
        w.insert(w.end(), {0x20000000u | krgb[t[3]], xy(sx[p], sy[p] + top), xy(sx[q], sy[q] + top),
                           xy(sx[r], sy[r] + top)});
    }
    w.insert(w.end(), {0x64808080u, xy(144, 168), 0x00000000u, xy(32, 32)});
    const char* text = "KELVANITE DEMO";
    for (int i = 0; text[i]; i++)
        if (text[i] != ' ')
            w.insert(w.end(), {0x74C0C0C0u, xy(8 + 8 * i, 8), (uint32_t)((text[i] % 25) * 8) | 64u << 8});
    return w;
}

} // namespace psxtest::demo
