// Vector, colour and lighting commands: results and FLAG bits against
// values worked out by hand from the console's formulas, the sf/lm bits,
// MVMVA's selections with the far-colour and garbage-matrix cases, and the
// triple forms against their single forms.
#include <random>

#include "gte_test_support.h"

namespace {

using namespace gtetest;

constexpr uint32_t kCode = 0x40000000u;

class GteCommands : public GteTest {
protected:
    // The worked lighting scene: identity light matrix and light colour
    // matrix, background (0x10, 0x20, 0x30), far colour (0x100, 0x200,
    // 0x300), colour (0x80, 0x40, 0x20), IR0 one half, V0 (0x800, 0x400, 0x200).
    void lighting_scene() {
        diagonal(L11L12, 0x1000);
        diagonal(LR1LR2, 0x1000);
        vec(RBK, 0x10, 0x20, 0x30);
        vec(RFC, 0x100, 0x200, 0x300);
        data(RGBC, kCode | 0x204080u);
        data(IR0, 0x800);
        vertex(0, 0x800, 0x400, 0x200);
    }
};

struct Expect {
    const char* name;
    uint32_t word;
    bool from_ir; // starts from the IR present at entry (the light matrix and V0 unused)
    int32_t mac[3];
    int16_t ir[3];
    uint32_t rgb2;
};

TEST_F(GteCommands, LightingAndColourCommandsOnTheWorkedScene) {
    const Expect cases[] = {
        // light transform gives IR = V0, light colour adds the background
        {"NCS", cmd(NCS), false, {0x810, 0x420, 0x230}, {0x810, 0x420, 0x230}, kCode | 0x234281u},
        // ... then times the colour (R/16 * IR / 256)
        {"NCCS", cmd(NCCS), false, {0x408, 0x108, 0x46}, {0x408, 0x108, 0x46}, kCode | 0x041040u},
        // ... or half-way towards the far colour
        {"NCDS", cmd(NCDS), false, {0x284, 0x184, 0x1A3}, {0x284, 0x184, 0x1A3}, kCode | 0x1A1828u},
        {"CC", cmd(CC), true, {0x408, 0x108, 0x46}, {0x408, 0x108, 0x46}, kCode | 0x041040u},
        {"CDP", cmd(CDP), true, {0x284, 0x184, 0x1A3}, {0x284, 0x184, 0x1A3}, kCode | 0x1A1828u},
        {"DPCL", cmd(DPCL), true, {0x280, 0x180, 0x1A0}, {0x280, 0x180, 0x1A0}, kCode | 0x1A1828u},
        {"INTPL", cmd(INTPL), true, {0x480, 0x300, 0x280}, {0x480, 0x300, 0x280}, kCode | 0x283048u},
    };
    for (const Expect& c : cases) {
        SetUp();
        lighting_scene();
        if (c.from_ir) {
            const int16_t garbage[9] = {0x7FFF, 0x7FFF, 0x7FFF, 0x7FFF, 0x7FFF, 0x7FFF, 0x7FFF, 0x7FFF, 0x7FFF};
            matrix(L11L12, garbage);
            ir(0x800, 0x400, 0x200);
        }
        run(c.word);
        SCOPED_TRACE(c.name);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(sdata(MAC1 + i), c.mac[i]) << "MAC" << i + 1;
            EXPECT_EQ(sdata(IR1 + i), c.ir[i]) << "IR" << i + 1;
        }
        EXPECT_EQ(data(RGB2), c.rgb2);
        EXPECT_EQ(ctrl(FLAG), 0u);
    }
}

// A light from behind: lm clamps the light transform at 0 (an IR flag that
// counts in the summary); without lm the negative light reaches the colour,
// which saturates at 0 (a colour flag that does not).
TEST_F(GteCommands, LmBitOnTheLightingPath) {
    for (bool lm : {true, false}) {
        SetUp();
        lighting_scene();
        vertex(0, -0x800, 0, 0);
        run(cmd(NCS, true, lm));
        SCOPED_TRACE(lm ? "lm" : "no lm");
        EXPECT_EQ(sdata(IR1), lm ? 0x10 : -0x7F0);
        EXPECT_EQ(data(RGB2) & 0xFFu, lm ? 0x01u : 0x00u);
        EXPECT_EQ(ctrl(FLAG), lm ? 0x81000000u : 0x00200000u);
    }
}

TEST_F(GteCommands, TripleFormsPushTheColoursOfV0V1V2InOrder) {
    lighting_scene();
    vertex(1, 0x400, 0x200, 0x100);
    vertex(2, 0x200, 0x100, 0x080);
    run(cmd(NCT));
    EXPECT_EQ(data(RGB0), kCode | 0x234281u);
    EXPECT_EQ(data(RGB1), kCode | 0x132241u);
    EXPECT_EQ(data(RGB2), kCode | 0x0B1221u);
    EXPECT_EQ(sdata(MAC1), 0x210) << "MAC and IR of V2";

    // NCDT and NCCT equal three single commands on V0, V1, V2 in turn
    const struct { uint32_t triple, single; } forms[] = {{NCDT, NCDS}, {NCCT, NCCS}, {NCT, NCS}};
    std::mt19937 rng(3);
    for (const auto& f : forms)
        for (int round = 0; round < 20; ++round) {
            SetUp();
            lighting_scene();
            int16_t v[9];
            for (int16_t& c : v) c = (int16_t)rng();
            const int16_t m[9] = {(int16_t)rng(), (int16_t)rng(), (int16_t)rng(), (int16_t)rng(), (int16_t)rng(),
                                  (int16_t)rng(), (int16_t)rng(), (int16_t)rng(), (int16_t)rng()};
            matrix(L11L12, m);
            matrix(LR1LR2, m);
            data(RGBC, rng());
            const bool lm = rng() & 1;
            for (uint32_t n = 0; n < 3; ++n) vertex(n, v[3 * n], v[3 * n + 1], v[3 * n + 2]);
            CPUState start = cpu;
            run(cmd(f.triple, true, lm));
            const CPUState triple = cpu;
            cpu = start;
            uint32_t flags = 0;
            for (uint32_t n = 0; n < 3; ++n) {
                vertex(0, v[3 * n], v[3 * n + 1], v[3 * n + 2]);
                run(cmd(f.single, true, lm));
                flags |= ctrl(FLAG);
            }
            for (uint32_t r : {IR1, IR2, IR3, MAC1, MAC2, MAC3, RGB0, RGB1, RGB2})
                EXPECT_EQ(triple.gte_data[r], cpu.gte_data[r]) << "command " << f.triple << " register " << r;
            EXPECT_EQ(triple.gte_ctrl[FLAG], flags) << "FLAG is cleared once and collects all three";
        }
}

TEST_F(GteCommands, DepthCueOfTheColour) {
    // IR0 = 0 and sf: the colour unchanged
    data(RGBC, 0x40302010u);
    vec(RFC, 0x7FF, 0x123, 0);
    run(cmd(DPCS));
    EXPECT_EQ(data(RGB2), 0x40302010u);
    EXPECT_EQ(ctrl(FLAG), 0u);

    // without sf every non-zero channel saturates, with its IR and colour flags
    SetUp();
    data(RGBC, 0x40302010u);
    run(cmd(DPCS, false));
    EXPECT_EQ(data(RGB2), 0x40FFFFFFu);
    EXPECT_EQ(ctrl(FLAG), 0x81F80000u);

    // lm leaves the pull towards the far colour alone: half-way to black
    for (bool lm : {false, true}) {
        SetUp();
        data(RGBC, 0x80);
        data(IR0, 0x800);
        run(cmd(DPCS, true, lm));
        EXPECT_EQ(data(RGB2), 0x40u) << lm;
    }

    // IR0 = 1.0: the far colour whatever the colour
    SetUp();
    data(RGBC, 0x7F80C0FFu);
    data(IR0, 0x1000);
    vec(RFC, 0x100, 0x200, 0x300);
    run(cmd(DPCS));
    EXPECT_EQ(data(RGB2), 0x7F302010u);

    // DPCT walks the FIFO: with IR0 = 0 it keeps it, CODE from RGBC
    SetUp();
    data(RGBC, 0x55000000u);
    data(RGB0, 0x11010203u);
    data(RGB1, 0x22040506u);
    data(RGB2, 0x33070809u);
    run(cmd(DPCT));
    EXPECT_EQ(data(RGB0), 0x55010203u);
    EXPECT_EQ(data(RGB1), 0x55040506u);
    EXPECT_EQ(data(RGB2), 0x55070809u);
}

TEST_F(GteCommands, GeneralPurposeInterpolation) {
    // GPF: MAC = IR0 * IR; the colour saturates, which leaves the summary clear
    data(IR0, 0x1000);
    ir(0x1000, 0, 0);
    run(cmd(GPF));
    EXPECT_EQ(sdata(MAC1), 0x1000);
    EXPECT_EQ(sdata(IR1), 0x1000);
    EXPECT_EQ(data(RGB2) & 0xFFu, 0xFFu);
    EXPECT_EQ(ctrl(FLAG), 0x00200000u);

    // GPL adds to the MAC present at entry
    SetUp();
    data(IR0, 0x1000);
    ir(0x1000, 0x10, 0);
    data(MAC1, 0x100);
    data(MAC2, (uint32_t)-0x20);
    run(cmd(GPL));
    EXPECT_EQ(sdata(MAC1), 0x1100);
    EXPECT_EQ(sdata(MAC2), -0x10) << "0x10 * 0x1000 >> 12 = 0x10 added";

    // A MAC near 2^31 shifted up by sf overflows the 44-bit accumulator
    SetUp();
    data(IR0, 0x7FFF);
    ir(0x7FFF, 0, 0);
    data(MAC1, 0x7FFFFFFFu);
    run(cmd(GPL));
    EXPECT_EQ(data(MAC1), 0x8003FFEFu);
    EXPECT_EQ(sdata(IR1), -0x8000);
    EXPECT_EQ(ctrl(FLAG), 0xC1200000u) << "MAC1 overflow, IR1 and R saturated";
}

TEST_F(GteCommands, SquareAndCrossProduct) {
    ir(-0x8000, 0x1000, 3);
    run(cmd(SQR, false));
    EXPECT_EQ(data(MAC1), 0x40000000u);
    EXPECT_EQ(sdata(IR1), 0x7FFF);
    EXPECT_EQ(sdata(MAC2), 0x1000000);
    EXPECT_EQ(sdata(MAC3), 9);
    EXPECT_EQ(ctrl(FLAG), 0x81800000u) << "IR1 and IR2 saturated";

    SetUp();
    ir(0x1000, 0x40, 3);
    run(cmd(SQR));
    EXPECT_EQ(sdata(IR1), 0x1000);
    EXPECT_EQ(sdata(IR2), 1);
    EXPECT_EQ(sdata(IR3), 0);

    // OP: IR x (RT11, RT22, RT33)
    for (bool lm : {false, true}) {
        SetUp();
        const int16_t rt[9] = {0x1000, 0, 0, 0, 0x2000, 0, 0, 0, 0x3000};
        matrix(RT11RT12, rt);
        ir(3, 5, 7);
        run(cmd(OP, true, lm));
        EXPECT_EQ(sdata(MAC1), -1);
        EXPECT_EQ(sdata(MAC2), 2);
        EXPECT_EQ(sdata(MAC3), -1);
        EXPECT_EQ(sdata(IR1), lm ? 0 : -1);
        EXPECT_EQ(sdata(IR3), lm ? 0 : -1);
        EXPECT_EQ(ctrl(FLAG), lm ? 0x81400000u : 0u);
    }
}

TEST_F(GteCommands, AverageZ) {
    const struct {
        uint32_t n;
        int16_t zsf;
        uint16_t sz[4];
        uint32_t mac0;
        uint16_t otz;
        uint32_t flag;
    } cases[] = {
        {AVSZ3, 0x155, {0x1234, 0xFFFF, 0xFFFF, 0xFFFF}, 0x3FEFC01u, 0x3FEF, 0},
        {AVSZ3, -1, {0, 0xFFFF, 0xFFFF, 0xFFFF}, 0xFFFD0003u, 0, 0x80040000u},
        {AVSZ3, 0x7FFF, {0, 0xFFFF, 0xFFFF, 0xFFFF}, 0x7FFB8003u, 0xFFFF, 0x80050000u},
        {AVSZ4, 0x100, {0x1000, 0x1000, 0x1000, 0x1000}, 0x400000u, 0x400, 0},
        {AVSZ4, 0x100, {0xF000, 0x1000, 0x1000, 0x1000}, 0x1200000u, 0x1200, 0},
        {AVSZ4, -0x8000, {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}, 0x20000u, 0, 0x80048000u},
    };
    for (const auto& c : cases) {
        SetUp();
        ctrl(c.n == AVSZ3 ? ZSF3 : ZSF4, (uint32_t)(int32_t)c.zsf);
        for (uint32_t i = 0; i < 4; ++i) data(SZ0 + i, c.sz[i]);
        ctrl(FLAG, 0xFFFFFFFFu);
        run(cmd(c.n));
        SCOPED_TRACE(testing::Message() << std::hex << c.n << " zsf " << c.zsf);
        EXPECT_EQ(data(MAC0), c.mac0);
        EXPECT_EQ(data(OTZ), c.otz);
        EXPECT_EQ(ctrl(FLAG), c.flag);
    }
}

// MVMVA over every matrix, vector and translation selection: scaled
// identities make each result name its inputs. With the far colour (tv 2)
// the first column and the translation only raise flags.
TEST_F(GteCommands, MvmvaSelections) {
    const int16_t vectors[4][3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}};
    const int32_t trans[4][3] = {{100, 200, 300}, {1000, 2000, 3000}, {5, 6, 7}, {0, 0, 0}};
    for (uint32_t mx = 0; mx < 3; ++mx)
        for (uint32_t v = 0; v < 4; ++v)
            for (uint32_t tv = 0; tv < 4; ++tv) {
                SetUp();
                diagonal(RT11RT12, 0x1000);
                diagonal(L11L12, 0x2000);
                diagonal(LR1LR2, 0x3000);
                vec(TRX, 100, 200, 300);
                vec(RBK, 1000, 2000, 3000);
                vec(RFC, 5, 6, 7);
                for (uint32_t n = 0; n < 3; ++n) vertex(n, vectors[n][0], vectors[n][1], vectors[n][2]);
                ir(10, 11, 12);
                run(cmd(MVMVA, true, false, mx, v, tv));
                const int32_t k = (int32_t)mx + 1;
                for (int i = 0; i < 3; ++i) {
                    int32_t want = trans[tv][i] + k * vectors[v][i];
                    if (tv == 2) want = i == 0 ? 0 : k * vectors[v][i];
                    EXPECT_EQ(sdata(MAC1 + i), want) << "mx " << mx << " v " << v << " tv " << tv << " row " << i;
                    EXPECT_EQ(sdata(IR1 + i), want);
                }
                EXPECT_EQ(ctrl(FLAG), 0u);
            }
}

TEST_F(GteCommands, MvmvaIrregularCases) {
    // far colour with lm: the first column is dropped, nothing is left
    diagonal(RT11RT12, 0x1000);
    vertex(0, 0x1000, 0, 0);
    run(cmd(MVMVA, true, true, 0, 0, 2));
    EXPECT_EQ(sdata(MAC1), 0);
    EXPECT_EQ(sdata(IR1), 0);

    // far colour: a saturating first column still flags IR1
    SetUp();
    diagonal(RT11RT12, 0x1000);
    vec(RFC, 0x10000, 0, 0);
    vertex(0, 0x1000, 0x100, 0);
    run(cmd(MVMVA, true, false, 0, 0, 2));
    EXPECT_EQ(sdata(MAC1), 0);
    EXPECT_EQ(sdata(MAC2), 0x100);
    EXPECT_EQ(ctrl(FLAG), 0x81000000u);

    // the garbage matrix: (-R*16, R*16, IR0), (RT13 x3), (RT22 x3)
    SetUp();
    const int16_t rt[9] = {0, 0, 7, 0, 11, 0, 0, 0, 0};
    matrix(RT11RT12, rt);
    data(RGBC, 0x10);
    data(IR0, 5);
    ir(1, 2, 3);
    run(cmd(MVMVA, false, false, 3, 3, 3));
    EXPECT_EQ(sdata(MAC1), -0x100 * 1 + 0x100 * 2 + 5 * 3);
    EXPECT_EQ(sdata(MAC2), 7 * 6);
    EXPECT_EQ(sdata(MAC3), 11 * 6);

    // 44-bit overflow of the accumulator, both ways; the sum wraps to 44
    // bits after each product, so a wrapped sum can overflow the other way
    const struct { int32_t tr; int16_t m11, m12; uint32_t flag; uint32_t mac; } over[] = {
        {0x7FFFFFFF, 0x7FFF, 0, 0xC1000000u, 0x8003FFEFu},       // MAC1 >= 2^43, IR1 clamps low
        {-0x7FFFFFFF - 1, -0x8000, 0, 0x89000000u, 0x7FFC0008u}, // MAC1 < -2^43, IR1 clamps high
        {0x7FFFFFFF, 0x7FFF, -0x8000, 0xC9000000u, 0x7FFFFFF7u}, // over, wrapped, then under
    };
    for (const auto& o : over) {
        SetUp();
        const int16_t m[9] = {o.m11, o.m12, 0, 0, 0, 0, 0, 0, 0};
        matrix(RT11RT12, m);
        vec(TRX, o.tr, 0, 0);
        vertex(0, 0x7FFF, 0x7FFF, 0);
        run(cmd(MVMVA));
        EXPECT_EQ(data(MAC1), o.mac) << o.m12;
        EXPECT_EQ(ctrl(FLAG), o.flag) << o.m12;
    }
}

TEST_F(GteCommands, LightColourAccumulatorOverflow) {
    diagonal(LR1LR2, 0x7FFF);
    vec(RBK, 0x7FFFFFFF, 0, 0);
    ir(0x7FFF, 0, 0);
    run(cmd(CC));
    EXPECT_EQ(ctrl(FLAG), 0xC1000000u) << "MAC1 overflow in the light colour, IR1 saturated";
}

}  // namespace
