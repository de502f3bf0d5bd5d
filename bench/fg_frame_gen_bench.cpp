// Time of one camera fit and one vertex placement (t = 0.5) for a frame of
// about 4,000 projected vertices: medians over interleaved repetitions.
//   bench_fg_frame_gen [repetitions]   (default 101)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "fg_scene.h"
#include "gpu/fg_place.h"

using namespace fg_test;

namespace {

// A 38 x 19 grid of points on a ground sheet in front of the camera, two
// triangles per cell (3,996 vertex records sharing 722 sources); every
// tenth triangle has a screen-space corner, and a patch moves on its own.
void mesh(FgPrimList& list, const Motion* m, bool object_moved)
{
    const int gw = 38, gh = 19;
    std::vector<float> pts;
    for (int j = 0; j < gh; ++j)
        for (int i = 0; i < gw; ++i) {
            float p[3] = {(i - gw / 2) * 24.0f, 60 + j * 2.0f, 300 + j * 40.0f}, q[3];
            if (object_moved && i < 6 && j < 6) p[0] += 6;
            if (m) m->apply(p, q); else std::copy(p, p + 3, q);
            pts.insert(pts.end(), q, q + 3);
        }
    int n = 0;
    for (int j = 0; j + 1 < gh; ++j)
        for (int i = 0; i + 1 < gw; ++i) {
            const int quad[2][3] = {{j * gw + i, j * gw + i + 1, (j + 1) * gw + i},
                                    {j * gw + i + 1, (j + 1) * gw + i + 1, (j + 1) * gw + i}};
            for (const auto& tri : quad) {
                FgPrim p = prim(kFull);
                for (int v = 0; v < 3; ++v) set_vertex(p, v, uint32_t(tri[v] + 1), &pts[3 * size_t(tri[v])]);
                if (++n % 10 == 0) p.src[2] = 0;
                fg_prims_add(&list, &p);
            }
        }
}

double ms_since(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    const int reps = argc > 1 ? std::max(1, std::atoi(argv[1])) : 101;
    const Motion m{{0.1, 1, 0}, 0.04, {8, -2, 20}};
    FgPrimList a{}, b{};
    mesh(a, nullptr, false);
    mesh(b, &m, true);
    FgCamParams params;
    fg_cam_defaults(&params);
    FgCamFit fit;
    std::vector<FgVertexPlace> places(3 * size_t(b.length));
    std::vector<float> x(places.size()), y(places.size());
    FgEdgeGap edges[FG_MAX_VIEWS];
    std::vector<double> fit_ms, place_ms;
    for (int r = 0; r < reps; ++r) {
        auto t0 = std::chrono::steady_clock::now();
        const int ok = fg_cam_fit(&a, &b, &params, &fit, places.data());
        fit_ms.push_back(ms_since(t0));
        if (!ok) {
            std::fprintf(stderr, "fit failed: %s\n", fit.why ? fit.why : "?");
            return 1;
        }
        t0 = std::chrono::steady_clock::now();
        fg_cam_place(&b, &fit, places.data(), 0.5, x.data(), y.data(), edges);
        place_ms.push_back(ms_since(t0));
    }
    std::printf("fg_frame_vertices %u count\n", 3 * b.length);
    std::printf("fg_cam_fit_ms %.3f ms\n", median(fit_ms));
    std::printf("fg_cam_place_ms %.3f ms\n", median(place_ms));
    std::printf("fg_place_object %u count\n", fit.place_object);
    std::printf("fg_place_neighbour %u count\n", fit.place_neighbour);
    fg_prims_free(&a);
    fg_prims_free(&b);
    return 0;
}
