// The CPU-bound benchmark program translated and interpreted: the host's
// own computation of its three results, and equal registers, RAM and cycle
// count in both modes.
#include <gtest/gtest.h>

#include <vector>

#include "cg_harness.h"

namespace {

// Fills out in the order the test reads the program's result words: the inverted CRC, the prime
// count, the matrix sum.
void host_results(uint32_t out[3])
{
    static unsigned char data[4096];
    unsigned table[256];
    for (unsigned i = 0; i < sizeof data; i++)
        data[i] = (unsigned char)(i * 7 + (i >> 3));
    for (unsigned i = 0; i < 256; i++) {
        unsigned c = i;
        for (int k = 0; k < 8; k++)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    unsigned crc = 0xFFFFFFFFu;
    // The CRC carries over from pass to pass, so it covers 32768 bytes, not eight separate blocks.
    for (int r = 0; r < 8; r++)
        for (unsigned i = 0; i < sizeof data; i++)
            crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    out[0] = ~crc;
    std::vector<unsigned char> sieve(8192, 0);
    unsigned n = 0;
    for (unsigned i = 2; i < 8192; i++) {
        if (sieve[i])
            continue;
        n++;
        // From i = 4096 on, i + i is already past the end, so those primes are only counted.
        for (unsigned j = i + i; j < 8192; j += i)
            sieve[j] = 1;
    }
    out[1] = n;
    int ma[16][16], mb[16][16];
    for (int i = 0; i < 16; i++)
        for (int j = 0; j < 16; j++) {
            ma[i][j] = i * 3 - j;
            mb[i][j] = (i ^ j) + 1;
        }
    unsigned sum = 0;
    for (int i = 0; i < 16; i++)
        for (int j = 0; j < 16; j++) {
            int s = 0;
            for (int k = 0; k < 16; k++)
                s += ma[i][k] * mb[k][j];
            // The quotient is unsigned but the remainder is signed, and the sum wraps. For i = j =
            // 0, s is -1360: 4294965936 / 3 adds 1431655312, then -1360 % 7 adds -2.
            sum += (unsigned)s / 3u + (unsigned)(s % 7);
        }
    out[2] = sum;
}

TEST(CodegenEndToEnd, BenchProgramTranslatedAndInterpretedAgree)
{
    uint32_t want[3];
    host_results(want);
    const CgHarnessRun nat = cg_harness_run_whole(CG_BENCH_EXE, true);
    const CgHarnessRun itp = cg_harness_run_whole(CG_BENCH_EXE, false);
    EXPECT_EQ(nat.interpreted, 0u);
    EXPECT_GT(itp.interpreted, 100000u);
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(cg_harness_ram_word(0x1F0000u + 4 * i), want[i]) << i;
        // This compares only the low byte of each result; the whole-RAM check at the end covers
        // the rest.
        EXPECT_EQ(nat.ram[0x1F0000 + 4 * i], itp.ram[0x1F0000 + 4 * i]) << i;
    }
    // The program also returns its three results XORed together in r2.
    EXPECT_EQ(nat.ctx.gpr[2], want[0] ^ want[1] ^ want[2]);
    for (int r = 1; r < 32; r++)
        EXPECT_EQ(nat.ctx.gpr[r], itp.ctx.gpr[r]) << "r" << r;
    EXPECT_EQ(nat.cycles, itp.cycles);
    EXPECT_TRUE(nat.ram == itp.ram);
}

} // namespace
