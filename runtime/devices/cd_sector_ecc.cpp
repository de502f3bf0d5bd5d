// P parity: 86 columns (43 per byte plane) of 24 bytes each, stepping 86
// bytes. Q parity: 52 diagonals of 43 bytes, stepping 88 bytes modulo the
// 2236 bytes of data plus P parity. Each vector gets two parity bytes p0, p1
// with sum(v) + p0 + p1 = 0 and sum(a^(n+1-i) v_i) + a p0 + p1 = 0.
#include "devices/cd_sector_ecc.h"

#include <string.h>

const uint8_t cd_sector_sync[CD_SECTOR_SYNC_BYTES] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};

namespace {

struct GfTables {
    uint8_t mul_a[256];       // x * a, a = 2 in GF(2^8) with x^8+x^4+x^3+x^2+1
    uint8_t div_a_plus_1[256];  // x / (a + 1)
};

const GfTables& gf_tables()
{
    static const GfTables tables = [] {
        GfTables t{};
        for (unsigned i = 0; i < 256; ++i) {
            unsigned j = (i << 1) ^ ((i & 0x80) ? 0x11D : 0);
            t.mul_a[i] = uint8_t(j);
            t.div_a_plus_1[i ^ j] = uint8_t(i);
        }
        return t;
    }();
    return tables;
}

// One family of parity vectors over `src` (starting at sector byte 12);
// parity goes to dest[major] and dest[major + major_count].
void compute_parity(const uint8_t* src, unsigned major_count, unsigned minor_count,
                    unsigned major_mult, unsigned minor_inc, uint8_t* dest)
{
    const GfTables& gf = gf_tables();
    const unsigned size = major_count * minor_count;
    for (unsigned major = 0; major < major_count; ++major) {
        unsigned index = (major >> 1) * major_mult + (major & 1);
        uint8_t a = 0, b = 0;
        for (unsigned minor = 0; minor < minor_count; ++minor) {
            uint8_t v = src[index];
            index += minor_inc;
            if (index >= size) index -= size;
            a ^= v;
            b ^= v;
            a = gf.mul_a[a];
        }
        a = gf.div_a_plus_1[gf.mul_a[a] ^ b];
        dest[major] = a;
        dest[major + major_count] = a ^ b;
    }
}

}  // namespace

void cd_sector_ecc_generate(uint8_t* sector)
{
    uint8_t header[4];
    memcpy(header, sector + 12, sizeof header);
    if (header[3] == 2) memset(sector + 12, 0, sizeof header);
    compute_parity(sector + 12, 86, 24, 2, 86, sector + CD_SECTOR_ECC_P_OFFSET);
    compute_parity(sector + 12, 52, 43, 86, 88, sector + CD_SECTOR_ECC_Q_OFFSET);
    memcpy(sector + 12, header, sizeof header);
}
