// The rotating cube of tests/guest/pgxp: every front face's screen words,
// stored by SWC2, by MFC2 and SW, and moved 8 pixels with ADDIU, must come
// back from the precise-vertex query with the right classification: shadow
// precision when interpreted, SWC2 only (or the geometry cache) when
// translated, nothing with the layer off.
#include <gtest/gtest.h>

#include "cg_harness.h"
#include "devices/gte/gte_precision.h"
#include "devices/pgxp/pgxp.h"
#include "support/fresh_process.h"

namespace {

constexpr uint32_t kTable = 0x80100000u, kStep = 0x00100400u;
constexpr int kRow = 8;

int32_t gpu_x(uint32_t w) { return (int32_t)((w & 0x7FFu) ^ 0x400u) - 0x400; }
int32_t gpu_y(uint32_t w) { return gpu_x(w >> 16); }

struct Answer {
    int kind;
    int32_t x, y;
};

Answer query(uint32_t address, uint32_t word) {
    Answer a;
    uint16_t z;
    a.kind = pgxp_get_precise_vertex(address, word, gpu_x(word), gpu_y(word), &a.x, &a.y, &z);
    return a;
}

// Runs the cube for a few frames; returns the rows drawn in the last one.
int run_frames(bool native, int frames) {
    CPUState ctx;
    cg_harness_load(ctx, PGXP_CUBE_EXE, native);
    memset(cg_harness_ram() + kStep, 0, 4);
    int drawn = 0;
    for (int f = 0; f < frames; ++f) {
        ctx.gpr[29] = 0x801FFF00u;
        drawn = (int)cg_harness_run_program(ctx);
    }
    return drawn;
}

struct Counts {
    int rows = 0, swc2[3] = {}, sw[3] = {}, shifted[3] = {}, fractional = 0;
};

// Kinds of every stored word of the last frame; for shadow answers also
// checks the integer part and that the shifted word is exactly 8 pixels on.
Counts classify() {
    Counts c;
    for (int t = 0; t < 12; ++t) {
        const uint32_t row = kTable + 4u * kRow * t;
        if (!cg_harness_ram_word(row + 28)) continue;
        ++c.rows;
        for (int i = 0; i < 3; ++i) {
            const uint32_t w = cg_harness_ram_word(row + 4 * i);
            EXPECT_EQ(cg_harness_ram_word(row + 12 + 4 * i), w) << "both stores wrote the same word";
            const Answer a = query(row + 4 * i, w);
            const Answer b = query(row + 12 + 4 * i, w);
            c.swc2[a.kind]++;
            c.sw[b.kind]++;
            for (const Answer& p : {a, b})
                if (p.kind) {
                    EXPECT_EQ(p.x >> 16, gpu_x(w));
                    EXPECT_EQ(p.y >> 16, gpu_y(w));
                    c.fractional += (p.x & 0xFFFF) != 0;
                }
            if (i == 0) {
                const uint32_t w8 = cg_harness_ram_word(row + 24);
                EXPECT_EQ(w8, w + 8);
                const Answer s = query(row + 24, w8);
                c.shifted[s.kind]++;
                if (s.kind == 2 && b.kind == 2) EXPECT_EQ(s.x, b.x + 8 * 65536);
            }
        }
    }
    return c;
}

void arm(int cpu_mode) {
    pgxp_set_enabled(1);
    pgxp_set_cpu_mode(cpu_mode);
    pgxp_set_tolerance(1.0f);  // any fraction of the native pixel
    pgxp_invalidate_all();     // no shadows of an earlier run
}

TEST(PgxpGuest, InterpretedCubeCarriesShadowsThroughEveryPath) {
    EXPECT_IN_FRESH_PROCESS({
        EXPECT_EQ(pgxp_shadow_store_bytes(), 0u) << "nothing before the first enable";
        arm(0);
        EXPECT_EQ(pgxp_shadow_store_bytes(), 0x440000ull * 36);
        const int drawn = run_frames(false, 6);
        ASSERT_GT(drawn, 0);
        const Counts c = classify();
        EXPECT_EQ(c.rows, drawn);
        EXPECT_EQ(c.swc2[2], 3 * drawn);
        EXPECT_EQ(c.sw[2], 3 * drawn) << "MFC2 and SW carry the shadow";
        EXPECT_EQ(c.shifted[0], drawn) << "memory-only mode drops precision through ADDIU";
        EXPECT_GT(c.fractional, 0);
    });
}

TEST(PgxpGuest, CpuModeCarriesTheOffset) {
    arm(1);
    const int drawn = run_frames(false, 5);
    const Counts c = classify();
    EXPECT_EQ(c.shifted[2], drawn);
    EXPECT_EQ(c.sw[2], 3 * drawn);
}

TEST(PgxpGuest, TranslatedCubeHasSwc2PrecisionAndTheCacheForTheRest) {
    arm(1);
    int drawn = run_frames(true, 4);
    Counts c = classify();
    EXPECT_EQ(c.swc2[2], 3 * drawn) << "translated SWC2 reaches the layer";
    EXPECT_EQ(c.sw[0], 3 * drawn) << "translated SW reports nothing";

    // one frame in a fresh cache generation: no other frame's points share
    // its cells
    gte_geometry_correction_set(1);
    pgxp_set_tolerance(1.0f);
    drawn = run_frames(true, 1);
    c = classify();
    EXPECT_EQ(c.swc2[2], 3 * drawn);
    EXPECT_EQ(c.sw[1], 3 * drawn) << "the geometry cache answers for words stored without a hook";
    gte_geometry_correction_set(0);
}

TEST(PgxpGuest, NothingIsPreciseWithTheLayerOff) {
    const int drawn = run_frames(false, 3);
    const Counts c = classify();
    EXPECT_EQ(c.swc2[0], 3 * drawn);
    EXPECT_EQ(c.sw[0], 3 * drawn);
}

}  // namespace
