// Shared fixture of the precision-layer tests: the layer's rows installed,
// PGXP on with its default switches and a fresh generation, instruction
// encoders and readers of single shadows.
#pragma once
#include <string.h>

#include <gtest/gtest.h>

#include "devices/gte/gte_precision.h"
#include "devices/pgxp/pgxp.h"

namespace pgxptest {

constexpr uint32_t I(uint32_t op, uint32_t rs, uint32_t rt, uint32_t imm) {
    return op << 26 | rs << 21 | rt << 16 | (imm & 0xFFFFu);
}
constexpr uint32_t R(uint32_t fn, uint32_t rs, uint32_t rt, uint32_t rd, uint32_t sa = 0) {
    return rs << 21 | rt << 16 | rd << 11 | sa << 6 | fn;
}
constexpr uint32_t COP2(uint32_t rs_field, uint32_t rt, uint32_t rd) { return 0x12u << 26 | rs_field << 21 | rt << 16 | rd << 11; }
constexpr uint32_t MFC2(uint32_t rt, uint32_t rd) { return COP2(0, rt, rd); }
constexpr uint32_t CFC2(uint32_t rt, uint32_t rd) { return COP2(2, rt, rd); }
constexpr uint32_t MTC2(uint32_t rt, uint32_t rd) { return COP2(4, rt, rd); }
constexpr uint32_t CTC2(uint32_t rt, uint32_t rd) { return COP2(6, rt, rd); }

enum : uint32_t {
    LB = 0x20, LH = 0x21, LWL = 0x22, LW = 0x23, LBU = 0x24, LHU = 0x25, LWR = 0x26, SB = 0x28, SH = 0x29,
    SWL = 0x2A, SW = 0x2B, SWR = 0x2E, LWC2 = 0x32, SWC2 = 0x3A, ADDIU = 0x09, ANDI = 0x0C, ORI = 0x0D, LUI = 0x0F,
};
enum : uint32_t {
    F_SLL = 0x00, F_SRL = 0x02, F_SRA = 0x03, F_MFLO = 0x12, F_MULT = 0x18, F_MULTU = 0x19, F_DIV = 0x1A,
    F_ADDU = 0x21, F_SUBU = 0x23, F_OR = 0x25, F_SLT = 0x2A,
};

constexpr int32_t fx(double v) { return (int32_t)(v * 65536.0); }

struct Shadow {
    int32_t live = 0, tag = 0, flags = 0, x = 0, y = 0;
    int16_t z = 0;
};

inline Shadow word_shadow(uint32_t address) {
    Shadow s;
    pgxp_debug_shadow(0, address, &s.live, &s.tag, &s.flags, &s.x, &s.y, &s.z);
    return s;
}
inline Shadow reg_shadow(uint32_t reg) {
    Shadow s;
    pgxp_debug_shadow(1, reg, &s.live, &s.tag, &s.flags, &s.x, &s.y, &s.z);
    return s;
}

// Hooks as the interpreter calls them (the CPU state is not used).
inline void load(uint32_t w, uint32_t a, uint32_t v) { pgxp_cpu_load(nullptr, w, a, v); }
inline void store(uint32_t w, uint32_t a, uint32_t v) { pgxp_cpu_store(nullptr, w, a, v); }
inline void alu(uint32_t w, uint32_t u, uint32_t a, uint32_t b) { pgxp_cpu_alu(nullptr, w, u, a, b); }
inline void cop2(uint32_t w, uint32_t v, uint32_t a = 0) { pgxp_cpu_cop2(nullptr, w, v, a); }

// General register reg gets the shadow {x, y, z} for native value tag,
// through SXY2 and an MFC2 (flags 0x03, or 0x07 with a depth).
inline void seed_reg(uint32_t reg, uint32_t tag, int32_t x, int32_t y, int32_t z = 0) {
    pgxp_test_seed_gte_sxy(2, tag, x, y, z, 1);
    cop2(MFC2(reg, 14), tag);
}
// CPU mode: register reg holds native and carries the precise scalar value
// (a halfword register's shadow, then an ADDIU of 0 that keeps the scalar).
inline void seed_scalar(uint32_t reg, uint32_t native, double value) {
    seed_reg(reg, native, fx(value), (int32_t)(native & 0xFFFF0000u));
    alu(I(ADDIU, reg, reg, 0), native, native, 0);
}
// The word at address gets the same through a store of register 8.
inline void seed_word(uint32_t address, uint32_t tag, int32_t x, int32_t y, int32_t z = 0) {
    seed_reg(8, tag, x, y, z);
    store(I(SW, 0, 8, 0), address, tag);
}

class PgxpTest : public ::testing::Test {
protected:
    void SetUp() override {
        pgxp_install();
        gte_geometry_correction_set(0);
        pgxp_set_enabled(1);
        pgxp_set_cpu_mode(0);
        pgxp_set_tolerance(0.5f);
        pgxp_set_position_fallback(1);
        pgxp_set_preserve_projection(0);
        pgxp_set_projection_tracking(0);
        pgxp_set_culling(0);
        pgxp_invalidate_all();
        ASSERT_TRUE(pgxp_active());
    }
    void TearDown() override {
        EXPECT_EQ(pgxp_test_suppress_depth(), 0u) << "a test left a suppression scope open";
    }
};

}  // namespace pgxptest
