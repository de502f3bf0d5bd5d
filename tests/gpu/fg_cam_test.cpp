// Camera fit: known motions are recovered per view, implausible ones are
// refused with their reason, small failing views do not fail the fit, the
// pairing's ratio test and duplicate folding, and the same input always
// gives the same answer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "fg_scene.h"
#include "gpu/fg_cam.h"

using namespace fg_test;

namespace {

// Holds one fit's result together with a place for each vertex of list B: vertex v of primitive i
// sits at places[3 * i + v], the indexing the tests below use.
struct Fit {
    FgCamFit fit{};
    std::vector<FgVertexPlace> places;
    // Returns what fg_cam_fit returns, 1 for a fit and 0 for a refusal; null params mean the
    // defaults. The places are refilled with 9s before the call, so an entry the fit did not write
    // does not pass for a zeroed result. The one entry past the last vertex keeps data() usable
    // for an empty list B.
    int run(const FgPrimList& a, const FgPrimList& b, const FgCamParams* params = nullptr)
    {
        FgCamParams def;
        fg_cam_defaults(&def);
        places.assign(size_t(b.length) * 3 + 1, FgVertexPlace{9, 9, 9, 0, 0, 0, 0});
        return fg_cam_fit(&a, &b, params ? params : &def, &fit, places.data());
    }
    int kinds(int kind) const
    {
        int n = 0;
        // Stops before the extra entry. Comparing i + 1 with the size, rather than i with size() -
        // 1, also keeps the unsigned arithmetic from wrapping when no run has filled the vector.
        for (size_t i = 0; i + 1 < places.size(); ++i) n += places[i].kind == kind;
        return n;
    }
};

// A fit without a complaint has a null reason, and building a std::string from null is undefined.
// Mapping it to "" also makes the comparisons go by text, not by pointer.
std::string why(const char* s) { return s ? s : ""; }

// Runs f with the stack deeper by `depth` frames, so that anything taken
// from an address differs between calls.
template <class F>
void at_depth(int depth, F&& f)
{
    // Volatile, so the writes cannot be dropped and each level really takes up this much stack.
    volatile char pad[96];
    pad[0] = char(depth);
    if (depth > 0)
        at_depth(depth - 1, f);  // not a tail call: each level keeps its frame
    else
        f();
    // Touching pad after the recursive call leaves work to do on return, which is what keeps that
    // call out of tail position.
    pad[1] = pad[0];
}

TEST(FgPrims, ListGrowsByDoublingAndKeepsRecords)
{
    List list;
    FgPrim p = prim(kFull);
    for (uint32_t i = 0; i < 1500; ++i) {
        p.id = i;
        ASSERT_EQ(fg_prims_add(&list.l, &p), 1);
        // The first add allocates room for 1024 records; the 1025th, with id 1024, is the one that
        // makes it double.
        if (i == 0) EXPECT_EQ(list.l.capacity, 1024u);
    }
    EXPECT_EQ(list.l.capacity, 2048u);
    EXPECT_EQ(list.l.length, 1500u);
    // The first record after the growth and the last one: the ids differ although one p was reused
    // for all adds, so the list must hold copies.
    EXPECT_EQ(list.l.prims[1024].id, 1024u);
    EXPECT_EQ(list.l.prims[1499].id, 1499u);
    // A reset drops the records but keeps the storage, so refilling the list needs no new
    // allocation up to 2048.
    fg_prims_reset(&list.l);
    EXPECT_EQ(list.l.length, 0u);
    EXPECT_EQ(list.l.capacity, 2048u);
}

TEST(FgPrims, HashIsFnv1aOverLittleEndianWordBytes)
{
    const uint32_t a = 0x61;
    // The count is in words, not bytes: 0x61 goes in as 61 00 00 00, so the value differs from the
    // hash of the single byte 0x61.
    EXPECT_EQ(fg_hash(FG_HASH_BASIS, &a, 1), 0xf5e1d3e4u);
    const uint32_t two[2] = {0x12345678u, 1};
    EXPECT_EQ(fg_hash(FG_HASH_BASIS, two, 2), 0xe5a78bc4u);
    // Continuing over the second word equals hashing both at once.
    EXPECT_EQ(fg_hash(fg_hash(FG_HASH_BASIS, two, 1), two + 1, 1), 0xe5a78bc4u);
    // With no words, or a negative count, the seed comes back unchanged and the data is not mixed
    // in.
    EXPECT_EQ(fg_hash(1234u, two, 0), 1234u);
    EXPECT_EQ(fg_hash(1234u, two, -3), 1234u);
}

struct MotionCase {
    const char* name;
    Motion m;
};

TEST(FgCamFit, RecoversKnownMotionOfEveryView)
{
    const MotionCase cases[] = {
        {"still", {{0, 1, 0}, 0, {0, 0, 0}}},
        {"pan", {{0, 1, 0}, 0.1, {0, 0, 0}}},
        {"dolly", {{0, 0, 0}, 0, {5, -3, 40}}},
        {"turn and move", {{0.3, 1, -0.2}, 0.25, {-20, 8, 30}}},
    };
    const int32_t left[4] = {0, 0, 160, 240}, right[4] = {160, 0, 320, 240};
    for (const MotionCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Two split-screen views, the second moving by the inverse motion.
        const std::vector<float> p0 = points(120, 1), p1 = points(90, 2);
        // Turns and shifts sideways the opposite way, with no y or z travel. In the moving cases
        // one camera therefore cannot explain both views, and a fit that mixed them would miss the
        // expected values.
        const Motion inv{{c.m.axis[0], c.m.axis[1], c.m.axis[2]}, -c.m.angle, {-c.m.t[0], 0, 0}};
        List a, b;
        add_triangles(a.l, p0, 1, left);
        add_triangles(a.l, p1, 1000, right);
        add_triangles(b.l, moved(p0, c.m), 1, left);
        add_triangles(b.l, moved(p1, inv), 1000, right);
        Fit f;
        ASSERT_EQ(f.run(a.l, b.l), 1) << why(f.fit.why);
        ASSERT_EQ(f.fit.views, 2u);
        const Motion* want[2] = {&c.m, &inv};
        for (int v = 0; v < 2; ++v) {
            const FgView& view = f.fit.view[v];
            EXPECT_EQ(view.ok, 1);
            // The input has no noise and no stray objects, so every item must find its pair and
            // every pair must agree with the camera.
            EXPECT_EQ(view.inliers, view.pairs);
            EXPECT_EQ(view.pairs, view.items);
            // A quaternion and its negation are the same rotation; the fit settles on the one with
            // q[0] not negative, and the expected value below is brought to the same sign.
            EXPECT_GE(view.q[0], 0);
            const Motion& m = *want[v];
            const double n = std::sqrt(m.axis[0] * m.axis[0] + m.axis[1] * m.axis[1] + m.axis[2] * m.axis[2]);
            // The axes are not unit length, hence the division by n; "dolly" has a zero axis,
            // which would otherwise give 0 / 0. For "pan", angle 0.1 about y gives q = (0.99875,
            // 0, 0.04998, 0).
            const double s = n > 0 ? std::sin(m.angle / 2) / n : 0;
            double q[4] = {std::cos(m.angle / 2), m.axis[0] * s, m.axis[1] * s, m.axis[2] * s};
            if (q[0] < 0)
                for (double& x : q) x = -x;
            for (int k = 0; k < 4; ++k) EXPECT_NEAR(view.q[k], q[k], 1e-4) << "view " << v << " q" << k;
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(view.t[k], m.t[k], 0.2) << "view " << v << " t" << k;
        }
        EXPECT_EQ(f.fit.view[0].area[2], 160.0f);
        EXPECT_EQ(f.fit.view[1].area[0], 160.0f);
        EXPECT_EQ(f.fit.place_camera, 3 * b.l.length);
        EXPECT_EQ(f.kinds(FG_PLACE_CAMERA), int(3 * b.l.length));
        EXPECT_EQ(f.places[3].view, 0);
        // 120 points make 40 triangles, so triangle 40 is the first one of the right-hand view.
        EXPECT_EQ(f.places[3 * 40].view, 1);
    }
}

TEST(FgCamFit, OutliersNearbyAreObjectsAndTheirUnmatchedNeighboursFollow)
{
    const Motion m{{0, 1, 0}, 0.05, {3, 0, 10}};
    const std::vector<float> p = points(150, 3);
    std::vector<float> q = moved(p, m);
    // The first ten triangles form an object that moved on its own, a
    // little; each of them has a third vertex that list A never saw.
    for (int i = 0; i < 30; ++i) q[3 * i] += 12;
    List a, b;
    add_triangles(a.l, p, 1);
    add_triangles(b.l, q, 1);
    // Shifts the third source out of list A's range, so that vertex has no pair and can only be
    // placed through the other two of its triangle.
    for (int i = 0; i < 10; ++i) b.l.prims[i].src[2] += 5000;
    Fit f;
    ASSERT_EQ(f.run(a.l, b.l), 1) << why(f.fit.why);
    for (int i = 0; i < 10; ++i) {
        for (int v = 0; v < 2; ++v) {
            const FgVertexPlace& pl = f.places[3 * i + v];
            ASSERT_EQ(pl.kind, FG_PLACE_OBJECT) << i;
            EXPECT_EQ(pl.matched, 1);
            // Each triangle takes nine floats, so this is the x of vertex v in list A: an object
            // vertex carries its real old position, not one derived from the camera.
            EXPECT_FLOAT_EQ(pl.old_x, p[9 * i + 3 * v]);
        }
        EXPECT_EQ(f.places[3 * i + 2].kind, FG_PLACE_NEIGHBOUR);
        EXPECT_EQ(f.places[3 * i + 2].matched, 0);
    }
    EXPECT_EQ(f.places[3 * 10].kind, FG_PLACE_CAMERA);
    // Ten triangles give 2 * 10 object vertices and 10 neighbours; the remaining 150 - 30 follow
    // the camera.
    EXPECT_EQ(f.fit.place_object, 20u);
    EXPECT_EQ(f.fit.place_neighbour, 10u);
    EXPECT_EQ(f.fit.place_camera, 3 * b.l.length - 30);
    // The object's own shift must not pull the camera's motion towards it.
    EXPECT_NEAR(f.fit.view[0].t[2], 10, 0.2);
}

TEST(FgCamFit, ScreenSpaceVertexOfAPlacedTriangleIsANeighbour)
{
    const std::vector<float> p = points(90, 4);
    List a, b;
    add_triangles(a.l, p, 1);
    add_triangles(b.l, p, 1);
    // Source 0 marks a vertex without a projection. Triangle 5, vertex 1 is place 3 * 5 + 1 = 16.
    b.l.prims[5].src[1] = 0;
    FgPrim hud = prim(kFull);  // a triangle without sources stays as drawn
    fg_prims_add(&b.l, &hud);
    Fit f;
    ASSERT_EQ(f.run(a.l, b.l), 1);
    EXPECT_EQ(f.places[16].kind, FG_PLACE_NEIGHBOUR);
    EXPECT_EQ(f.places[16].view, 0);
    EXPECT_EQ(f.places[3 * 30].kind, FG_PLACE_UNCHANGED);
    EXPECT_EQ(f.places[3 * 30].view, -1);
    // Only the three vertices of the sourceless triangle; the vertex at 16 counts as a neighbour
    // instead.
    EXPECT_EQ(f.fit.place_unchanged, 3u);
    EXPECT_EQ(f.fit.prims, 31u);
}

// A null why means the motion must be accepted. The cases come in pairs just either side of a
// limit.
struct RefusalCase {
    const char* name;
    Motion m;
    const char* why;
};

TEST(FgCamFit, RefusesImplausibleCameraMotion)
{
    const std::vector<float> p = points(150, 5);
    float zs[150];
    for (int i = 0; i < 150; ++i) zs[i] = p[3 * i + 2];
    // The histogram median the fit uses; a sideways move keeps the depths.
    float zmin = 1e9f, zmax = -1e9f;
    for (float z : zs) zmin = std::min(zmin, z), zmax = std::max(zmax, z);
    int bins[64] = {};
    // The factor 63.999 instead of 64 keeps the largest depth in bin 63; with 64 it would index
    // one past the array.
    for (float z : zs) bins[int((z - zmin) / (zmax - zmin) * 63.999)]++;
    double median = 0;
    // Takes the middle of the first bin at which half of the 150 depths are reached. With depths
    // from 100 to 740, for instance, bin 31 would give 100 + 31.5 * 10 = 415.
    for (int bsum = 0, k = 0; k < 64; ++k)
        if ((bsum += bins[k]) * 2 >= 150) {
            median = zmin + (k + 0.5) * (zmax - zmin) / 64;
            break;
        }
    const RefusalCase cases[] = {
        {"shift 0.45", {{0, 0, 0}, 0, {0.45 * median, 0, 0}}, nullptr},
        {"shift 0.6", {{0, 0, 0}, 0, {0.6 * median, 0, 0}}, "camera moved too far"},
        {"turn 0.34", {{0, 1, 0}, 0.34, {0, 0, 0}}, nullptr},
        {"turn 0.36", {{0, 1, 0}, 0.36, {0, 0, 0}}, "camera turned too far"},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        List a, b;
        add_triangles(a.l, p, 1);
        add_triangles(b.l, moved(p, c.m), 1);
        Fit f;
        const int ok = f.run(a.l, b.l);
        EXPECT_EQ(ok, c.why ? 0 : 1) << why(f.fit.why);
        EXPECT_EQ(why(f.fit.why), why(c.why));
        if (c.why) {
            EXPECT_EQ(why(f.fit.view[0].why), c.why);
            // A refusal leaves no vertex half placed: all stay as drawn and belong to no view.
            EXPECT_EQ(f.kinds(FG_PLACE_UNCHANGED), int(3 * b.l.length));
            EXPECT_EQ(f.places[0].view, -1);
        }
    }
}

TEST(FgCamFit, RefusesListsItCannotFit)
{
    const std::vector<float> p = points(150, 6);
    // Each row breaks one condition: 7 triangles offer at most 21 pairs, 0 iterations try no
    // motion at all, and cleared sources leave nothing to pair.
    struct Case {
        const char* name;
        int a_prims;  // triangles of list A (list B has 50)
        int views;
        int iterations;
        bool sources;
        const char* why;
    } cases[] = {
        {"few pairs", 7, 1, 64, true, "few pairs"},
        {"no samples", 50, 1, 0, true, "no consistent camera"},
        {"fifth view", 50, 5, 64, true, "too many views"},
        {"screen space only", 50, 1, 64, false, "no projections"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        List a, b;
        add_triangles(a.l, std::vector<float>(p.begin(), p.begin() + 9 * c.a_prims), 1);
        add_triangles(b.l, p, 1);
        for (uint32_t i = 0; i < b.l.length; ++i) {
            // Spreads the triangles over areas whose bottom edge differs by one line, each with
            // its own key: five views run from 240 down to 236, while views = 1 leaves all at 240.
            const int32_t area[4] = {0, 0, 320, 240 - int32_t(i % c.views)};
            b.l.prims[i].view_key = area_key(area);
            if (!c.sources) std::memset(b.l.prims[i].src, 0, sizeof b.l.prims[i].src);
        }
        FgCamParams params;
        fg_cam_defaults(&params);
        params.iterations = c.iterations;
        Fit f;
        EXPECT_EQ(f.run(a.l, b.l, &params), 0);
        EXPECT_EQ(f.fit.ok, 0);
        EXPECT_EQ(why(f.fit.why), c.why);
        EXPECT_EQ(f.kinds(FG_PLACE_UNCHANGED), int(3 * b.l.length));
    }
}

TEST(FgCamFit, OnlyAViewOfAtLeastMinPairsPrimitivesFailsTheFit)
{
    const std::vector<float> p = points(150, 7), small = points(90, 8);
    // One primitive either side of the limit. The view without pairs is never ok itself; what
    // changes is whether it takes the whole fit down.
    for (const int n : {23, 24}) {
        for (const int partial : {0, 1}) {
            SCOPED_TRACE(testing::Message() << n << " primitives, partial " << partial);
            const int32_t corner[4] = {0, 0, 80, 60};
            List a, b;
            add_triangles(a.l, p, 1);
            add_triangles(b.l, p, 1);
            // The small view is in list B only: it has no pairs.
            add_triangles(b.l, std::vector<float>(small.begin(), small.begin() + 9 * n), 1000, corner);
            FgCamParams params;
            fg_cam_defaults(&params);
            params.partial = partial;
            Fit f;
            const bool fails = n >= 24 && !partial;
            EXPECT_EQ(f.run(a.l, b.l, &params), fails ? 0 : 1);
            EXPECT_EQ(f.fit.view[1].ok, 0);
            EXPECT_EQ(why(f.fit.view[1].why), "few pairs");
            // With 24 primitives the reason is reported even when partial lets the fit succeed, so
            // a non-null why does not by itself mean failure.
            EXPECT_EQ(why(f.fit.why), n >= 24 ? "few pairs" : "");
            EXPECT_EQ(f.kinds(FG_PLACE_CAMERA), fails ? 0 : 150);
            // The first vertex after the 50 triangles of the good view, so it belongs to the small
            // one.
            EXPECT_EQ(f.places[3 * 50].kind, FG_PLACE_UNCHANGED);
            EXPECT_EQ(f.places[3 * 50].view, -1);
        }
    }
}

TEST(FgCamFit, RatioTestRejectsAmbiguousSourcesAndDuplicatesCountOnce)
{
    const std::vector<float> p = points(90, 9);
    // List B has the first triangle 0.5 units off; list A holds its sources
    // twice: 0.5 away and |extra - 0.5| away. The nearest must be at most
    // half the second.
    const struct {
        float extra;
        uint32_t pairs;
    } cases[] = {{1.4f, 87}, {1.6f, 90}};
    // With extra 1.4 the twin is 0.9 away and 0.5 exceeds 0.45, so the triangle's three sources
    // are refused, leaving 87. With 1.6 the twin is 1.1 away and 0.5 is within 0.55, so all 90
    // pair.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.extra);
        List a, b;
        add_triangles(a.l, p, 1);
        FgPrim twin = a.l.prims[0];
        for (int v = 0; v < 3; ++v) twin.pos[v][0] += c.extra;
        fg_prims_add(&a.l, &twin);
        add_triangles(b.l, p, 1);
        for (int v = 0; v < 3; ++v) b.l.prims[0].pos[v][0] += 0.5f;
        // The record passed in lies in the list's own array; with 31 records in room for 1024 the
        // add does not move it.
        fg_prims_add(&b.l, &b.l.prims[0]);  // drawn twice: the same three items
        Fit f;
        ASSERT_EQ(f.run(a.l, b.l), 1) << why(f.fit.why);
        EXPECT_EQ(f.fit.view[0].items, 90u);
        EXPECT_EQ(f.fit.view[0].pairs, c.pairs);
        EXPECT_EQ(f.places[0].matched, c.pairs == 90 ? 1 : 0);
        // Folding affects only the fit's items: the repeated triangle still gets its own places,
        // matched just as the first one.
        EXPECT_EQ(f.places[3 * 30].matched, f.places[0].matched);
    }
}

TEST(FgCamFit, SameInputGivesTheSameFit)
{
    // Half the triangles follow one motion and half another: which one
    // wins depends on the random samples alone, and those must depend on
    // nothing but the input (not the call, the thread or its stack).
    const Motion m1{{1, 2, 0.5}, 0.2, {10, -4, 25}}, m2{{0, 1, 0}, -0.1, {-30, 0, 5}};
    const std::vector<float> p = points(300, 10);
    const std::vector<float> q1 = moved(p, m1), q2 = moved(p, m2);
    List a, b;
    add_triangles(a.l, p, 1);
    std::vector<float> q(p.size());
    // i / 9 is the triangle's index, so whole triangles alternate: even ones follow m1, odd ones
    // m2.
    for (size_t i = 0; i < q.size(); ++i) q[i] = ((i / 9) % 2 ? q2 : q1)[i];
    add_triangles(b.l, q, 1);
    FgCamParams params;
    fg_cam_defaults(&params);
    // Neither motion can explain more than half the pairs, so the required share has to lie below
    // 0.5.
    params.min_inlier_frac = 0.3f;
    Fit first;
    ASSERT_EQ(first.run(a.l, b.l, &params), 1) << why(first.fit.why);
    // Exactly half: no pair of one motion happens to agree with the other.
    EXPECT_EQ(first.fit.view[0].inliers, first.fit.view[0].pairs / 2);
    // The sequence seeded by the pair count meets a sample of the second
    // motion first.
    EXPECT_NEAR(first.fit.view[0].t[0], m2.t[0], 0.1);
    // Run 0 uses a fresh thread, joined before the results are read; the others run 3 to 21 frames
    // deeper on this one.
    for (int run = 0; run < 8; ++run) {
        SCOPED_TRACE(run);
        Fit again;
        if (run == 0)
            std::thread([&] { again.run(a.l, b.l, &params); }).join();
        else
            at_depth(3 * run, [&] { again.run(a.l, b.l, &params); });
        // Compared bit for bit, since a tolerance would hide a fit reached from different samples
        // that ends almost in the same place.
        EXPECT_EQ(std::memcmp(first.fit.view[0].q, again.fit.view[0].q, sizeof first.fit.view[0].q), 0);
        EXPECT_EQ(std::memcmp(first.fit.view[0].t, again.fit.view[0].t, sizeof first.fit.view[0].t), 0);
        EXPECT_EQ(first.fit.view[0].inliers, again.fit.view[0].inliers);
        EXPECT_EQ(std::memcmp(first.places.data(), again.places.data(), first.places.size() * sizeof(FgVertexPlace)), 0);
    }
}

}  // namespace
