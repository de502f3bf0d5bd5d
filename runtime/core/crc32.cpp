// CRC-32 tables are built once, on first use, behind a thread-safe static:
// the checksums are also called from worker threads.
#include "core/crc32.h"

namespace {

// Computes CRC-32 eight bytes at a time from eight lookup tables, built on the first call to
// tables() and only read afterwards. crc32_update folds whole blocks, then finishes the last 0 to
// 7 bytes singly with t[0].
struct Crc32Tables {
    uint32_t t[8][256];
    Crc32Tables()
    {
        for (uint32_t n = 0; n < 256; n++) {
            uint32_t c = n;
            for (int k = 0; k < 8; k++)
                c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
            t[0][n] = c;
        }
        // t[k][n] is t[0][n] carried through k further zero bytes.
        for (int k = 1; k < 8; k++)
            for (uint32_t n = 0; n < 256; n++)
                t[k][n] = (t[k - 1][n] >> 8) ^ t[0][t[k - 1][n] & 0xFF];
    }
};

const Crc32Tables& tables()
{
    static const Crc32Tables tabs;
    return tabs;
}

} // namespace

extern "C" uint32_t crc32_update(uint32_t crc, const void* data, size_t len)
{
    const uint32_t(*t)[256] = tables().t;
    const uint8_t* p = static_cast<const uint8_t*>(data);
    while (len >= 8) {
        // Assembled bytewise, so host byte order and alignment don't matter.
        uint32_t lo = (uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                       uint32_t(p[3]) << 24) ^ crc;
        // p[0] has seven bytes after it in the block, hence t[7]; p[7] has none, hence t[0].
        crc = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^
              t[4][lo >> 24] ^ t[3][p[4]] ^ t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]];
        p += 8;
        len -= 8;
    }
    while (len--)
        crc = (crc >> 8) ^ t[0][(crc ^ *p++) & 0xFF];
    return crc;
}

extern "C" uint32_t crc32_compute(const void* data, size_t len)
{
    return ~crc32_update(0xFFFFFFFFu, data, len);
}
