// HUD matching: screen-space primitives that moved a little are drawn part
// of the way, larger moves and identical ones stay, matching follows the
// drawing order with a bounded look-ahead, and only small movers are
// flagged.
#include <gtest/gtest.h>

#include <vector>

#include "fg_scene.h"
#include "gpu/fg_hud.h"

using namespace fg_test;

namespace {

// A screen-space triangle of the given appearance at (x, y), w wide.
FgPrim hud(uint32_t key, float x, float y, float w = 16)
{
    FgPrim p = prim(kFull);
    p.key = key;
    const float xs[3] = {x, x + w, x}, ys[3] = {y, y, y + 8};
    for (int v = 0; v < 3; ++v) p.sx[v] = xs[v], p.sy[v] = ys[v];
    return p;
}

struct Out {
    std::vector<float> x, y;
    explicit Out(const FgPrimList& b)
    {
        for (uint32_t i = 0; i < b.length; ++i)
            for (int v = 0; v < 3; ++v) x.push_back(b.prims[i].sx[v]), y.push_back(b.prims[i].sy[v]);
    }
};

TEST(FgHud, SmallMovesAreDrawnPartOfTheWay)
{
    const struct {
        float max_move;
        double t;
        float x0;
    } cases[] = {
        {4, 0.25, 50.75f},  // moved 3 px from A (53) to B (50): a quarter back
        {2, 0.25, 50},      // over the limit: unchanged
        {4, 0, 50},         // end times do nothing
        {4, 1, 50},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.max_move << " " << c.t);
        List a, b;
        FgPrim pa = hud(7, 53, 20), pb = hud(7, 50, 20);
        fg_prims_add(&a.l, &pa);
        fg_prims_add(&b.l, &pb);
        Out out(b.l);
        fg_hud_lerp(&b.l, &a.l, c.t, out.x.data(), out.y.data(), c.max_move);
        EXPECT_FLOAT_EQ(out.x[0], c.x0);
        EXPECT_FLOAT_EQ(out.x[1], c.x0 + 16);
        EXPECT_FLOAT_EQ(out.y[2], 28);
    }
}

TEST(FgHud, MatchingFollowsDrawingOrderWithBoundedLookAhead)
{
    // List A lost B's first element; B's second and third still match as
    // long as they lie within the next 8 screen-space primitives of A.
    for (const int fillers : {7, 8}) {
        SCOPED_TRACE(fillers);
        List a, b;
        FgPrim projected = prim(kFull);
        projected.src[0] = 5;  // passed over without counting
        fg_prims_add(&a.l, &projected);
        for (int i = 0; i < fillers; ++i) {
            FgPrim f = hud(100 + i, 0, 0);
            fg_prims_add(&a.l, &f);
        }
        FgPrim a2 = hud(2, 12, 0), a3 = hud(3, 32, 0);
        fg_prims_add(&a.l, &a2);
        fg_prims_add(&a.l, &a3);
        FgPrim b1 = hud(1, 0, 0), b2 = hud(2, 10, 0), b3 = hud(3, 30, 0);
        fg_prims_add(&b.l, &b1);
        fg_prims_add(&b.l, &b2);
        fg_prims_add(&b.l, &projected);
        fg_prims_add(&b.l, &b3);
        Out out(b.l);
        fg_hud_lerp(&b.l, &a.l, 0.5, out.x.data(), out.y.data(), 4);
        EXPECT_FLOAT_EQ(out.x[0], 0);
        EXPECT_FLOAT_EQ(out.x[3], fillers < 8 ? 11 : 10);
        // With 8 fillers b2 found nothing and the cursor stayed; b3 then
        // also lies 9 candidates on.
        EXPECT_FLOAT_EQ(out.x[9], fillers < 8 ? 31 : 30);
    }
}

TEST(FgHud, FlagsOnlySmallMatchedMovers)
{
    List a, b;
    // Moving small, identical, moving but 60 px wide, and a different view.
    FgPrim a0 = hud(1, 13, 0), a1 = hud(2, 40, 40), a2 = hud(3, 102, 0, 60), a3 = hud(4, 3, 100);
    FgPrim b0 = hud(1, 10, 0), b1 = hud(2, 40, 40), b2 = hud(3, 100, 0, 60), b3 = hud(4, 0, 100);
    a3.view_key ^= 1;
    for (FgPrim* p : {&a0, &a1, &a2, &a3}) fg_prims_add(&a.l, p);
    for (FgPrim* p : {&b0, &b1, &b2, &b3}) fg_prims_add(&b.l, p);
    std::vector<uint8_t> flags(4, 7);
    fg_hud_match(&b.l, &a.l, 4, flags.data());
    EXPECT_EQ(flags, (std::vector<uint8_t>{1, 0, 0, 0}));
    // The wide one is still interpolated.
    Out out(b.l);
    fg_hud_lerp(&b.l, &a.l, 0.5, out.x.data(), out.y.data(), 4);
    EXPECT_FLOAT_EQ(out.x[6], 101);
    EXPECT_FLOAT_EQ(out.x[9], 0);
    // Without list A every flag is cleared.
    fg_hud_match(&b.l, nullptr, 4, flags.data());
    EXPECT_EQ(flags, (std::vector<uint8_t>{0, 0, 0, 0}));
}

}  // namespace
