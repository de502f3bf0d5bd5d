/*
 * Checks the CRC-32, SHA-1 and SHA-256 routines against published vectors, digests from other
 * tools and a slow bitwise CRC. Generated data is deterministic, so a failing length can be
 * reproduced. The streaming interfaces are fed the same bytes in different pieces and must agree
 * with the one-call form. Lengths cluster around 8 and 64 bytes, where table slicing leaves a tail
 * and hash padding spills into another block.
 */
#include "core/crc32.h"
#include "core/psx_sha1.h"
#include "core/psx_sha256.h"

#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <thread>
#include <vector>

namespace {

// The high four bits come first, which is the usual digest notation and does not depend on the
// library's own formatter.
std::string hex(const uint8_t* d, size_t n)
{
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < n; i++) {
        s += digits[d[i] >> 4];
        s += digits[d[i] & 15];
    }
    return s;
}

std::vector<uint8_t> pattern(size_t n)
{
    std::vector<uint8_t> v(n);
    uint32_t x = 0x12345678;
    for (auto& b : v) {
        // A linear congruential step that wraps at 32 bits. The byte is taken from bits 16 to 23
        // because the lowest bits of such a generator repeat after very few steps.
        x = x * 1103515245u + 12345u;
        b = uint8_t(x >> 16);
    }
    return v;
}

// Bit-by-bit reference, independent of the tables.
uint32_t crc32_reference(const uint8_t* p, size_t n)
{
    // The register starts as all ones and is inverted at the end. 0xEDB88320 is the bit-reversed
    // CRC-32 polynomial, which is why bits leave at the low end and the shift goes right.
    uint32_t c = 0xFFFFFFFF;
    for (size_t i = 0; i < n; i++) {
        c ^= p[i];
        for (int k = 0; k < 8; k++)
            c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    }
    return ~c;
}

} // namespace

TEST(Crc32, StandardVectors)
{
    EXPECT_EQ(crc32_compute("", 0), 0u);
    EXPECT_EQ(crc32_compute("123456789", 9), 0xCBF43926u);
    EXPECT_EQ(crc32_compute("The quick brown fox jumps over the lazy dog", 43), 0x414FA339u);
}

TEST(Crc32, SlicingMatchesBitwiseReferenceAtEveryTailLength)
{
    auto data = pattern(1000);
    for (size_t n : {1, 7, 8, 9, 15, 16, 17, 63, 64, 65, 999, 1000})
        EXPECT_EQ(crc32_compute(data.data(), n), crc32_reference(data.data(), n)) << n;
    // unaligned start
    EXPECT_EQ(crc32_compute(data.data() + 3, 100), crc32_reference(data.data() + 3, 100));
}

// crc32_update works on the raw register: the caller supplies the all-ones start and inverts the
// final value, both of which crc32_compute does itself. Cuts at 0 and 4099 feed one empty piece,
// which must leave the register unchanged.
TEST(Crc32, SplitFeedingEqualsOneCall)
{
    auto data = pattern(4099);
    uint32_t whole = crc32_compute(data.data(), data.size());
    for (size_t cut : {0, 1, 5, 8, 13, 2048, 4098, 4099}) {
        uint32_t c = crc32_update(0xFFFFFFFF, data.data(), cut);
        c = crc32_update(c, data.data() + cut, data.size() - cut);
        EXPECT_EQ(~c, whole) << cut;
    }
    uint32_t c = 0xFFFFFFFF;
    for (uint8_t b : data)
        c = crc32_update(c, &b, 1);
    EXPECT_EQ(~c, whole);
}

// Each thread writes its own element of a vector sized beforehand, so the results need no lock.
// They are read after the joins.
TEST(Crc32, FirstCallsFromManyThreadsAgree)
{
    auto data = pattern(512);
    uint32_t expect = crc32_reference(data.data(), data.size());
    std::vector<uint32_t> got(8);
    std::vector<std::thread> ts;
    for (size_t i = 0; i < got.size(); i++)
        ts.emplace_back([&, i] { got[i] = crc32_compute(data.data(), data.size()); });
    for (auto& t : ts)
        t.join();
    for (uint32_t g : got)
        EXPECT_EQ(g, expect);
}

TEST(Sha256, FipsVectors)
{
    struct Case {
        std::string in, digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    };
    for (auto& c : cases) {
        uint8_t out[32];
        psx_sha256_compute(c.in.data(), c.in.size(), out);
        EXPECT_EQ(hex(out, 32), c.digest) << c.in;
    }
}

TEST(Sha256, MillionAs)
{
    // A million bytes are exactly 15625 blocks of 64, so the padding forms a block of its own.
    std::string a(1000000, 'a');
    uint8_t out[32];
    psx_sha256_compute(a.data(), a.size(), out);
    EXPECT_EQ(hex(out, 32), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST(Sha256, BlockBoundariesFedAtOnceAndByteByByte)
{
    auto data = pattern(200);
    // Padding adds at least 9 bytes: 55 + 9 fills one block exactly, while 56 needs a second. The
    // same step from two to three blocks lies between 119 and 120.
    for (size_t n : {55, 56, 63, 64, 65, 119, 120, 128, 200}) {
        uint8_t once[32], bytes[32], chunks[32];
        psx_sha256_compute(data.data(), n, once);

        PsxSha256Ctx ctx;
        psx_sha256_init(&ctx);
        for (size_t i = 0; i < n; i++)
            psx_sha256_update(&ctx, &data[i], 1);
        // The context counts message bytes, not bits.
        EXPECT_EQ(ctx.length, n);
        psx_sha256_final(&ctx, bytes);

        psx_sha256_init(&ctx);
        // Pieces of 37 bytes do not divide a block, so they straddle its boundary. The last is cut
        // to what remains: for 200 bytes, five full pieces and then 15.
        for (size_t i = 0; i < n; i += 37)
            psx_sha256_update(&ctx, &data[i], std::min<size_t>(37, n - i));
        psx_sha256_final(&ctx, chunks);

        EXPECT_EQ(hex(once, 32), hex(bytes, 32)) << n;
        EXPECT_EQ(hex(once, 32), hex(chunks, 32)) << n;
    }
    // 56 bytes need the two-block padding: a known vector pins it.
    uint8_t out[32];
    std::string s56(56, 'a');
    psx_sha256_compute(s56.data(), 56, out);
    EXPECT_EQ(hex(out, 32), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a");
}

TEST(Sha1, FipsVectorsAsText)
{
    struct Case {
        std::string in, digest;
    } cases[] = {
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        // 56 bytes: the length needs a second block
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
    };
    for (auto& c : cases) {
        uint8_t d[20];
        char text[41];
        // The buffer has room for 40 digits and a terminator. Filling it with x first exposes a
        // formatter that leaves out the terminator.
        memset(text, 'x', sizeof text);
        deduzoui_sha1_compute(c.in.data(), c.in.size(), d);
        deduzoui_sha1_hex(d, text);
        EXPECT_EQ(std::string(text), c.digest) << c.in.size();
        EXPECT_EQ(hex(d, 20), c.digest);
    }
}

// Lengths around the last block (one or two padding blocks), digests from
// sha1sum and sha256sum, the CRC from zlib, over bytes (37 i + 11) & 255.
TEST(Checksums, FinalBlockLengthsMatchReferenceTools)
{
    struct Case {
        size_t n;
        const char *sha1, *sha256;
        uint32_t crc;
    } cases[] = {
        {55, "c4622048cfef59b72875839ee7ae1cbcf55e7658",
         "2900465fcb533e05a158fd2b3be0e5e3b03740d83060aa3580e0d98a96bf2384", 0xe6c5daccu},
        {56, "ddc12942656468475970fa4fa49161f52ed138e4",
         "31454ff48ef36af2f08fd511bdc37d9d5855ac23e992e5ff5445cb6b7674a674", 0x1a337bd7u},
        {63, "7f8c3fa49f1297bd8b9feb964b6b419987f9f0d1",
         "5f6401b96532c36de4e65beec0409b69b1d181864c8009b7a04f43e5d56350d1", 0xbae609d9u},
        {64, "a334b47180c61fd522f99905ec02c36f9e848211",
         "94eb5de4943613fd048dc93393ab06877405faa39c11f53e9386083339833e7e", 0xffbae609u},
        {65, "dd27d9eb923d39687e10872c3e8133ba2f0a68a1",
         "fc518669b6eb4b4dd91827ecacef86689c725bd5bab888fd3b26dbb196eec954", 0x4a2f75d7u},
    };
    // The byte formula wraps at 256, so index 7 gives 270 - 256 = 14. The three algorithms run
    // over the same buffer.
    for (const Case& c : cases) {
        std::vector<uint8_t> data(c.n);
        for (size_t i = 0; i < c.n; i++)
            data[i] = uint8_t(i * 37 + 11);
        uint8_t d1[20], d256[32];
        deduzoui_sha1_compute(data.data(), c.n, d1);
        psx_sha256_compute(data.data(), c.n, d256);
        EXPECT_EQ(hex(d1, 20), c.sha1) << c.n;
        EXPECT_EQ(hex(d256, 32), c.sha256) << c.n;
        EXPECT_EQ(crc32_compute(data.data(), c.n), c.crc) << c.n;
    }
}
