// Vertex placement: the two real frames at t = 0 and 1, depth clamping,
// neighbours snapped to a placed edge or given their primitive's mean,
// welding of coincident vertices, the small-view rule, the edge gaps and
// the reprojection transforms.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "fg_scene.h"
#include "gpu/fg_place.h"

using namespace fg_test;

namespace {

// A fit of one or two views made by hand, for placements of chosen motions.
FgCamFit hand_fit(int views = 1, int reproject = 0)
{
    FgCamFit fit{};
    fit.ok = 1;
    fit.reproject = reproject;
    fit.views = uint32_t(views);
    for (int v = 0; v < views; ++v) {
        fit.view[v].ok = 1;
        fit.view[v].q[0] = 1;
        fit.view[v].area[2] = 320, fit.view[v].area[3] = 240;
    }
    return fit;
}

// A vertex captured at (sx, sy) at camera-space (0, 0, 256): its screen
// displacement at t = 0 is the old x, y exactly.
void object_vertex(FgPrim& p, FgVertexPlace& pl, int v, float sx, float sy, float old_dx, float old_dy, int view = 0)
{
    p.src[v] = 1;
    p.sx[v] = sx, p.sy[v] = sy;
    p.pos[v][0] = p.pos[v][1] = 0, p.pos[v][2] = 256;
    p.h[v] = 256;
    pl = {FG_PLACE_OBJECT, int8_t(view), 1, 0, old_dx, old_dy, 256};
}

struct Placed {
    std::vector<float> x, y;
    FgEdgeGap edges[FG_MAX_VIEWS];
    void run(const FgPrimList& list, FgCamFit& fit, const std::vector<FgVertexPlace>& places, double t)
    {
        x.assign(size_t(list.length) * 3, -1);
        y.assign(size_t(list.length) * 3, -1);
        fg_cam_place(&list, &fit, places.data(), t, x.data(), y.data(), edges);
    }
};

TEST(FgCamPlace, EndTimesGiveTheTwoRealFrames)
{
    const Motion m{{0.2, 1, 0}, 0.15, {12, -5, 30}};
    const std::vector<float> p = points(150, 21);
    List a, b;
    add_triangles(a.l, p, 1);
    add_triangles(b.l, moved(p, m), 1);
    FgCamParams params;
    fg_cam_defaults(&params);
    FgCamFit fit;
    std::vector<FgVertexPlace> places(3 * b.l.length);
    ASSERT_EQ(fg_cam_fit(&a.l, &b.l, &params, &fit, places.data()), 1);
    Placed out;
    for (const double t : {1.0, 1.5}) {
        out.run(b.l, fit, places, t);
        for (uint32_t i = 0; i < 3 * b.l.length; ++i) {
            ASSERT_EQ(out.x[i], b.l.prims[i / 3].sx[i % 3]);
            ASSERT_EQ(out.y[i], b.l.prims[i / 3].sy[i % 3]);
        }
    }
    for (const double t : {0.0, -0.5}) {
        out.run(b.l, fit, places, t);
        for (uint32_t i = 0; i < 3 * b.l.length; ++i) {
            ASSERT_NEAR(out.x[i], a.l.prims[i / 3].sx[i % 3], 0.02) << i;
            ASSERT_NEAR(out.y[i], a.l.prims[i / 3].sy[i % 3], 0.02) << i;
        }
    }
    EXPECT_EQ(fit.clamped, 0u);
    // Half-way lies strictly between, for a vertex that moved far enough.
    out.run(b.l, fit, places, 0.5);
    const float xa = a.l.prims[0].sx[0], xb = b.l.prims[0].sx[0];
    ASSERT_GT(std::fabs(xb - xa), 4);
    EXPECT_GT(std::fabs(out.x[0] - xa), 1);
    EXPECT_GT(std::fabs(out.x[0] - xb), 1);
    // A fit that failed draws everything where it was captured.
    fit.ok = 0;
    out.run(b.l, fit, places, 0.5);
    EXPECT_EQ(out.x[0], xb);
}

TEST(FgCamPlace, DepthBehindTheFloorIsClampedAndCounted)
{
    // Everything moved 200 units away since list A: at t = 0 the near
    // vertices (z 100) lay behind the camera and are drawn at a quarter of
    // their depth.
    FgCamFit fit = hand_fit();
    fit.view[0].t[2] = 200;
    List list;
    FgPrim p = prim(kFull);
    // The second vertex is so near that its floor is the 16-unit one.
    const float pos[3][3] = {{10, 0, 100}, {-10, 5, 40}, {10, 0, 1000}};
    for (int v = 0; v < 3; ++v) set_vertex(p, v, uint32_t(v + 1), pos[v]);
    fg_prims_add(&list.l, &p);
    const std::vector<FgVertexPlace> places(3, FgVertexPlace{FG_PLACE_CAMERA, 0, 1, 0, 0, 0, 0});
    const float near_dx = -10 * 256 / 16.0f + 10 * 256 / 40.0f;
    const struct {
        double t;
        uint32_t clamped;
        float dx0, dx1;  // displacements of the first two vertices
    } cases[] = {
        // Pt.z = z - 200 * (1 - t); the floor is max(z / 4, 16).
        {0.0, 2, 10 * 256 / 25.0f - 10 * 256 / 100.0f, near_dx},
        {0.5, 2, 10 * 256 / 25.0f - 10 * 256 / 100.0f, near_dx},
        {0.75, 1, 10 * 256 / 50.0f - 10 * 256 / 100.0f, near_dx},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.t);
        Placed out;
        out.run(list.l, fit, places, c.t);
        EXPECT_EQ(fit.clamped, c.clamped);
        EXPECT_NEAR(out.x[0] - p.sx[0], c.dx0, 1e-3);
        EXPECT_NEAR(out.x[1] - p.sx[1], c.dx1, 1e-3);
    }
}

TEST(FgCamPlace, NeighbourOnAPlacedEdgeFollowsTheEdgeElseThePrimitiveMean)
{
    // Ends A (100, y) and B (140, y) move by -10 and +20 px at t = 0; the
    // neighbour lies a quarter along, off the edge by `off`: on the edge it
    // moves -2.5, from the primitive's mean +5.
    const struct {
        const char* name;
        float y, off;
        float dx;
        uint32_t guessed;
    } cases[] = {
        {"0.5 px off", 100, 0.5f, -2.5f, 0},
        {"0.8 px off", 100, 0.8f, 5.0f, 1},
        {"across a cell border", 16.3f, -0.5f, -2.5f, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FgCamFit fit = hand_fit();
        List list;
        FgPrim p = prim(kFull);
        std::vector<FgVertexPlace> places(3);
        object_vertex(p, places[0], 0, 100, c.y, -10, 0);
        object_vertex(p, places[1], 1, 140, c.y, 20, 0);
        p.sx[2] = 110, p.sy[2] = c.y + c.off;
        places[2] = {FG_PLACE_NEIGHBOUR, 0, 0, 0, 0, 0, 0};
        fg_prims_add(&list.l, &p);
        Placed out;
        out.run(list.l, fit, places, 0);
        EXPECT_FLOAT_EQ(out.x[0], 90);
        EXPECT_FLOAT_EQ(out.x[1], 160);
        EXPECT_NEAR(out.x[2], 110 + c.dx, 1e-4);
        EXPECT_FLOAT_EQ(out.y[2], c.y + c.off);
        EXPECT_EQ(fit.guessed, c.guessed);
    }
}

TEST(FgCamPlace, CoincidentVerticesOfAViewMoveTogether)
{
    FgCamFit fit = hand_fit();
    List list;
    std::vector<FgVertexPlace> places(6);
    // Two triangles share a corner at (50, 50) but their own motions
    // differ (-10 and +20 px); a third corner is 1/8 px away.
    FgPrim p = prim(kFull), q = prim(kFull);
    object_vertex(p, places[0], 0, 50, 50, -10, 0);
    object_vertex(p, places[1], 1, 90, 50, -10, 0);
    object_vertex(p, places[2], 2, 50, 90, -10, 0);
    object_vertex(q, places[3], 0, 50, 50, 20, 0);
    object_vertex(q, places[4], 1, 50.125f, 10, 20, 0);
    object_vertex(q, places[5], 2, 90, 10, 20, 0);
    fg_prims_add(&list.l, &p);
    fg_prims_add(&list.l, &q);
    Placed out;
    out.run(list.l, fit, places, 0);
    EXPECT_FLOAT_EQ(out.x[0], 55);
    EXPECT_FLOAT_EQ(out.x[3], 55);
    EXPECT_FLOAT_EQ(out.x[1], 80);
    EXPECT_FLOAT_EQ(out.x[4], 70.125f);
}

TEST(FgCamPlace, SmallViewStaysWithTheReprojectionRuleAndGapsOpenAtBorders)
{
    for (const int reproject : {0, 1}) {
        SCOPED_TRACE(reproject);
        FgCamFit fit = hand_fit(2, reproject);
        // The second view covers a tenth of the first.
        fit.view[1].area[0] = 10, fit.view[1].area[1] = 10;
        fit.view[1].area[2] = 111, fit.view[1].area[3] = 86;
        List list;
        std::vector<FgVertexPlace> places(6);
        FgPrim p = prim(kFull), q = prim(kFull);
        object_vertex(p, places[0], 0, 0, 100, 6, 0);     // on the left border, moves right
        object_vertex(p, places[1], 1, 320, 100, -4, 0);  // on the right border, moves left
        object_vertex(p, places[2], 2, 160, 239.5f, 0, -3);  // on the bottom, moves up
        for (int v = 0; v < 3; ++v) object_vertex(q, places[3 + v], v, 30 + 10 * v, 30, 5, 0, 1);
        fg_prims_add(&list.l, &p);
        fg_prims_add(&list.l, &q);
        Placed out;
        out.run(list.l, fit, places, 0);
        EXPECT_FLOAT_EQ(out.x[0], 6);
        EXPECT_FLOAT_EQ(out.x[3], reproject ? 30 : 35);
        EXPECT_FLOAT_EQ(out.edges[0].left, 6);
        EXPECT_FLOAT_EQ(out.edges[0].right, 4);
        EXPECT_FLOAT_EQ(out.edges[0].bottom, 3.5f);
        EXPECT_FLOAT_EQ(out.edges[0].top, 0);
    }
}

TEST(FgViewAffine, TransformsTakeEitherFrameToTimeT)
{
    const Motion m{{0, 1, 0.3}, 0.2, {15, 4, -20}};
    const std::vector<float> p = points(150, 22);
    const std::vector<float> q = moved(p, m);
    List a, b;
    add_triangles(a.l, p, 1);
    add_triangles(b.l, q, 1);
    FgCamParams params;
    fg_cam_defaults(&params);
    FgCamFit fit;
    std::vector<FgVertexPlace> places(3 * b.l.length);
    ASSERT_EQ(fg_cam_fit(&a.l, &b.l, &params, &fit, places.data()), 1);
    auto apply = [](const float mm[9], const float c[3], const float* v, int r) {
        return mm[3 * r] * v[0] + mm[3 * r + 1] * v[1] + mm[3 * r + 2] * v[2] + c[r];
    };
    float mm[9], c[3];
    // From list B: at t = 0 onto list A, at t = 1 unchanged.
    ASSERT_EQ(fg_view_affine(&fit, 0, 0.0, mm, c), 1);
    for (int r = 0; r < 3; ++r) EXPECT_NEAR(apply(mm, c, &q[30], r), p[30 + r], 0.05);
    ASSERT_EQ(fg_view_affine(&fit, 0, 1.0, mm, c), 1);
    for (int r = 0; r < 3; ++r) EXPECT_NEAR(apply(mm, c, &q[30], r), q[30 + r], 0.01);
    // From list A: at t = 1 onto list B, at t = 0 unchanged.
    ASSERT_EQ(fg_view_affine_older(&fit, 0, 1.0, mm, c), 1);
    for (int r = 0; r < 3; ++r) EXPECT_NEAR(apply(mm, c, &p[30], r), q[30 + r], 0.05);
    ASSERT_EQ(fg_view_affine_older(&fit, 0, 0.0, mm, c), 1);
    for (int r = 0; r < 3; ++r) EXPECT_NEAR(apply(mm, c, &p[30], r), p[30 + r], 1e-3);
    EXPECT_EQ(fg_view_affine(&fit, 1, 0.5, mm, c), 0);
    EXPECT_EQ(fg_view_affine(&fit, -1, 0.5, mm, c), 0);
    EXPECT_EQ(fg_view_affine_older(nullptr, 0, 0.5, mm, c), 0);
}

}  // namespace
