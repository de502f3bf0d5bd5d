// A small projected scene for the frame-generation tests: triangles of
// random camera-space points in front of the camera, captured once as a
// reference frame and again after a known rigid camera motion.
#pragma once
#include <cmath>
#include <cstdint>
#include <vector>

#include "gpu/fg_cam.h"

namespace fg_test {

constexpr float kH = 256;            // projection-plane distance
constexpr float kCx = 160, kCy = 120; // screen centre

struct Motion {
    double axis[3];
    double angle;
    double t[3];
    void apply(const float p[3], float out[3]) const
    {
        const double n = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
        const double s = n > 0 ? std::sin(angle / 2) / n : 0;
        const double q[4] = {std::cos(angle / 2), axis[0] * s, axis[1] * s, axis[2] * s};
        double m[9];
        q_to_m(q, m);
        for (int r = 0; r < 3; ++r)
            out[r] = float(m[3 * r] * p[0] + m[3 * r + 1] * p[1] + m[3 * r + 2] * p[2] + t[r]);
    }
};

// Random points: x, y within the view cone, z from 300 to 900.
inline std::vector<float> points(int n, uint32_t seed = 1)
{
    std::vector<float> p(size_t(n) * 3);
    auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return float(seed >> 8) / float(1 << 24);
    };
    for (int i = 0; i < n; ++i) {
        const float z = 300 + 600 * next();
        p[3 * i] = (next() - 0.5f) * z;
        p[3 * i + 1] = (next() - 0.5f) * z * 0.75f;
        p[3 * i + 2] = z;
    }
    return p;
}

inline uint32_t area_key(const int32_t area[4])
{
    return fg_hash(FG_HASH_BASIS, reinterpret_cast<const uint32_t*>(area), 4);
}

inline void set_vertex(FgPrim& p, int v, uint32_t src, const float pos[3])
{
    p.src[v] = src;
    for (int k = 0; k < 3; ++k) p.pos[v][k] = pos[k];
    p.h[v] = kH;
    p.sx[v] = kCx + pos[0] * kH / pos[2];
    p.sy[v] = kCy + pos[1] * kH / pos[2];
}

inline FgPrim prim(const int32_t area[4])
{
    FgPrim p{};
    p.view_key = area_key(area);
    p.key = p.view_key;
    for (int k = 0; k < 4; ++k) p.area[k] = float(area[k]);
    return p;
}

constexpr int32_t kFull[4] = {0, 0, 320, 240};

// Adds one triangle per three points; sources are first_src + point index.
inline void add_triangles(FgPrimList& list, const std::vector<float>& pts, uint32_t first_src,
                          const int32_t area[4] = kFull)
{
    for (size_t i = 0; i + 9 <= pts.size(); i += 9) {
        FgPrim p = prim(area);
        for (int v = 0; v < 3; ++v) set_vertex(p, v, first_src + uint32_t(i / 3 + v), &pts[i + 3 * v]);
        fg_prims_add(&list, &p);
    }
}

inline std::vector<float> moved(const std::vector<float>& pts, const Motion& m)
{
    std::vector<float> out(pts.size());
    for (size_t i = 0; i < pts.size(); i += 3) m.apply(&pts[i], &out[i]);
    return out;
}

// Owns a list for the length of a test.
struct List {
    FgPrimList l{};
    ~List() { fg_prims_free(&l); }
};

}  // namespace fg_test
