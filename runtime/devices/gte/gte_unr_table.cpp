// The projection divide: the console has no divider for H / SZ3 but a
// 257-entry reciprocal table refined by two Newton-Raphson steps, which
// this reproduces exactly.
#include "devices/gte/gte_state.h"

namespace KelvaniteV4::GTE {

namespace {

struct UnrTable {
    uint8_t e[257];
};

constexpr UnrTable build() {
    UnrTable t{};
    for (int i = 0; i < 257; ++i) {
        const int v = (0x40000 / (i + 0x100) + 1) / 2 - 0x101;
        t.e[i] = (uint8_t)(v < 0 ? 0 : v);
    }
    return t;
}

constexpr UnrTable kUnr = build();

}  // namespace

const uint8_t* gte_unr_table() { return kUnr.e; }

uint32_t gte_divide(GTEState& s, uint32_t h, uint32_t sz3) {
    if (h >= sz3 * 2) {
        s.flag |= 1u << 17;
        return 0x1FFFF;
    }
    const int n = __builtin_clz(sz3) - 16;  // sz3 > h / 2 >= 0, so sz3 != 0
    const int32_t d0 = (int32_t)(sz3 << n);
    const int32_t u = kUnr.e[((d0 & 0x7FFF) + 0x40) >> 7] + 0x101;
    const int32_t d1 = (0x2000080 - d0 * u) >> 8;
    const int32_t d2 = (0x80 + d1 * u) >> 8;
    const uint64_t q = (((uint64_t)h << n) * (uint32_t)d2 + 0x8000u) >> 16;
    return q > 0x1FFFF ? 0x1FFFFu : (uint32_t)q;
}

}  // namespace KelvaniteV4::GTE
