// SHA-1 (FIPS 180-4), one pass over a whole buffer.
#include "core/psx_sha1.h"

#include <string.h>

namespace {

// Hashes one complete buffer per call and keeps no state in between. The compute entry feeds whole
// 64-byte blocks straight from the caller's memory to the compression step, then builds the padded
// remainder in a local tail of one or two blocks. The five chaining words live on the stack and
// come out big-endian. The hex entry is independent and only turns a finished digest into text.
uint32_t rol(uint32_t x, int n) { return x << n | x >> (32 - n); }

void block(uint32_t h[5], const uint8_t* p)
{
    uint32_t w[80];
    for (int i = 0; i < 16; i++)
        w[i] = uint32_t(p[4 * i]) << 24 | uint32_t(p[4 * i + 1]) << 16 | uint32_t(p[4 * i + 2]) << 8 | p[4 * i + 3];
    for (int i = 16; i < 80; i++) w[i] = rol(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
    uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
    for (int i = 0; i < 80; i++) {
        uint32_t f, k;
        if (i < 20) {
            f = (b & c) | (~b & d);
            k = 0x5A827999;
        } else if (i < 40) {
            f = b ^ c ^ d;
            k = 0x6ED9EBA1;
        } else if (i < 60) {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8F1BBCDC;
        } else {
            f = b ^ c ^ d;
            k = 0xCA62C1D6;
        }
        const uint32_t t = rol(a, 5) + f + e + k + w[i];
        e = d;
        d = c;
        c = rol(b, 30);
        b = a;
        a = t;
    }
    h[0] += a;
    h[1] += b;
    h[2] += c;
    h[3] += d;
    h[4] += e;
}

}  // namespace

extern "C" {

void deduzoui_sha1_compute(const void* data, size_t size, uint8_t digest[20])
{
    uint32_t h[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
    const uint8_t* p = static_cast<const uint8_t*>(data);
    size_t left = size;
    for (; left >= 64; left -= 64, p += 64) block(h, p);
    uint8_t tail[128] = {};
    // The guard keeps a null pointer with size 0 away from memcpy.
    if (left) memcpy(tail, p, left);
    tail[left] = 0x80;
    // The 0x80 marker and the 8-byte bit count must both fit behind the remainder: 55 bytes give
    // 55 + 1 + 8 = 64, one block, while 56 need a second.
    const size_t n = left < 56 ? 64 : 128;
    const uint64_t bits = uint64_t(size) * 8;
    for (int i = 0; i < 8; i++) tail[n - 1 - i] = uint8_t(bits >> (8 * i));
    block(h, tail);
    if (n == 128) block(h, tail + 64);
    for (int i = 0; i < 5; i++)
        for (int j = 0; j < 4; j++) digest[4 * i + j] = uint8_t(h[i] >> (24 - 8 * j));
}

void deduzoui_sha1_hex(const uint8_t digest[20], char hex[41])
{
    static const char kDigits[] = "0123456789abcdef";
    for (int i = 0; i < 20; i++) {
        hex[2 * i] = kDigits[digest[i] >> 4];
        hex[2 * i + 1] = kDigits[digest[i] & 15];
    }
    hex[40] = 0;
}

}  // extern "C"
