// The CRC-16 of CHD maps and hunks, and the share that the ECC bytes of CD
// sectors have in it, found without rebuilding them.
//
// The CRC runs eight bytes a step through tables, or on x86 hosts with
// carry-less multiplication by folding 64 bytes a step (the message as one
// polynomial, reduced modulo the generator 128 bits at a time).
//
// Both the CRC (over GF(2)) and the sector ECC (over GF(2^8), hence over
// GF(2)) are linear, so the CRC of a hunk equals the CRC of the hunk with
// its ECC bytes zeroed plus a fixed linear function of each frame's 2064
// protected bytes. That function is 16 rows of 2064 x 8 bit masks: one AND
// and parity per row replaces rebuilding 276 parity bytes per sector.
#include <string.h>

#include "devices/disc/cd_sector_ecc.h"
#include "devices/chd/chd_codecs.h"
#include "devices/chd/chd_internal.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define PSX_CHD_X86 1
#endif

namespace {

struct CrcTables {
    uint16_t t[8][256];  // t[k][x]: the CRC of byte x followed by k zero bytes, from state 0
};

const CrcTables& crc_tables()
{
    static const CrcTables tables = [] {
        CrcTables c{};
        for (unsigned i = 0; i < 256; ++i) {
            uint16_t v = uint16_t(i << 8);
            for (int b = 0; b < 8; ++b) v = uint16_t((v & 0x8000) ? (v << 1) ^ 0x1021 : v << 1);
            c.t[0][i] = v;
        }
        for (int k = 1; k < 8; ++k)
            for (unsigned i = 0; i < 256; ++i)
                c.t[k][i] = uint16_t((c.t[k - 1][i] << 8) ^ c.t[0][c.t[k - 1][i] >> 8]);
        return c;
    }();
    return tables;
}

// The CRC state after `zeros` more zero bytes.
uint16_t advance(uint16_t s, uint32_t zeros)
{
    const uint16_t* t0 = crc_tables().t[0];
    for (uint32_t i = 0; i < zeros; ++i) s = uint16_t((s << 8) ^ t0[s >> 8]);
    return s;
}

uint16_t crc_by_tables(uint16_t crc, const uint8_t* data, size_t size)
{
    const CrcTables& c = crc_tables();
    // the state stands in for the first two of each eight bytes
    for (; size >= 8; size -= 8, data += 8)
        crc = uint16_t(c.t[7][(crc >> 8) ^ data[0]] ^ c.t[6][(crc & 0xFF) ^ data[1]] ^ c.t[5][data[2]] ^
                       c.t[4][data[3]] ^ c.t[3][data[4]] ^ c.t[2][data[5]] ^ c.t[1][data[6]] ^ c.t[0][data[7]]);
    for (; size; --size, ++data) crc = uint16_t((crc << 8) ^ c.t[0][(crc >> 8) ^ *data]);
    return crc;
}

#ifdef PSX_CHD_X86

// x^n modulo the generator x^16 + x^12 + x^5 + 1.
uint64_t x_pow_mod(uint32_t n)
{
    uint32_t r = 1;
    for (uint32_t i = 0; i < n; ++i) r = (r << 1) ^ ((r & 0x8000) ? 0x11021 : 0);
    return r;
}

struct FoldKeys {
    uint64_t k512_hi, k512_lo, k128_hi, k128_lo;  // x^(d+64) and x^d mod P for d = 512 and 128
};

const FoldKeys& fold_keys()
{
    static const FoldKeys k = {x_pow_mod(576), x_pow_mod(512), x_pow_mod(192), x_pow_mod(128)};
    return k;
}

// A 128-bit block as a polynomial: its first byte the highest.
__attribute__((target("pclmul,ssse3"))) inline __m128i load_block(const uint8_t* p)
{
    const __m128i reverse = _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), reverse);
}

// a * x^d modulo P, kept below 128 bits: the high half times x^(d+64), the low half times x^d.
__attribute__((target("pclmul,ssse3"))) inline __m128i fold(__m128i a, __m128i keys)
{
    return _mm_xor_si128(_mm_clmulepi64_si128(a, keys, 0x11), _mm_clmulepi64_si128(a, keys, 0x00));
}

// The CRC of `size` bytes (a multiple of 16, at least 64) from state `crc`.
__attribute__((target("pclmul,ssse3"))) uint16_t crc_by_folding(uint16_t crc, const uint8_t* data, size_t size)
{
    const FoldKeys& k = fold_keys();
    const __m128i k512 = _mm_set_epi64x((long long)k.k512_hi, (long long)k.k512_lo);
    const __m128i k128 = _mm_set_epi64x((long long)k.k128_hi, (long long)k.k128_lo);
    // the state enters as the first two message bytes
    __m128i a0 = _mm_xor_si128(load_block(data), _mm_set_epi64x((long long)(uint64_t(crc) << 48), 0));
    __m128i a1 = load_block(data + 16), a2 = load_block(data + 32), a3 = load_block(data + 48);
    size_t at = 64;
    for (; at + 64 <= size; at += 64) {
        a0 = _mm_xor_si128(fold(a0, k512), load_block(data + at));
        a1 = _mm_xor_si128(fold(a1, k512), load_block(data + at + 16));
        a2 = _mm_xor_si128(fold(a2, k512), load_block(data + at + 32));
        a3 = _mm_xor_si128(fold(a3, k512), load_block(data + at + 48));
    }
    __m128i a = _mm_xor_si128(fold(a0, k128), a1);
    a = _mm_xor_si128(fold(a, k128), a2);
    a = _mm_xor_si128(fold(a, k128), a3);
    for (; at < size; at += 16) a = _mm_xor_si128(fold(a, k128), load_block(data + at));
    // a is congruent to the message: its CRC from state 0 is the message's
    const __m128i reverse = _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    uint8_t bytes[16];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes), _mm_shuffle_epi8(a, reverse));
    return crc_by_tables(0, bytes, sizeof bytes);
}

bool can_fold()
{
    static const bool yes = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("ssse3");
    return yes;
}

#endif

constexpr uint32_t kProtectedBytes = CD_SECTOR_ECC_P_OFFSET - 12;  // 2064: header, subheader, data, EDC
constexpr uint32_t kProtectedWords = kProtectedBytes / 8;
constexpr uint32_t kEccBytes = CHD_CD_SECTOR_BYTES - CD_SECTOR_ECC_P_OFFSET;  // 276

struct EccShare {
    // mask[w][r]: the bits of protected word w (little-endian) whose ECC
    // moves bit r of a frame's CRC share.
    alignas(64) uint64_t mask[kProtectedWords][16];
    // The CRC state moved on over a whole frame of zeros, by its two bytes.
    uint16_t frame_hi[256], frame_lo[256];
};

uint8_t mul_a(uint8_t x) { return uint8_t((x << 1) ^ ((x & 0x80) ? 0x1D : 0)); }

const EccShare& ecc_share()
{
    static const EccShare* share = [] {
        EccShare* e = new EccShare{};
        // the share of each value of ECC byte j, at its place in a frame
        std::vector<uint16_t> byte_share(size_t(kEccBytes) * 256);
        for (uint32_t j = 0; j < kEccBytes; ++j) {
            uint16_t bit[8];
            for (int b = 0; b < 8; ++b)
                bit[b] = advance(crc_tables().t[0][1u << b], CHD_CD_FRAME_BYTES - (CD_SECTOR_ECC_P_OFFSET + j) - 1);
            for (unsigned y = 1; y < 256; ++y) {
                const unsigned low = y & (0u - y);  // the value is linear in its bits
                byte_share[size_t(j) * 256 + y] = uint16_t(byte_share[size_t(j) * 256 + (y ^ low)] ^ bit[__builtin_ctz(low)]);
            }
        }
        uint8_t sector[CHD_CD_SECTOR_BYTES];
        for (uint32_t p = 0; p < kProtectedBytes; ++p) {
            // ECC is linear over GF(2^8): the ECC of x at p is x times that
            // of 1 at p, and that has only a few bytes other than zero
            memset(sector, 0, sizeof sector);
            sector[12 + p] = 1;
            cd_sector_ecc_generate(sector);
            uint32_t used[kEccBytes], count = 0;
            uint8_t value[kEccBytes];
            for (uint32_t j = 0; j < kEccBytes; ++j)
                if (sector[CD_SECTOR_ECC_P_OFFSET + j]) {
                    used[count] = j;
                    value[count++] = sector[CD_SECTOR_ECC_P_OFFSET + j];
                }
            for (int k = 0; k < 8; ++k) {  // the value 2^k at p
                uint16_t g = 0;
                for (uint32_t i = 0; i < count; ++i) {
                    g ^= byte_share[size_t(used[i]) * 256 + value[i]];
                    value[i] = mul_a(value[i]);
                }
                for (int r = 0; r < 16; ++r)
                    if (g & (1u << r)) e->mask[p / 8][r] |= uint64_t(1) << ((p % 8) * 8 + k);
            }
        }
        uint16_t bit[16];
        for (int b = 0; b < 16; ++b) bit[b] = advance(uint16_t(1u << b), CHD_CD_FRAME_BYTES);
        for (unsigned i = 1; i < 256; ++i) {
            const unsigned low = i & (0u - i);
            e->frame_lo[i] = uint16_t(e->frame_lo[i ^ low] ^ bit[__builtin_ctz(low)]);
            e->frame_hi[i] = uint16_t(e->frame_hi[i ^ low] ^ bit[8 + __builtin_ctz(low)]);
        }
        return e;
    }();
    return *share;
}

// One frame's share: the parity of its protected bits under each row.
// Written for 128-, 256- and 512-bit vectors.
#define PSX_ECC_FRAME_SHARE(LANES)                                                                 \
    typedef uint64_t V __attribute__((vector_size(8 * LANES)));                                    \
    V acc[16 / LANES] = {};                                                                        \
    for (uint32_t w = 0; w < kProtectedWords; ++w) {                                              \
        uint64_t v;                                                                                \
        memcpy(&v, frame + 12 + 8 * w, 8);                                                         \
        v &= w == 0 ? first : ~uint64_t(0);                                                        \
        const V b = V{} + v;                                                                       \
        _Pragma("GCC unroll 8") for (int k = 0; k < 16 / LANES; ++k)                               \
        {                                                                                          \
            V m;                                                                                   \
            memcpy(&m, &mask[w][k * LANES], sizeof m);                                             \
            acc[k] ^= b & m;                                                                       \
        }                                                                                          \
    }                                                                                              \
    uint16_t g = 0;                                                                                \
    for (int r = 0; r < 16; ++r) g = uint16_t(g | (__builtin_parityll(acc[r / LANES][r % LANES]) << r)); \
    return g;

// `first` masks the first protected word: Mode 2 parity leaves the header out.
uint16_t frame_share(const uint8_t* frame, uint64_t first, const uint64_t (*mask)[16]) { PSX_ECC_FRAME_SHARE(2) }

#ifdef PSX_CHD_X86
__attribute__((target("avx2"))) uint16_t frame_share_avx2(const uint8_t* frame, uint64_t first,
                                                          const uint64_t (*mask)[16])
{
    PSX_ECC_FRAME_SHARE(4)
}

__attribute__((target("avx512f"))) uint16_t frame_share_avx512(const uint8_t* frame, uint64_t first,
                                                              const uint64_t (*mask)[16])
{
    PSX_ECC_FRAME_SHARE(8)
}
#endif

}  // namespace

uint16_t chd_crc16(const uint8_t* data, size_t size)
{
    uint16_t crc = 0xFFFF;
#ifdef PSX_CHD_X86
    if (size >= 64 && can_fold()) {
        const size_t head = size % 16;  // the rest is whole blocks
        crc = crc_by_tables(crc, data, head);
        return crc_by_folding(crc, data + head, size - head);
    }
#endif
    return crc_by_tables(crc, data, size);
}

uint16_t chd_cd_ecc_crc_share(const uint8_t* hunk, uint32_t frames, const uint8_t* pending)
{
    const EccShare& e = ecc_share();
    uint16_t (*share)(const uint8_t*, uint64_t, const uint64_t(*)[16]) = frame_share;
#ifdef PSX_CHD_X86
    static const int width = __builtin_cpu_supports("avx512f") ? 8 : __builtin_cpu_supports("avx2") ? 4 : 2;
    if (width == 8) share = frame_share_avx512;
    if (width == 4) share = frame_share_avx2;
#endif
    uint16_t total = 0;
    for (uint32_t f = 0; f < frames; ++f) {
        total = uint16_t(e.frame_hi[total >> 8] ^ e.frame_lo[total & 0xFF]);
        if (!(pending[f / 8] & (1u << (f % 8)))) continue;
        const uint8_t* frame = hunk + size_t(f) * CHD_CD_FRAME_BYTES;
        total ^= share(frame, frame[15] == 2 ? ~uint64_t(0xFFFFFFFF) : ~uint64_t(0), e.mask);
    }
    return total;
}
