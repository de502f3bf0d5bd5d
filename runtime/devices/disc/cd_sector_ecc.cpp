// P parity: 86 columns (43 per byte plane) of 24 bytes each, stepping 86
// bytes. Q parity: 52 diagonals of 43 bytes, stepping 88 bytes modulo the
// 2236 bytes of data plus P parity. Each vector gets two parity bytes p0, p1
// with sum(v) + p0 + p1 = 0 and sum(a^(n+1-i) v_i) + a p0 + p1 = 0.
//
// All vectors of one family advance together, eight bytes to a 64-bit word:
// a P row is 86 consecutive bytes, a Q row is gathered through a table (the
// diagonals of majors 2k and 2k + 1 run side by side), so no step waits on
// the one before it.
#include "devices/disc/cd_sector_ecc.h"

#include <string.h>

const uint8_t cd_sector_sync[CD_SECTOR_SYNC_BYTES] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};

namespace {

constexpr unsigned kPMajors = 86, kPMinors = 24;
constexpr unsigned kQMajors = 52, kQMinors = 43;
constexpr unsigned kQSize = kQMajors * kQMinors;  // 2236: data and P parity

struct GfTables {
    uint8_t div_a_plus_1[256];  // x / (a + 1), a = 2 in GF(2^8) with x^8+x^4+x^3+x^2+1
    uint16_t q_pair[kQMinors][kQMajors / 2];  // where majors 2k and 2k + 1 read row i: two adjacent bytes
};

uint8_t mul_a(uint8_t x) { return uint8_t((x << 1) ^ ((x & 0x80) ? 0x1D : 0)); }

const GfTables& gf_tables()
{
    static const GfTables tables = [] {
        GfTables t{};
        for (unsigned i = 0; i < 256; ++i) t.div_a_plus_1[i ^ mul_a(uint8_t(i))] = uint8_t(i);
        for (unsigned k = 0; k < kQMajors / 2; ++k)
            for (unsigned i = 0; i < kQMinors; ++i) t.q_pair[i][k] = uint16_t((86 * k + 88 * i) % kQSize);
        return t;
    }();
    return tables;
}

// Eight lanes at once: each byte times a.
inline uint64_t mul_a8(uint64_t x)
{
    const uint64_t high = x & 0x8080808080808080ull;
    return ((x & 0x7F7F7F7F7F7F7F7Full) << 1) ^ ((high >> 7) * 0x1D);
}

// The vectors of one family, eight to a 64-bit word.
template <unsigned kWords>
struct Lanes {
    uint64_t a[kWords] = {};
    uint64_t b[kWords] = {};

    // One row of every vector: a = (a + v) * a, b = b + v.
    void step(const uint8_t* row)
    {
        for (unsigned w = 0; w < kWords; ++w) {
            uint64_t v;
            memcpy(&v, row + 8 * w, 8);
            a[w] = mul_a8(a[w] ^ v);
            b[w] ^= v;
        }
    }
    // The two parity bytes of each of the `count` vectors.
    void finish(unsigned count, uint8_t* dest) const
    {
        const GfTables& gf = gf_tables();
        uint8_t av[8 * kWords], bv[8 * kWords];
        memcpy(av, a, sizeof av);
        memcpy(bv, b, sizeof bv);
        for (unsigned major = 0; major < count; ++major) {
            const uint8_t p = gf.div_a_plus_1[mul_a(av[major]) ^ bv[major]];
            dest[major] = p;
            dest[major + count] = p ^ bv[major];
        }
    }
};

}  // namespace

void cd_sector_ecc_generate(uint8_t* sector)
{
    uint8_t header[4];
    memcpy(header, sector + 12, sizeof header);
    if (header[3] == 2) memset(sector + 12, 0, sizeof header);
    const uint8_t* src = sector + 12;

    Lanes<(kPMajors + 7) / 8> p;
    uint8_t row[88] = {};
    for (unsigned minor = 0; minor < kPMinors; ++minor) {
        memcpy(row, src + minor * kPMajors, kPMajors);
        p.step(row);
    }
    p.finish(kPMajors, sector + CD_SECTOR_ECC_P_OFFSET);

    const GfTables& gf = gf_tables();
    Lanes<(kQMajors + 7) / 8> q;
    memset(row, 0, sizeof row);
    for (unsigned minor = 0; minor < kQMinors; ++minor) {
        const uint16_t* at = gf.q_pair[minor];
        for (unsigned k = 0; k < kQMajors / 2; ++k) memcpy(row + 2 * k, src + at[k], 2);
        q.step(row);
    }
    q.finish(kQMajors, sector + CD_SECTOR_ECC_Q_OFFSET);
    memcpy(sector + 12, header, sizeof header);
}
